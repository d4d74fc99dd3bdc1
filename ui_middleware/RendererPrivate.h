#pragma once
// The renderer-facing state of one movie: its world and texture matrix
// stacks, the state the port last handed to the renderer, and the bitmap
// list (screen-space textured quads collected and drawn in one call).
//
// The bitmap-list buffer is either the port's own (reused from its start
// after each flush) or one the renderer lends; a lent buffer is consumed
// front to back through the frame, so records already handed over are never
// rewritten while the frame is drawn.
#include <cstdint>

#include "ui_middleware/Color.h"
#include "ui_middleware/ColorTransform.h"
#include "ui_middleware/MatrixStack.h"
#include "ui_middleware/Renderer.h"

namespace vesk {

class Player;

class RendererPrivate {
public:
    using Record = Renderer::VertexXY32UV32C32;

    explicit RendererPrivate(Player* player);
    // Frees the port's own buffer (never a lent one); the stacks go with it.
    ~RendererPrivate();
    RendererPrivate(const RendererPrivate&) = delete;
    RendererPrivate& operator=(const RendererPrivate&) = delete;

    Player* GetPlayer() const { return m_player; }

    MatrixStack& GetWorldStack() { return m_world; }
    MatrixStack& GetTextureStack() { return m_texture; }
    const MatrixStack& GetWorldStack() const { return m_world; }
    const MatrixStack& GetTextureStack() const { return m_texture; }
    MatrixStack& GetCurrentStack() { return *m_current; }
    // Mode 0 the world stack, any other the texture stack.
    void SetMatrixMode(int mode) { m_current = mode == 0 ? &m_world : &m_texture; }

    // Bitmap list. Room for n more records: flushes and prepares the buffer
    // when they do not fit; false when no buffer can hold them.
    bool Reserve(Renderer& renderer, std::uint32_t n);
    // The next n records to write (after a successful Reserve).
    Record* Append(std::uint32_t n);
    // Hands the collected records to the renderer; nothing when empty.
    void FlushBitmapList(Renderer& renderer);
    // (Re)acquires the buffer: the renderer's when it lends one, else the
    // port's own of the capacity the renderer names. Empties the list.
    void PrepareBuffer(Renderer& renderer);
    // The next frame's first quad prepares the buffer again.
    void ResetBitmapListCapacity() { m_capacity = 0; }

    std::uint32_t GetBitmapListCount() const { return m_count; }
    std::uint32_t GetBitmapListCapacity() const { return m_capacity; }
    bool IsBufferLent() const { return m_rendererBuffer; }

    bool textureApplied = false;
    bool gradientApplied = false;
    Color color;  // the movie's current colour, in Color order

    // What the port last told the renderer about how quads are drawn; a
    // change while quads are collected flushes them first, since the
    // renderer draws a list with the state current at the flush.
    struct DrawState {
        bool known = false;
        Texture* texture = nullptr;
        bool smoothing = false;
        Gradient* gradient = nullptr;
        ColorTransform transform;
        Renderer::BlendingMode mode = Renderer::kNormal;
        bool addressingKnown = false;
        Renderer::AddressingMode u = Renderer::kAddress0;
        Renderer::AddressingMode v = Renderer::kAddress0;
    } drawState;

private:
    void FreeOwnBuffer();

    Player* m_player;
    MatrixStack m_world;
    MatrixStack m_texture;
    MatrixStack* m_current;
    bool m_rendererBuffer = false;
    std::uint32_t m_count = 0;
    std::uint32_t m_capacity = 0;
    std::uint32_t m_ownCapacity = 0;
    Record* m_writePosition = nullptr;
    Record* m_ownBuffer = nullptr;
};

}  // namespace vesk
