#include "workout/level/TransparentTypeHandler.h"

#include "workout/level/LevelMeshTests.h"

bool TransparentTypeHandler::IsType(GimgMesh* mesh) const {
    return LevelMeshTests::HasMaterialClass(mesh, 1);
}

void TransparentTypeHandler::PreRender() {
    states.Set(RenderState::AlphaTest, s32(1));
    states.Set(RenderState::AlphaRef, s32(128));
    states.Set(RenderState::AlphaFunc, s32(6));
}
