#pragma once
// The store of an environment level's models. Model images (".gimg") are
// loaded into groups whose batches the static-model render queue files to the
// level's handlers; the store queues those handlers pass by pass and takes
// its groups out of the queue when it dies. Animation files are not taken:
// the level's models come as model images.
#include <vector>

#include "base/core/String.h"

class DirectionalLight;
class EnvironmentLevel;
class GimgModelGroup;
class MaterialCastUtil;

class EnvironmentModelProxy {
public:
    // The passes: which of the level's handlers each queues.
    enum EnvironmentType : int {
        ENVIRONMENT_OPAQUE = 0,  // default, opaque double-sided, transparent, transparent double-sided
        ENVIRONMENT_SKY = 1,     // sky, then clouds
        ENVIRONMENT_WATER = 2,
        ENVIRONMENT_GLASS = 3,
        ENVIRONMENT_POOL = 4,
        ENVIRONMENT_ANIMATE = 5,
    };

    EnvironmentModelProxy() = default;
    // Each group leaves the render queue and is deleted; the level's handlers
    // are not touched (they may be gone already).
    virtual ~EnvironmentModelProxy();
    EnvironmentModelProxy(const EnvironmentModelProxy&) = delete;
    EnvironmentModelProxy& operator=(const EnvironmentModelProxy&) = delete;

    // Before AddModel. Neither is owned.
    void Init(DirectionalLight* light, EnvironmentLevel* level);
    // Loads one model image with the cast's materials: the names of its models
    // and meshes holding "animate" go to the level's InitVegetationCount, its
    // batches are filed, a directional light option sets the light's
    // direction. A path holding "Props" after its first character is not
    // loaded. False when nothing was loaded.
    bool AddModel(const String& path, MaterialCastUtil& castUtil);
    // Queues the pass's handlers in order (values above 5 are pass 0); a
    // missing handler is skipped. Nothing before Init.
    void Queue(int pass) const;

    bool IsInitialised() const { return level != nullptr; }
    // Whether animation files gave models of the store's own; never here.
    bool HoldsAnimatedModels() const { return ownsModels; }
    const std::vector<GimgModelGroup*>& GetModelGroups() const { return modelGroups; }

private:
    std::vector<GimgModelGroup*> modelGroups;
    bool ownsModels = false;
    DirectionalLight* light = nullptr;
    EnvironmentLevel* level = nullptr;
};
