#pragma once
// The animated coach of a running workout: loads the trainer's skeleton and
// body meshes (with their materials and shading settings) into a skinned
// model, plays the workout's exercise steps on it through the animation
// loader, and draws it lit by four dynamic lightmaps that every trainer
// shares (made by InitRenderTargets, set up by Initialize, rendered once per
// frame in the pre-render pass).
//
// Without a model (a missing or empty skeleton or body-mesh file) every
// operation is harmless: nothing plays, nothing is drawn.
#include "base/core/String.h"
#include "engine/render/Transformation.h"
#include "workout/trainer/TrainerAnimationLoader.h"
#include "workout/trainer/TrainerSettings.h"

class AnimatedModel;
class AnimationStub;
class DynamicLightmap;
class EnvironmentModel;
class FaceAnimation;
class ExerciseStep;
namespace CData {
class ClassInfo;
}

class Trainer {
public:
    enum Lightmap { DEFAULT_LIGHTMAP = 0, SKIN_LIGHTMAP, RIM_LIGHTMAP, SKIN_RIM_LIGHTMAP, LIGHTMAP_COUNT };

    explicit Trainer(const String& name);
    ~Trainer();
    Trainer(const Trainer&) = delete;
    Trainer& operator=(const Trainer&) = delete;

    // The four shared lightmaps, from the application's Init to its Exit.
    static void InitRenderTargets();
    static void ExitRenderTargets();
    static bool AreRenderTargetsInitialised();
    static DynamicLightmap* GetLightmap(Lightmap which);  // null outside that time

    // Mounts the trainer's archive while loading (unmounted on every path).
    // False when no model was loaded.
    bool Initialize(const CData::ClassInfo& info);
    // Null when either file is missing or the skeleton has no model.
    AnimatedModel* LoadAnimatedModel(const String& skeletonFile, const String& meshFile, const CData::ClassInfo& info);

    void LoadExerciseAnimation(const String& name, AnimationStub*& stub, bool loadNow);
    void LoadFaceAnimation(const String& name, AnimationStub*& stub, bool loadNow);
    AnimatedModel* GetModel() const { return model; }
    void Start();
    void Stop();
    // clockOffset: the step's negated start; duration in seconds.
    void PlayExerciseStep(ExerciseStep* step, float clockOffset, float duration);
    void RegisterEndOfSequences();
    void SetMotionTrailColor(const CData::ClassInfo* info);  // no effect

    // Per frame, in this order.
    void SetClock(float time, unsigned long index, bool changed);
    void SetTransformation(const Transformation& transformation);
    void Update(float dt);

    void VfxPreRender() const;
    // Binds the lightmaps to texture units 3 to 6 unless withoutLightmaps.
    void Render3d(bool withoutLightmaps) const;
    void Render2d() const;  // draws nothing
    void PrepareLightmaps(float dt) const;

    const String& GetName() const { return name; }
    // The name up to and including its first '_' (all of it without one).
    String GetPrefix() const;
    const TrainerSettings& GetSettings() const { return settings; }
    const TrainerAnimationLoader& GetAnimationLoader() const { return animationLoader; }
    TrainerAnimationLoader& GetAnimationLoader() { return animationLoader; }
    EnvironmentModel* GetEnvironmentModel() const { return environmentModel; }
    const String& GetMaterialCastName() const { return materialCastName; }
    FaceAnimation* GetFace() const { return face; }

private:
    void SetUpLightmaps() const;

    AnimatedModel* model = nullptr;  // owned through environmentModel
    EnvironmentModel* environmentModel = nullptr;
    TrainerSettings settings;
    TrainerAnimationLoader animationLoader;
    String name;
    String materialCastName;
    FaceAnimation* face = nullptr;  // owned
};
