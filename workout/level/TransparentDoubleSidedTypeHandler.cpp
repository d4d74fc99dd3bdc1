#include "workout/level/TransparentDoubleSidedTypeHandler.h"

#include "workout/level/LevelMeshTests.h"

bool TransparentDoubleSidedTypeHandler::IsType(GimgMesh* mesh) const {
    return LevelMeshTests::HasMaterialClass(mesh, 3) || LevelMeshTests::NameHas(mesh, "leaves") ||
           LevelMeshTests::NameHas(mesh, "flower");
}

void TransparentDoubleSidedTypeHandler::PreRender() {
    states.Set(RenderState::CullMode, s32(0));
    states.Set(RenderState::AlphaTest, s32(1));
    states.Set(RenderState::AlphaRef, s32(128));
    states.Set(RenderState::AlphaFunc, s32(6));
}
