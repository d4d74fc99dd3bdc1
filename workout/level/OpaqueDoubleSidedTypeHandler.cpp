/*
 * Claims meshes by their material's class word, not by name, and changes only culling.
 */
#include "workout/level/OpaqueDoubleSidedTypeHandler.h"

#include "workout/level/LevelMeshTests.h"

bool OpaqueDoubleSidedTypeHandler::IsType(GimgMesh* mesh) const {
    return LevelMeshTests::HasMaterialClass(mesh, 2);
}

void OpaqueDoubleSidedTypeHandler::PreRender() {
    states.Set(RenderState::CullMode, s32(0));
}
