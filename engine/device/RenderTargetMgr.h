#pragma once
// The current render target of the screen states: at most one holder, owned;
// setting a target replaces (deletes) the previous holder. Main thread only.
#include "base/core/Singleton.h"
#include "engine/device/RenderTargetHolder.h"

class RenderTargetMgr : public Singleton<RenderTargetMgr, 4> {
public:
    RenderTargetMgr() = default;
    ~RenderTargetMgr() override { delete current; }

    template <class T>
    void SetRenderTarget(const T* target) {
        delete current;
        current = new RenderTargetHolder<T>(target);
    }
    // Null until a target was set.
    IRenderTarget* GetRenderTarget() const { return current; }

private:
    IRenderTarget* current = nullptr;
};
