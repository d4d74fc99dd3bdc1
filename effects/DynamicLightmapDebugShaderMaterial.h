#pragma once
// The lightmap viewer's material: the lightmap's texture in slot 0.
#include "engine/shaders/ShaderMaterial.h"

class DynamicLightmapDebugShaderMaterial : public ShaderMaterial {
public:
    DynamicLightmapDebugShaderMaterial();
};
