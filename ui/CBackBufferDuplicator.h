#pragma once
// The copy of the current picture for the UI renderer's copy-based blend
// modes, shared by all panels. The copy target lives on from frame to frame
// while copies are made; the host deletes it after a frame without a copy.
// A target replaced inside a frame may still be sampled by that frame's
// draws, so it waits on a list until the host's next update.
#include <cstddef>
#include <vector>

class IRenderTarget;
class RenderTarget;
class ViewPort;
class TextureImpl;
template <class Impl>
class TextureBase;

namespace CVesk {

class CBackBufferDuplicator {
public:
    CBackBufferDuplicator();
    // Deletes the copy target and every listed one.
    virtual ~CBackBufferDuplicator();
    CBackBufferDuplicator(const CBackBufferDuplicator&) = delete;
    CBackBufferDuplicator& operator=(const CBackBufferDuplicator&) = delete;

    // The target's picture over the viewport's rectangle, as a texture of the target's size.
    TextureBase<TextureImpl>* CopyTextureObj(IRenderTarget* target, const ViewPort* viewport);
    // Lets go of the copy target: listed inside a frame, deleted otherwise.
    void DeleteRenderTarget();
    void DeleteQueuedRenderTargets();

    RenderTarget* GetCopyTarget() const { return copyTarget; }
    size_t GetQueuedCount() const { return deletionList.size(); }

    bool copyMadeThisFrame = false;
    bool insideFrame = false;

private:
    // The copy's quad through the engine's textured colour shader.
    void DrawQuad(TextureBase<TextureImpl>* picture, float width, float height, float u0, float v0, float u1,
                  float v1);

    RenderTarget* copyTarget = nullptr;
    std::vector<RenderTarget*> deletionList;
};

}  // namespace CVesk
