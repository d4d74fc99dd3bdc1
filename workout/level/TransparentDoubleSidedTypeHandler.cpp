/*
 * Claims a mesh by material class 3 or, whatever its class, by "leaves" or "flower" in its name,
 * and sets cull and alpha-test states for the batch.
 */
#include "workout/level/TransparentDoubleSidedTypeHandler.h"

#include "workout/level/LevelMeshTests.h"

bool TransparentDoubleSidedTypeHandler::IsType(GimgMesh* mesh) const {
    return LevelMeshTests::HasMaterialClass(mesh, 3) || LevelMeshTests::NameHas(mesh, "leaves") ||
           LevelMeshTests::NameHas(mesh, "flower");
}

void TransparentDoubleSidedTypeHandler::PreRender() {
    states.Set({{RenderState::CullMode, 0},
                {RenderState::AlphaTest, 1},
                {RenderState::AlphaRef, 128},
                {RenderState::AlphaFunc, 6}});
}
