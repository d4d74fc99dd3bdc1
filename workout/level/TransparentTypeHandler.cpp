/*
 * Claims meshes of material class 1 and sets alpha-test states for them, leaving the cull mode
 * untouched.
 */
#include "workout/level/TransparentTypeHandler.h"

#include "workout/level/LevelMeshTests.h"

bool TransparentTypeHandler::IsType(GimgMesh* mesh) const {
    return LevelMeshTests::HasMaterialClass(mesh, 1);
}

void TransparentTypeHandler::PreRender() {
    states.Set({{RenderState::AlphaTest, 1}, {RenderState::AlphaRef, 128}, {RenderState::AlphaFunc, 6}});
}
