/*
 * Declares the eye material's textures and passes its colours and factors through one list of
 * calls for both reading and writing.
 */
#include "effects/EyeShaderMaterial.h"

#include "base/serialization/Serializer.h"
#include "base/serialization/SerializerHintCombobox.h"
#include "effects/EngineShaderMarkers.h"
#include "effects/MaterialTextureParameters.h"

HALC_KEEP_ENGINE_SHADERS(EyeShaderMaterial)

EyeShaderMaterial::EyeShaderMaterial() : ShaderMaterial("EyeShaderMaterial") {
    // The numbers match the slots EyeEnvPassShader and EyeLightPassShader bind: 4 goes to unit 1,
    // 1 to unit 2.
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
    SerializerHintCombobox irisTypes(SerializerHint::SCOPE_DEFAULT);  // the number itself is stored
    for (int type = 0; type < 4; ++type) irisTypes.Add(String(type), type);
    // Set just before the value it describes; the choices are 0 to 3, though irisType is a float.
    serializer->SetHint(irisTypes);
    serializer->Update("IrisType", &irisType);
}
