#pragma once
// The pipeline set-up the engine shaders share: one stage combining with add,
// no bias, scale 1, clamp, into the previous-result register; colour channel
// 0 when there is a channel, texture coordinate 0 (2 x 4 identity matrix from
// the vertex's coordinate 0) and texture map 0 when there is a texture.
#include "platform/gx/GXEnum.h"

class ShaderMaterial;

class EngineShaderSetUp {
public:
    static void Apply(u8 channels, bool texture, const GXTevColorArg colorIn[4], const GXTevAlphaArg alphaIn[4]);
    // Binds, and unbinds, the material's slot 0 on stage 0.
    static void BindDiffuse(const ShaderMaterial* material);
    static void UnbindDiffuse(const ShaderMaterial* material);
};
