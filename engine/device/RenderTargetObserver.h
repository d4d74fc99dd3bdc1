#pragma once
// Told about every creation and destruction of a render target.
class RenderTarget;

class RenderTargetObserver {
public:
    virtual ~RenderTargetObserver() = default;
    virtual void OnRenderTargetCreated(RenderTarget* target) = 0;
    virtual void OnRenderTargetDestroyed(RenderTarget* target) = 0;
};
