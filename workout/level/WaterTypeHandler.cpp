/*
 * Tests meshes for a water requirement and, while testing, reports it to the level, so IsType has
 * a side effect despite being const.
 */
#include "workout/level/WaterTypeHandler.h"

#include "effects/EnvironmentLevel.h"
#include "workout/level/LevelMeshTests.h"

bool WaterTypeHandler::IsType(GimgMesh* mesh) const {
    const WaterRequirement requirement = LevelMeshTests::MeshWaterRequirement(mesh);
    if (requirement == WATER_REQUIREMENT_NONE) return false;
    if (level != nullptr) level->SetWaterRequired(requirement);
    return true;
}

void WaterTypeHandler::PreRender() {
    states.Set(RenderState::CullMode, s32(0));
}
