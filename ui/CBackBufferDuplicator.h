#pragma once
// The copy of the current picture for the UI renderer's copy-based blend
// modes, shared by all panels. It keeps its per-frame flags; it lacks the
// copy target itself: CopyTextureObj marks a copy made and answers null.
class IRenderTarget;
class ViewPort;
class TextureImpl;
template <class Impl>
class TextureBase;

namespace CVesk {

class CBackBufferDuplicator {
public:
    virtual ~CBackBufferDuplicator() = default;

    TextureBase<TextureImpl>* CopyTextureObj(IRenderTarget* target, const ViewPort* viewport);
    void DeleteRenderTarget() {}
    void DeleteQueuedRenderTargets() {}

    bool copyMadeThisFrame = false;
    bool insideFrame = false;
};

}  // namespace CVesk
