#pragma once
// The softened, tinted copy of the picture behind modal panels, shared by all
// of them. The picture is drawn at half size into the shared copy target and
// stretched back over the whole target (the texture unit's filtering softens
// it), moved toward the tint by the tint's alpha, with the fade level as its
// alpha. The fade takes 0.25 s each way.
#include "base/math/Color.h"

class IRenderTarget;
class OrthogonalCamera;
class RenderTarget;
class Shader;
class VertexDeclaration;

namespace CVesk {

class CVeskFilterBlurMaterial;

// The half-size copy target all blurs share (null outside Init/ExitRenderTargets).
extern RenderTarget* renderTargetCopy;

class CBackBufferBlur {
public:
    static constexpr float kFadeSeconds = 0.25f;

    CBackBufferBlur();
    virtual ~CBackBufferBlur();
    CBackBufferBlur(const CBackBufferBlur&) = delete;
    CBackBufferBlur& operator=(const CBackBufferBlur&) = delete;

    // The shared half-size target, in the second memory bank. Without a
    // started render device nothing is made.
    static void InitRenderTargets();
    static void ExitRenderTargets();

    void InitFadeIn();
    void InitFadeOut();
    void Tick(float dt);
    // Draws the blurred picture over the target and leaves the device and the
    // target begun, so the panel's movie draws on top.
    void PerformEffect(IRenderTarget* target);

    // The fade level, the vertical pass's alpha.
    float GetAlpha() const;

    bool fadingIn = true;
    float fadeTime = 0.0f;
    bool drawnThisFrame = false;
    bool insideFrame = false;
    Color tint;

private:
    // The cameras need a started render device: made at construction when
    // there is one, else at the first effect.
    bool MakeCameras();
    void DrawStrip(const Shader* shader, float width, float height) const;

    Shader* verticalShader = nullptr;
    Shader* horizontalShader = nullptr;
    CVeskFilterBlurMaterial* material = nullptr;
    VertexDeclaration* declaration = nullptr;
    OrthogonalCamera* halfCamera = nullptr;
    OrthogonalCamera* fullCamera = nullptr;
};

}  // namespace CVesk
