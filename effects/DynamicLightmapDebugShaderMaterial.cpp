/*
 * Describes the lightmap texture entry of the class and marks slot 0 as needed.
 */
#include "effects/DynamicLightmapDebugShaderMaterial.h"

#include "effects/EngineShaderMarkers.h"
#include "engine/shaders/MaterialDescription.h"

HALC_KEEP_ENGINE_SHADERS(DynamicLightmapDebugShaderMaterial)

DynamicLightmapDebugShaderMaterial::DynamicLightmapDebugShaderMaterial()
    : ShaderMaterial("DynamicLightmapDebugShaderMaterial") {
    // Guarded so that later instances do not add the entry again.
    if (IsFirstOfClass()) GetDescription()->AddEntry("Lightmap", "TextureBase<TextureImpl> *");
    MarkNeeded(0);
}
