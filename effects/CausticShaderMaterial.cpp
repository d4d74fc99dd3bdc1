/*
 * Gives a caustic material its two texture slots and streams its tunables to and from storage. The
 * constructor declares the slots, 0 for the diffuse and 5 for the light map, which are the ones
 * the shader's PreRender looks for.
 */
#include "effects/CausticShaderMaterial.h"

#include "base/serialization/Serializer.h"
#include "effects/EngineShaderMarkers.h"
#include "effects/MaterialTextureParameters.h"

HALC_KEEP_ENGINE_SHADERS(CausticShaderMaterial)

CausticShaderMaterial::CausticShaderMaterial() : ShaderMaterial("CausticShaderMaterial") {
    MaterialTextureParameters::Declare(this, {{"Diffuse1", 0}, {"Light", 5}});
}

// Only this class's own members pass through here; the base's Serialize is not called. Each name
// is the key of its stored value, so it must stay spelt as it is, whatever the member is called.
void CausticShaderMaterial::Serialize(Serializer* serializer) {
    serializer->Update("Projector position", &projectorPosition);
    serializer->Update("Projector field of view", &projectorFieldOfView);
    serializer->Update("Global caustic scale", &globalCausticScale);
    serializer->Update("Caustic speed", &causticSpeed);
    serializer->Update("Wave speeds", &waveSpeeds);
    serializer->Update("Uv scale", &uvScale);
    serializer->Update("Refraction scale", &refractionScale);
    serializer->Update("Water color", &waterColor);
    serializer->Update("Water color blend factor", &waterColorBlendFactor);
}
