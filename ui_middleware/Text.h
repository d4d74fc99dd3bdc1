#pragma once
// The glyph text of one core text field: one TextBuffer per run of equal
// font, height and colour, drawn in the order they were created. Made by the
// port's text call-outs from the player's memory; owns its buffers.
#include <cstdint>

#include "ui_middleware/Color.h"
#include "ui_middleware/DefaultContainerInterface.h"
#include "ui_middleware/gear/BaseSacVector.h"

struct PC_Object;

namespace vesk {

class FontDescriptor;
class PlayerPrivate;
class Renderer;
class TextBuffer;

class Text {
public:
    explicit Text(PlayerPrivate* state);
    // Destroys and frees every buffer.
    ~Text();
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;

    // A new buffer at scale 4 x height / the font's design size (core units
    // are quarter pixels); null when the buffer's memory cannot be had.
    TextBuffer* CreateBuffer(Renderer* renderer, const FontDescriptor* font, std::uint16_t height,
                             const Color& color, std::uint32_t count);
    // Draws the buffers in creation order.
    void Render(PC_Object* handle) const;

    PlayerPrivate* GetState() const { return m_state; }
    unsigned long GetBufferCount() const { return m_buffers.Size(); }
    TextBuffer* GetBuffer(unsigned long index) const { return m_buffers[index]; }

private:
    PlayerPrivate* m_state;
    VeskGear::BaseSacVector<TextBuffer*> m_buffers;
};

}  // namespace vesk
