/*
 * Declares the terrain material's texture slots and serializes its specular values and render
 * flags. The slot numbers are the link to TerrainMixShader, which binds 0, 1 and 5.
 */
#include "effects/TerrainMixShaderMaterial.h"

#include "base/serialization/Serializer.h"
#include "effects/EngineShaderMarkers.h"
#include "effects/MaterialTextureParameters.h"
#include "effects/ShaderMaterialUtil.h"

HALC_KEEP_ENGINE_SHADERS(TerrainMixShaderMaterial)

TerrainMixShaderMaterial::TerrainMixShaderMaterial() : ShaderMaterial("TerrainMixShaderMaterial") {
    MaterialTextureParameters::Declare(
        this, {{"Diffuse1", 0}, {"Diffuse2", 1}, {"Normal2", 2}, {"Normal", 4}, {"Light", 5}});
    // Passes the member's address, not its value, so it points into this object.
    SetUserData(&userFlags);
}

void TerrainMixShaderMaterial::Serialize(Serializer* serializer) {
    serializer->Update("Specular power", &specularPower);
    serializer->Update("Specular intensity", &specularIntensity);
    // Both options share the one userFlags word, each under its own MaterialUserFlags bit.
    ShaderMaterialUtil::SetFlagIfEnabled(serializer, "Use Alpha Test", MaterialUserFlags::ALPHA_TEST, userFlags);
    ShaderMaterialUtil::SetFlagIfEnabled(serializer, "Double sided rendering", MaterialUserFlags::DOUBLE_SIDED,
                                         userFlags);
}
