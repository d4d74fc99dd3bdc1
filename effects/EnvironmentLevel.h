#pragma once
// What the environment model store calls back on the level that owns it:
// the level lives above the effects, so it is reached through this interface.
#include <vector>

#include "base/core/String.h"

class AnimatedModel;
class GimgBatchTypeHandler;
class Matrix4;
class Model;

// Which water the level's meshes need.
enum WaterRequirement : int { WATER_REQUIREMENT_NONE = 0, WATER_REQUIREMENT_OCEAN = 1, WATER_REQUIREMENT_WATER = 2 };

class EnvironmentLevel {
public:
    // The level's batch handlers by index: 0 the render queue's default one,
    // 1 opaque double-sided, 2 transparent, 3 transparent double-sided,
    // 4 clouds, 5 sky, 6 glass, 7 water, 8 pool, 9 animate.
    static constexpr unsigned kTypeHandlerCount = 10;

    virtual ~EnvironmentLevel() = default;
    virtual void SetWaterRequired(WaterRequirement requirement) = 0;
    virtual void InitVegetationCount(const std::vector<String>& names) = 0;
    virtual void AddCloudMatrix(Matrix4* matrix) = 0;
    // Null for an index out of range or a handler the level does not hold.
    virtual GimgBatchTypeHandler* GetTypeHandler(unsigned index) const = 0;
    // The drawable the store keeps for one model of an animation file (it owns
    // both). The workout level wraps it in its environment model, which sorts
    // the batches by their materials' render states; by default the model
    // draws itself as it is.
    virtual Model* CreateEnvironmentModel(AnimatedModel* model);
};
