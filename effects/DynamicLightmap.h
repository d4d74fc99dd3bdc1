#pragma once
// A 64 x 64 render target lit by up to 16 lights, which the character shaders
// read as a texture. This form keeps the lights and their ramps and clears
// the target (to the ambient colour when asked, else black) on Render; the
// per-light drawing comes with the lightmap shader.
#include "base/math/Color.h"
#include "base/math/Matrix4.h"
#include "effects/DynamicLightmapLight.h"

class RenderTarget;

class DynamicLightmap {
public:
    static constexpr unsigned kLights = 16;
    static constexpr unsigned kSize = 64;

    DynamicLightmap() = default;
    virtual ~DynamicLightmap();  // Exit
    DynamicLightmap(const DynamicLightmap&) = delete;
    DynamicLightmap& operator=(const DynamicLightmap&) = delete;

    // Creates the render target "DynamicLightmap" (RGBA8 copies).
    void Init();
    void Exit();
    void Update(float dt);
    void Render(const Matrix4& view);

    RenderTarget* GetRenderTarget() const { return renderTarget; }
    const Matrix4& GetLastView() const { return lastView; }
    int GetRenderCount() const { return renderCount; }

    bool clearWithAmbient = false;
    Color color{0.0f, 0.0f, 0.0f, 1.0f};
    Color ambientColor{0.0f, 0.0f, 0.0f, 1.0f};
    DynamicLightmapLight lights[kLights];

private:
    RenderTarget* renderTarget = nullptr;
    Matrix4 lastView = Matrix4::IDENTITY;
    int renderCount = 0;
};
