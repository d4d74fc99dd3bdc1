/*
 * Keeps one counted reference on a ramp texture from load to unload. Colour, direction and the
 * active flag are serialised but the ramp is not, so it has to be loaded separately.
 */
#include "effects/DynamicLightmapLight.h"

#include "base/serialization/Serializer.h"
#include "engine/textures/TextureBase.h"
#include "engine/textures/TextureManager.h"

DynamicLightmapLight::DynamicLightmapLight() { SetName("DynamicLightmapLight"); }

DynamicLightmapLight::~DynamicLightmapLight() { UnloadLightRamp(); }

void DynamicLightmapLight::Serialize(Serializer* serializer) {
    serializer->Update("Color", &color);
    serializer->Update("Direction", &direction);
    serializer->Update("Active", &active);
}

void DynamicLightmapLight::LoadLightRamp(const String& file) {
    UnloadLightRamp();
    lightRamp = TextureManager::Instance()->LoadTexture(file, TextureManager::MIPMAP_NONE);
    // The look-up needs clamping, but a texture may come back without an implementation to set it
    // on.
    if (lightRamp != nullptr && lightRamp->GetImpl() != nullptr) {
        lightRamp->GetImpl()->SetAddressMode(TEXTURE_ADDRESS_S, TEXTURE_ADDRESS_CLAMP);
        lightRamp->GetImpl()->SetAddressMode(TEXTURE_ADDRESS_T, TEXTURE_ADDRESS_CLAMP);
    }
}

void DynamicLightmapLight::UnloadLightRamp() {
    if (lightRamp != nullptr) {
        TextureBase<TextureImpl>* ramp = lightRamp;
        // Cleared before the release, so a second unload, such as the destructor's, does nothing.
        lightRamp = nullptr;
        ramp->RemoveReference();
    }
}
