/*
 * Gives bounds-checked access to the bytes held by IndexBufferImpl. Lock turns a range of indices
 * into a range of bytes, and SetIndex and GetIndex then count from the start of that range. Both
 * check lockedCount, which Lock clears first, so after a failed Lock they have no effect or return
 * 0.
 */
#include "engine/device/IndexBuffer.h"

#include <algorithm>

IndexBuffer::IndexBuffer(unsigned indexFormat_, unsigned indexCount_)
    : impl(new IndexBufferImpl(indexFormat_ == 0 ? 1 : 2, indexCount_)),
      indexFormat(indexFormat_),
      indexCount(indexCount_) {
    // Storage too large for 32-bit byte sizes is refused: no indices.
    if (impl->GetByteSize() / impl->GetIndexSize() != indexCount) indexCount = 0;
}

IndexBuffer::~IndexBuffer() { delete impl; }

bool IndexBuffer::Lock(unsigned firstIndex, unsigned count, IndexBufferLock mode) const {
    lockedCount = 0;
    // With 100 indices, a start of 90 and count 0 lock the last 10. A start of 120 gives n = 0 and
    // is then refused by the range test.
    const unsigned n = count == 0 ? indexCount - std::min(firstIndex, indexCount) : count;
    // The 64-bit sum cannot wrap round and let a huge count through.
    if (u64(firstIndex) + n > indexCount) return false;
    // Both products fit: the range lies inside the storage, at most kMaxBytes.
    const u64 size = impl->GetIndexSize();
    if (!impl->Lock(u32(u64(firstIndex) * size), u32(u64(n) * size))) return false;
    lockMode = mode;
    lockedCount = n;
    return true;
}

void IndexBuffer::Unlock() const {
    lockedCount = 0;
    impl->Unlock();
}

void IndexBuffer::SetIndex(unsigned i, u32 value) const {
    u8* p = impl->GetLockedData();
    if (p == nullptr || i >= lockedCount) return;
    if (impl->GetIndexSize() == 1) {
        p[i] = u8(value);
    } else {
        // The high byte goes first: 0x1234 is stored as 0x12, 0x34.
        p[size_t(i) * 2] = u8(value >> 8);
        p[size_t(i) * 2 + 1] = u8(value);
    }
}

u32 IndexBuffer::GetIndex(unsigned i) const {
    const u8* p = impl->GetLockedData();
    if (p == nullptr || i >= lockedCount) return 0;
    if (impl->GetIndexSize() == 1) return p[i];
    return (u32(p[size_t(i) * 2]) << 8) | p[size_t(i) * 2 + 1];
}
