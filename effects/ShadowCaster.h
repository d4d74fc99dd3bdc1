#pragma once
// The trainer's shadow: between BeginRender and EndRender, with the light's
// camera pushed, every draw uses the shadow-caster shader and lands in the
// shared 256 x 256 target "Shadows" cleared to white; EndRender keeps the
// matrix from world positions to that target's texture coordinates, which
// the shadow receivers use in the same frame.
//
// The target is shared by all casters and lives from InitRenderTargets to
// ExitRenderTargets; Begin/EndRender without it do nothing (reported once).
#include "base/math/Matrix4.h"
#include "engine/device/RenderStatesBuffer.h"

class RenderTarget;
class Shader;
class TextureImpl;
template <class Impl>
class TextureBase;

class ShadowCaster {
public:
    static constexpr unsigned kSize = 256;

    ShadowCaster();
    ~ShadowCaster();
    ShadowCaster(const ShadowCaster&) = delete;
    ShadowCaster& operator=(const ShadowCaster&) = delete;

    static void InitRenderTargets();
    static void ExitRenderTargets();
    static bool AreRenderTargetsInitialised() { return shadowRenderTarget != nullptr; }

    void Update(float dt);
    void BeginRender();
    void EndRender();
    // Null without the shared target.
    TextureBase<TextureImpl>* GetShadowTexture() const;
    static const Matrix4& GetProjectiveMatrix() { return projectiveMatrix; }
    static const RenderTarget* GetRenderTarget() { return shadowRenderTarget; }

private:
    Shader* shader = nullptr;  // a reference
    RenderStatesBuffer states;

    static inline RenderTarget* shadowRenderTarget = nullptr;
    static inline Matrix4 projectiveMatrix;
    static inline bool reportedMissingTarget = false;

    static bool HasTarget();
};
