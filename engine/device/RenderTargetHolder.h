#pragma once
// An IRenderTarget over one target object (not owned) that has the same
// operations; used for the back buffer.
#include "engine/device/IRenderTarget.h"

template <class T>
class RenderTargetHolder : public IRenderTarget {
public:
    explicit RenderTargetHolder(const T* target) : target(target) {}

    TextureBase<TextureImpl>* GetTexture() const override { return target->GetTexture(); }
    unsigned GetWidth() const override { return target->GetWidth(); }
    unsigned GetHeight() const override { return target->GetHeight(); }
    void BeginRender() const override { target->BeginRender(); }
    void EndRender() const override { target->EndRender(); }

    const T* GetTarget() const { return target; }

private:
    const T* target;
};
