#pragma once
// A 64 x 64 lit-sphere texture lit by up to 16 directional lights, redrawn
// each frame and read by the character shaders with view-space normals. The
// caller fills lights, color, ambientColor and clearWithAmbient, then calls
// Render with the current view.
//
// A light without a ramp draws with the ramp of the previous active light of
// the same render; while no light with a ramp has come, such lights are
// skipped (reported once per lightmap), since there is no ramp to look up.
#include "base/math/Color.h"
#include "base/math/Matrix4.h"
#include "effects/DynamicLightmapLight.h"
#include "engine/device/RenderStatesBuffer.h"

class DynamicLightmapShaderMaterial;
class OrthogonalCamera;
class RenderTarget;
class Shader;
class VertexDeclaration;

class DynamicLightmap {
public:
    static constexpr unsigned kLights = 16;
    static constexpr unsigned kSize = 64;

    DynamicLightmap() = default;
    virtual ~DynamicLightmap();  // Exit
    DynamicLightmap(const DynamicLightmap&) = delete;
    DynamicLightmap& operator=(const DynamicLightmap&) = delete;

    // Camera over 0..64 x 0..64, the target "DynamicLightmap" (RGBA8 copies),
    // material, shader "DynamicLightmapShader" and vertex declaration.
    void Init();
    void Exit();
    void Update(float dt);
    void Render(const Matrix4& view);

    // The clear word of an ambient colour: six bits of each of red, green and
    // blue at bits 26, 20 and 14 (what an RGBA6 frame buffer reads after a
    // clear in RGB8).
    static u32 AmbientClearWord(const Color& ambient);

    RenderTarget* GetRenderTarget() const { return renderTarget; }
    const Matrix4& GetLastView() const { return lastView; }
    int GetRenderCount() const { return renderCount; }
    // Lights drawn by the last Render.
    unsigned GetLightsDrawn() const { return lightsDrawn; }

    bool clearWithAmbient = false;
    Color color{0.0f, 0.0f, 0.0f, 1.0f};
    Color ambientColor{0.0f, 0.0f, 0.0f, 1.0f};
    DynamicLightmapLight lights[kLights];

private:
    OrthogonalCamera* camera = nullptr;            // owned
    RenderTarget* renderTarget = nullptr;          // owned
    DynamicLightmapShaderMaterial* material = nullptr;
    Shader* shader = nullptr;
    VertexDeclaration* vertexDeclaration = nullptr;  // owned
    RenderStatesBuffer states;
    Matrix4 lastView = Matrix4::IDENTITY;
    int renderCount = 0;
    unsigned lightsDrawn = 0;
    bool reportedMissingRamp = false;
};
