/*
 * Builds and draws the runs of one text field. CreateBuffer places each TextBuffer in memory from
 * the vector's own interface, and the destructor hands it back through that interface.
 */
#include "ui_middleware/Text.h"

#include <new>

#include "ui_middleware/FontDescriptor.h"
#include "ui_middleware/PlayerPrivate.h"
#include "ui_middleware/TextBuffer.h"

namespace vesk {

Text::Text(PlayerPrivate* state)
    : m_state(state), m_buffers(DefaultContainerInterface(state != nullptr ? state->owner : nullptr)) {}

Text::~Text() {
    const DefaultContainerInterface memory = m_buffers.GetInterface();
    for (TextBuffer* buffer : m_buffers) memory.Destroy(buffer);
}

TextBuffer* Text::CreateBuffer(Renderer* renderer, const FontDescriptor* font, std::uint16_t height,
                               const Color& color, std::uint32_t count) {
    // A font without a design size has no scale: its quads collapse.
    const std::uint16_t design = font != nullptr ? font->GetFontSize() : 0;
    // Height 24 with a design size of 32 gives 4 x 24 / 32 = 3, so a glyph 10 wide covers 30 core
    // units.
    const float scale = design != 0 ? 4.0f * float(height) / float(design) : 0.0f;
    const DefaultContainerInterface memory = m_buffers.GetInterface();
    void* block = memory.Alloc(sizeof(TextBuffer));
    if (block == nullptr) return nullptr;
    TextBuffer* buffer = new (block) TextBuffer(renderer, m_state, font, scale, color, count);
    // From here the vector owns the buffer; the caller's pointer lasts as long as this Text.
    m_buffers.PushBack(buffer);
    return buffer;
}

void Text::Render(PC_Object* handle) const {
    for (const TextBuffer* buffer : m_buffers) buffer->Render(handle);
}

}  // namespace vesk
