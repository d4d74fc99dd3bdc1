#pragma once
// Lights a 64 x 64 lit-sphere texture on the indirect unit: the sphere's
// normals (a bump map made once) offset each texel's look-up into the light's
// ramp, the diffuse term along the ramp's width and the specular term along
// its height; one quad per light, added after the first (or after an ambient
// clear). The frame buffer is RGBA6 during the pass so that the alpha, which
// carries the specular part, reaches the target; CleanUp gives RGB8 back.
#include "base/math/Color.h"
#include "base/math/Matrix4.h"
#include "base/math/Vector3.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/shaders/Shader.h"

class DynamicLightmapLight;
class TextureImpl;
template <class Impl>
class TextureBase;

class DynamicLightmapShader : public Shader {
public:
    static constexpr unsigned kBumpSize = 64;

    // Makes and fills the sphere bump map.
    DynamicLightmapShader();
    // A copy makes its own bump map and state scope.
    DynamicLightmapShader(const DynamicLightmapShader& other);
    DynamicLightmapShader& operator=(const DynamicLightmapShader&) = delete;
    ~DynamicLightmapShader() override;

    void CachedPreRender() const override;
    void PreRender(const ShaderMaterial* material) const override;
    void PostRender(const ShaderMaterial* material) const override;

    // The light's direction in the lightmap's view (m: the view with its third
    // row negated), then InitIndirectLight.
    void InitLight(const DynamicLightmapLight& light, unsigned rampWidth, const Matrix4& m) const;
    // Indirect matrix 0 from the light direction v and its half vector, and
    // konst colour 0 from the light's colour.
    void InitIndirectLight(const Vector3& v, unsigned rampWidth, const Color& color) const;
    // After the last light: undoes the pass's states and pixel format.
    void CleanUp() const;

    // The matrix and exponent InitIndirectLight programs.
    static void IndirectMatrix(const Vector3& v, unsigned rampWidth, float out[2][3], int& scaleExp);
    // RGBA bytes of the bump-map texel (x, y): red nx, green nz, blue ny, alpha nx.
    static void SphereBumpTexel(unsigned x, unsigned y, unsigned char out[4]);

    TextureBase<TextureImpl>* GetSphereBumpMap() const { return sphereBumpMap; }

private:
    void GenerateSphereBumpMap();

    TextureBase<TextureImpl>* sphereBumpMap = nullptr;  // owned
    mutable RenderStatesBuffer states;
};
