/*
 * Claims cloud meshes by name and sets their blending for the pass.
 */
#include "workout/level/CloudsTypeHandler.h"

#include "effects/EnvironmentLevel.h"
#include "workout/level/LevelMeshTests.h"

bool CloudsTypeHandler::IsType(GimgMesh* mesh) const {
    if (!LevelMeshTests::NameHas(mesh, "cloud")) return false;
    // Runs on each successful test, so IsType has a side effect; the mesh must outlive the level's
    // use of this pointer.
    if (level != nullptr) level->AddCloudMatrix(&mesh->matrix);
    return true;
}

void CloudsTypeHandler::PreRender() {
    states.Set({{RenderState::AlphaTest, 0},
                {RenderState::BlendMode, 1},
                {RenderState::BlendSrc, 4},
                {RenderState::BlendDst, 5},
                {RenderState::Fog, 0}});
}
