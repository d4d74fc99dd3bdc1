/*
 * Declares the waterfall's three texture parameters and ties its scroll speeds to their stored
 * names.
 */
#include "effects/WaterfallShaderMaterial.h"

#include "base/serialization/Serializer.h"
#include "effects/EngineShaderMarkers.h"
#include "effects/MaterialTextureParameters.h"

HALC_KEEP_ENGINE_SHADERS(WaterfallShaderMaterial)

WaterfallShaderMaterial::WaterfallShaderMaterial() : ShaderMaterial("WaterfallShaderMaterial") {
    // WaterfallShader binds these same slots 0, 1 and 5 by number, so a slot changed here must
    // change there too. The light map is the one named "Specular".
    MaterialTextureParameters::Declare(this, {{"Diffuse1", 0}, {"Diffuse2", 1}, {"Specular", 5}});
}

void WaterfallShaderMaterial::Serialize(Serializer* serializer) {
    serializer->Update("UV translation 0", &uvTranslation0);
    serializer->Update("UV translation 1", &uvTranslation1);
    serializer->Update("UV translation 2", &uvTranslation2);
}
