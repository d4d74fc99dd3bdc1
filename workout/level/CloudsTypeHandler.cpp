#include "workout/level/CloudsTypeHandler.h"

#include "effects/EnvironmentLevel.h"
#include "workout/level/LevelMeshTests.h"

bool CloudsTypeHandler::IsType(GimgMesh* mesh) const {
    if (!LevelMeshTests::NameHas(mesh, "cloud")) return false;
    if (level != nullptr) level->AddCloudMatrix(&mesh->matrix);
    return true;
}

void CloudsTypeHandler::PreRender() {
    states.Set(RenderState::AlphaTest, s32(0));
    states.Set(RenderState::BlendMode, s32(1));
    states.Set(RenderState::BlendSrc, s32(4));
    states.Set(RenderState::BlendDst, s32(5));
    states.Set(RenderState::Fog, s32(0));
}
