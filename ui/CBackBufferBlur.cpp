#include "ui/CBackBufferBlur.h"

#include <algorithm>

namespace CVesk {

namespace {
constexpr float kBlurFadeSeconds = 0.25f;
}

CBackBufferBlur::CBackBufferBlur() : tint(9, 59, 113, 64) {}

void CBackBufferBlur::InitFadeIn() {
    fadingIn = true;
    fadeTime = 0.0f;
    alpha = 0.0f;
}

void CBackBufferBlur::InitFadeOut() {
    fadingIn = false;
    fadeTime = kBlurFadeSeconds;
    alpha = 1.0f;
}

void CBackBufferBlur::Tick(float dt) {
    if (fadingIn) {
        fadeTime = std::min(fadeTime + dt, kBlurFadeSeconds);
    } else {
        fadeTime = std::max(fadeTime - dt, 0.0f);
    }
    alpha = std::clamp(fadeTime / kBlurFadeSeconds, 0.0f, 1.0f);
}

void CBackBufferBlur::PerformEffect(IRenderTarget*) { drawnThisFrame = true; }

}  // namespace CVesk
