#pragma once
// What the lightmap shader reads for one light's quad: the light and its ramp,
// how many lights are already in the target, the view and the lightmap's
// colour. Filled by DynamicLightmap::Render; never loaded from a cast.
#include "base/math/Color.h"
#include "base/math/Matrix4.h"
#include "engine/shaders/ShaderMaterial.h"

class DynamicLightmapLight;

class DynamicLightmapShaderMaterial : public ShaderMaterial {
public:
    DynamicLightmapShaderMaterial();
    ~DynamicLightmapShaderMaterial() override;  // releases the ramp

    // Holds one reference; the previous ramp is released.
    void SetLightRamp(TextureBase<TextureImpl>* ramp);
    void ReleaseLightRamp();
    TextureBase<TextureImpl>* GetLightRamp() const { return LightRamp; }

    unsigned LightsUsed = 0;
    Matrix4 viewMatrix = Matrix4::IDENTITY;
    Color color = Color::WHITE;
    const DynamicLightmapLight* light = nullptr;
    bool clearWithAmbient = false;

private:
    TextureBase<TextureImpl>* LightRamp = nullptr;
};
