#pragma once
// One light of a dynamic lightmap: colour, direction, whether it is drawn,
// and the ramp texture that shapes its diffuse and specular fall-off.
#include "base/core/Object.h"
#include "base/core/String.h"
#include "base/math/Color.h"
#include "base/math/Vector3.h"

class TextureImpl;
template <class Impl>
class TextureBase;

class DynamicLightmapLight : public Object {
public:
    DynamicLightmapLight();
    ~DynamicLightmapLight() override;  // releases the ramp
    DynamicLightmapLight(const DynamicLightmapLight&) = delete;
    DynamicLightmapLight& operator=(const DynamicLightmapLight&) = delete;

    // "Color", "Direction", "Active".
    void Serialize(Serializer* serializer) override;

    // Releases the current ramp, then holds one reference on the texture
    // manager's texture of `file` (its missing texture when absent), without
    // mip levels and clamped in both directions.
    void LoadLightRamp(const String& file);
    void UnloadLightRamp();
    TextureBase<TextureImpl>* GetLightRamp() const { return lightRamp; }

    Color color{74, 74, 74, 74};
    Vector3 direction{0, 0, 1};
    bool active = false;

private:
    TextureBase<TextureImpl>* lightRamp = nullptr;
};
