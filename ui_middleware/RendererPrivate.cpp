/*
 * Gathers bitmap-list records and passes them to the renderer in batches. Reserve makes room,
 * Append gives out the slots and FlushBitmapList draws them; Append checks nothing, so a
 * successful Reserve must come first. m_rendererBuffer tells whose memory is in use, which decides
 * where writing resumes after a flush.
 */
#include "ui_middleware/RendererPrivate.h"

#include <cstdint>

#include "ui_middleware/MemAllocStub.h"

namespace vesk {

RendererPrivate::RendererPrivate(Player* player)
    : m_player(player), m_world(player), m_texture(player), m_current(&m_world) {}

RendererPrivate::~RendererPrivate() { FreeOwnBuffer(); }

void RendererPrivate::FreeOwnBuffer() {
    MemAllocStub::Free(m_ownBuffer);
    // Compared before m_ownBuffer is cleared, so no write position is left pointing into freed
    // memory; a lent position is kept.
    if (!m_rendererBuffer && m_writePosition == m_ownBuffer) m_writePosition = nullptr;
    m_ownBuffer = nullptr;
    m_ownCapacity = 0;
}

bool RendererPrivate::Reserve(Renderer& renderer, std::uint32_t n) {
    // Written as a sum: a lent buffer's remaining capacity may be below n.
    if (m_writePosition == nullptr || std::uint64_t(m_count) + n > m_capacity) {
        // Must precede PrepareBuffer, which zeroes the count and would drop the collected records.
        FlushBitmapList(renderer);
        PrepareBuffer(renderer);
    }
    // Still false when n exceeds a whole buffer, such as 181 records with a capacity of 180.
    return m_writePosition != nullptr && std::uint64_t(m_count) + n <= m_capacity;
}

RendererPrivate::Record* RendererPrivate::Append(std::uint32_t n) {
    Record* at = m_writePosition + m_count;
    m_count += n;
    return at;
}

void RendererPrivate::FlushBitmapList(Renderer& renderer) {
    if (m_count == 0 || m_writePosition == nullptr) return;
    const std::uint32_t n = m_count;
    renderer.RenderBitmapList(m_writePosition, n);
    m_count = 0;
    if (m_rendererBuffer) {
        // With 180 lent records and 24 flushed, writing resumes at record 24 with 156 left.
        m_writePosition += n;
        m_capacity -= n;
    }
}

void RendererPrivate::PrepareBuffer(Renderer& renderer) {
    unsigned long asked = 0;
    Record* lent = renderer.GetBitmapListBuffer(asked);
    const std::uint32_t capacity = asked > UINT32_MAX ? UINT32_MAX : std::uint32_t(asked);
    if (lent != nullptr) {
        FreeOwnBuffer();
        m_writePosition = lent;
        m_capacity = capacity;
        m_rendererBuffer = true;
    } else {
        if (capacity != m_ownCapacity || m_rendererBuffer || m_ownBuffer == nullptr) {
            FreeOwnBuffer();
            // Computed in 64 bits because a 32-bit product would wrap above 214748364 records of
            // 20 bytes.
            const std::uint64_t bytes = std::uint64_t(capacity) * sizeof(Record);
            if (capacity != 0 && bytes <= UINT32_MAX) {
                m_ownBuffer = static_cast<Record*>(MemAllocStub::AllocAligned(bytes, 8, m_player, nullptr, 0));
            }
            // A failed allocation is retried at the next preparation.
            m_ownCapacity = m_ownBuffer != nullptr ? capacity : 0;
        }
        m_writePosition = m_ownBuffer;
        m_capacity = m_ownCapacity;
        m_rendererBuffer = false;
    }
    m_count = 0;
}

}  // namespace vesk
