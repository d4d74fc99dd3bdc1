#include "workout/level/GlassTypeHandler.h"

#include "workout/level/LevelMeshTests.h"

bool GlassTypeHandler::IsType(GimgMesh* mesh) const {
    return LevelMeshTests::NameHas(mesh, "glass");
}

void GlassTypeHandler::PreRender() {
    states.Set(RenderState::AlphaTest, s32(0));
    states.Set(RenderState::BlendMode, s32(1));
    states.Set(RenderState::BlendSrc, s32(4));
    states.Set(RenderState::BlendDst, s32(5));
}
