/*
 * Claims pool meshes by name and turns alpha test and blending off for them.
 */
#include "workout/level/PoolTypeHandler.h"

#include "workout/level/LevelMeshTests.h"

bool PoolTypeHandler::IsType(GimgMesh* mesh) const {
    return LevelMeshTests::NameHas(mesh, "pool");
}

void PoolTypeHandler::PreRender() {
    states.Set({{RenderState::AlphaTest, 0}, {RenderState::BlendMode, 0}});
}
