#pragma once
// The directional-light shader's material ("LightShaderMaterial"): the
// texture in slot 0 and no tunables (the base's Serialize).
#include "engine/shaders/ShaderMaterial.h"

class DirectionalLightShaderMaterial : public ShaderMaterial {
public:
    DirectionalLightShaderMaterial();
};
