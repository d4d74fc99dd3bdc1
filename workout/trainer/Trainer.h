#pragma once
// The animated coach of a running workout.
//
// Lacks, until the trainer work lands: the model, its materials and
// lightmaps, the animation loader, the face, all drawing. Initialize loads
// nothing (no model, false). What it keeps: every call the running workout
// makes, in the fields below, for the workout's tests; and animations a test
// hands it (HostProvideAnimation), which LoadExerciseAnimation puts into the
// step's stub as the real loader would.
#include <vector>

#include "base/core/String.h"
#include "engine/render/Transformation.h"

class AnimatedModel;
class AnimationStub;
class ExerciseStep;
class MarrowFile;
namespace CData {
class ClassInfo;
}

class Trainer {
public:
    struct PlayedStep {
        ExerciseStep* step;
        float clockOffset;  // the step's negated start time
        float duration;
    };
    struct Clock {
        float time;
        unsigned long index;
        bool changed;
    };

    explicit Trainer(const String& name);
    ~Trainer() = default;
    Trainer(const Trainer&) = delete;
    Trainer& operator=(const Trainer&) = delete;

    static void InitRenderTargets();
    static void ExitRenderTargets();
    static bool AreRenderTargetsInitialised();

    bool Initialize(const CData::ClassInfo& info);  // false: no model loaded
    void LoadExerciseAnimation(const String& name, AnimationStub*& stub, bool loadNow);
    AnimatedModel* GetModel() const { return nullptr; }
    void Start();
    void Stop();
    void PlayExerciseStep(ExerciseStep* step, float clockOffset, float duration);
    void RegisterEndOfSequences();
    void SetMotionTrailColor(const CData::ClassInfo* info);  // no effect
    void SetClock(float time, unsigned long index, bool changed);
    void SetTransformation(const Transformation& transformation);
    void Update(float dt);
    void VfxPreRender() const;
    void Render3d(bool withoutLightmaps) const;
    void Render2d() const;  // draws nothing

    const String& GetName() const { return name; }

    // Tests: the first animation of `file` (one reference taken) is handed to
    // every stub loaded under `name` from then on; Clear drops them all.
    static void HostProvideAnimation(const String& name, MarrowFile* file);
    static void HostClearAnimations();

    // What the workout called, in order.
    bool initialized = false;
    std::vector<String> loadedAnimations;
    int starts = 0;
    int stops = 0;
    std::vector<PlayedStep> playedSteps;
    int endOfSequences = 0;
    std::vector<Clock> clocks;
    Transformation transformation;
    std::vector<float> updates;
    mutable int vfxPreRenders = 0;
    // Per Render3d call: its flag and the fog-enable state then in force.
    mutable std::vector<bool> render3dWithoutLightmaps;
    mutable std::vector<int> render3dFogStates;

private:
    String name;
    static bool targetsInitialised;
};
