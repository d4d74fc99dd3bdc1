/*
 * Claims sky meshes by name and draws them unblended.
 */
#include "workout/level/SkyTypeHandler.h"

#include "effects/EnvironmentLevel.h"
#include "workout/level/LevelMeshTests.h"

bool SkyTypeHandler::IsType(GimgMesh* mesh) const {
    if (!LevelMeshTests::NameHas(mesh, "sky")) return false;
    // Hands over a pointer into the mesh, which must stay valid while the level turns it.
    if (level != nullptr) level->AddCloudMatrix(&mesh->matrix);
    return true;
}

void SkyTypeHandler::PreRender() {
    states.Set({{RenderState::AlphaTest, 0}, {RenderState::BlendMode, 0}, {RenderState::Fog, 0}});
}
