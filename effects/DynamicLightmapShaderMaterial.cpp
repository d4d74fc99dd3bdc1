/*
 * Holds one counted reference on the ramp of the light being drawn, swapped through SetLightRamp
 * and given up on release or destruction.
 */
#include "effects/DynamicLightmapShaderMaterial.h"

#include "effects/EngineShaderMarkers.h"
#include "engine/shaders/MaterialDescription.h"
#include "engine/textures/TextureBase.h"

HALC_KEEP_ENGINE_SHADERS(DynamicLightmapShaderMaterial)

DynamicLightmapShaderMaterial::DynamicLightmapShaderMaterial() : ShaderMaterial("DynamicLightmapShaderMaterial") {
    // Only the first instance adds the entries, so they are not repeated.
    if (IsFirstOfClass()) {
        GetDescription()->AddEntry("LightRamp", "TextureBase<TextureImpl> *");
        GetDescription()->AddEntry("LightsUsed", "unsigned int");
    }
}

DynamicLightmapShaderMaterial::~DynamicLightmapShaderMaterial() { ReleaseLightRamp(); }

void DynamicLightmapShaderMaterial::SetLightRamp(TextureBase<TextureImpl>* ramp) {
    // The same ramp again keeps the reference already held.
    if (ramp == LightRamp) return;
    // The new reference is taken before the old one is given up, so the new ramp is held
    // throughout the swap.
    if (ramp != nullptr) ramp->AddReference();
    ReleaseLightRamp();
    LightRamp = ramp;
}

void DynamicLightmapShaderMaterial::ReleaseLightRamp() {
    if (LightRamp != nullptr) {
        TextureBase<TextureImpl>* ramp = LightRamp;
        LightRamp = nullptr;
        ramp->RemoveReference();
    }
}
