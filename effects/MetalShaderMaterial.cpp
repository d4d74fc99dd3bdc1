/*
 * Sets up a metal material: the constructor declares five texture slots and registers the address
 * of userFlags as user data, and Serialize passes each setting to the serializer by name. The two
 * flag entries share that one word.
 */
#include "effects/MetalShaderMaterial.h"

#include "base/serialization/Serializer.h"
#include "effects/EngineShaderMarkers.h"
#include "effects/MaterialTextureParameters.h"
#include "effects/ShaderMaterialUtil.h"

HALC_KEEP_ENGINE_SHADERS(MetalShaderMaterial)

MetalShaderMaterial::MetalShaderMaterial() : ShaderMaterial("MetalShaderMaterial") {
    MaterialTextureParameters::Declare(
        this, {{"Diffuse", 0}, {"Specular", 3}, {"Normal", 4}, {"Light", 5}, {"Cubemap", 6}});
    SetUserData(&userFlags);
}

void MetalShaderMaterial::Serialize(Serializer* serializer) {
    serializer->Update("Specular power", &specularPower);
    serializer->Update("Specular gain", &specularGain);
    serializer->Update("Specular intensity", &specularIntensity);
    serializer->Update("Reflection intensity", &reflectionIntensity);
    serializer->Update("Diffuse intensity", &diffuseIntensity);
    serializer->Update("Ambient intensity", &ambientIntensity);
    // The key must keep this spelling to match stored data.
    serializer->Update("Metalnesss", &metalness);
    serializer->Update("Reflection Falloff", &reflectionFalloff);
    serializer->Update("Render shadows?", &renderShadows);
    // Each flag has its own bit: alpha test is 1 and double sided 2, so both together give 3.
    ShaderMaterialUtil::SetFlagIfEnabled(serializer, "Use Alpha Test", MaterialUserFlags::ALPHA_TEST, userFlags);
    ShaderMaterialUtil::SetFlagIfEnabled(serializer, "Double sided rendering", MaterialUserFlags::DOUBLE_SIDED,
                                         userFlags);
}
