#pragma once
// The blurred, tinted copy of the picture behind modal panels, shared by all
// of them. It keeps its flags, tint and fade level; it lacks the render
// targets, shaders and drawing: PerformEffect only marks the blur drawn.
#include "base/math/Color.h"

class IRenderTarget;

namespace CVesk {

class CBackBufferBlur {
public:
    CBackBufferBlur();
    virtual ~CBackBufferBlur() = default;

    // The shared half-size copy target; nothing to make yet.
    static void InitRenderTargets() {}
    static void ExitRenderTargets() {}

    void InitFadeIn();
    void InitFadeOut();
    void Tick(float dt);
    void PerformEffect(IRenderTarget* target);

    float GetAlpha() const { return alpha; }

    bool fadingIn = true;
    float fadeTime = 0.0f;
    bool drawnThisFrame = false;
    bool insideFrame = false;
    Color tint;

private:
    float alpha = 0.0f;
};

}  // namespace CVesk
