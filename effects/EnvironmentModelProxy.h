#pragma once
// The store of an environment level's models. Model images (".gimg") are
// loaded into groups whose batches the static-model render queue files to the
// level's handlers; animation files (".mrw") give models of the store's own,
// sorted into seven lists by their names. The store queues handlers and own
// models pass by pass and takes its groups out of the queue when it dies.
#include <vector>

#include "base/core/String.h"

class DirectionalLight;
class EnvironmentLevel;
class GimgModelGroup;
class MaterialCastUtil;
class Model;

class EnvironmentModelProxy {
public:
    // The passes: which of the level's handlers and own lists each queues.
    enum EnvironmentType : int {
        ENVIRONMENT_OPAQUE = 0,  // default, opaque double-sided, transparent, transparent double-sided; animated, general
        ENVIRONMENT_SKY = 1,     // sky, then clouds; sky, cloud models blended without fog
        ENVIRONMENT_WATER = 2,
        ENVIRONMENT_GLASS = 3,   // glass models blended
        ENVIRONMENT_POOL = 4,
        ENVIRONMENT_ANIMATE = 5,  // the animate handler only
    };

    EnvironmentModelProxy() = default;
    // Each group leaves the render queue and is deleted; own models are
    // deleted. The level's handlers are not touched (they may be gone already).
    virtual ~EnvironmentModelProxy();
    EnvironmentModelProxy(const EnvironmentModelProxy&) = delete;
    EnvironmentModelProxy& operator=(const EnvironmentModelProxy&) = delete;

    // Before AddModel. Neither is owned.
    void Init(DirectionalLight* light, EnvironmentLevel* level);
    // Loads one file with the cast's materials. A model image (unless the path
    // holds "Props" after its first character) that has models: the names of
    // its models and meshes holding "animate" go to the level's
    // InitVegetationCount, its batches are filed, a directional light option
    // sets the light. Otherwise the animation file beside it ("gimg" ->
    // "mrw", "[WO_PFP_ENV]" -> "[WO_ENV]"): each model with meshes joins a
    // list by its name and may ask the level for water; a "lightdirection"
    // bone sets the light. False when nothing was loaded.
    bool AddModel(const String& path, MaterialCastUtil& castUtil);
    // Queues the pass's handlers in order (values above 5 are pass 0 without
    // own models), a missing handler skipped, then the pass's own models under
    // its render states. Nothing before Init.
    void Queue(int pass) const;
    // Once a frame, before the level's handlers: a store holding models of
    // its own calls Update on every one of them (which changes nothing for
    // these static models), and each "animate" model's sway phase advances
    // by dt plus a random 0 to 0.15.
    void Update(float dt);
    const std::vector<float>& GetAnimationPhases() const { return animationPhases; }

    bool IsInitialised() const { return level != nullptr; }
    // Whether an animation file gave models of the store's own.
    bool HoldsAnimatedModels() const { return ownsModels; }
    const std::vector<GimgModelGroup*>& GetModelGroups() const { return modelGroups; }

    // The own models (the level's environment models, seen as engine models:
    // the level's class lies above this library).
    const std::vector<Model*>& GetGeneralModels() const { return generalModels; }
    const std::vector<Model*>& GetCloudModels() const { return cloudModels; }
    const std::vector<Model*>& GetWaterModels() const { return waterModels; }
    const std::vector<Model*>& GetGlassModels() const { return glassModels; }
    const std::vector<Model*>& GetPoolModels() const { return poolModels; }
    const std::vector<Model*>& GetAnimatedModels() const { return animatedModels; }
    const std::vector<Model*>& GetSkyModels() const { return skyModels; }

private:
    bool AddModelImage(const String& path, const String& decoded);
    bool AddAnimationFile(const String& decoded);
    void QueueOwn(const std::vector<Model*>& models) const;
    void QueueAnimated() const;

    std::vector<GimgModelGroup*> modelGroups;
    std::vector<Model*> generalModels;
    std::vector<Model*> cloudModels;
    std::vector<Model*> waterModels;
    std::vector<Model*> glassModels;
    std::vector<Model*> poolModels;
    std::vector<Model*> animatedModels;
    std::vector<Model*> skyModels;
    bool ownsModels = false;
    std::vector<float> animationPhases;  // one per animated model, from 0
    DirectionalLight* light = nullptr;
    EnvironmentLevel* level = nullptr;
};
