#pragma once
// The material of RimLightShaderWii; members in stored order, under their stored names.
#include "engine/shaders/ShaderMaterial.h"
#include "platform/os/OSTypes.h"

class RimLightShaderMaterialWii : public ShaderMaterial {
public:
    RimLightShaderMaterialWii();
    void Serialize(Serializer* serializer) override;

    u32 userFlags = 0;  // MaterialUserFlags::Bits
};
