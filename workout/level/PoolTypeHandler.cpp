#include "workout/level/PoolTypeHandler.h"

#include "workout/level/LevelMeshTests.h"

bool PoolTypeHandler::IsType(GimgMesh* mesh) const {
    return LevelMeshTests::NameHas(mesh, "pool");
}

void PoolTypeHandler::PreRender() {
    states.Set(RenderState::AlphaTest, s32(0));
    states.Set(RenderState::BlendMode, s32(0));
}
