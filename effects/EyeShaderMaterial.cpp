#include "effects/EyeShaderMaterial.h"

#include "base/serialization/Serializer.h"
#include "effects/EngineShaderMarkers.h"
#include "effects/MaterialTextureParameters.h"

HALC_KEEP_ENGINE_SHADERS(EyeShaderMaterial)

EyeShaderMaterial::EyeShaderMaterial() : ShaderMaterial("EyeShaderMaterial") {
    MaterialTextureParameters::Declare(this, {{"Diffuse0", 0}, {"Diffuse1", 1}, {"Normal", 4}});
}

void EyeShaderMaterial::Serialize(Serializer* serializer) {
    serializer->Update("VeinColor", &veinColor);
    serializer->Update("InnerIrisColor", &innerIrisColor);
    serializer->Update("OuterIrisColor", &outerIrisColor);
    serializer->Update("AmbientColor", &ambientColor);
    serializer->Update("DiffuseBias", &diffuseBias);
    serializer->Update("ReflBrightness", &reflBrightness);
    serializer->Update("ReflContrast", &reflContrast);
    serializer->Update("GlossCornea", &glossCornea);
    serializer->Update("GlossIris", &glossIris);
    serializer->Update("IrisType", &irisType);
}
