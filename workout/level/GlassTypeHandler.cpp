/*
 * Claims glass meshes by name and switches on blending for their pass; the states buffer restores
 * the earlier values in PostRender.
 */
#include "workout/level/GlassTypeHandler.h"

#include "workout/level/LevelMeshTests.h"

bool GlassTypeHandler::IsType(GimgMesh* mesh) const {
    return LevelMeshTests::NameHas(mesh, "glass");
}

void GlassTypeHandler::PreRender() {
    states.Set({{RenderState::AlphaTest, 0},
                {RenderState::BlendMode, 1},
                {RenderState::BlendSrc, 4},
                {RenderState::BlendDst, 5}});
}
