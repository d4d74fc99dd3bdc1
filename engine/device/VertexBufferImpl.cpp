/*
 * Owns or refers to the memory that vertices are drawn from and keeps processor and graphics
 * access to it apart. Bind programs the vertex layout and array pointers before a draw, and Unbind
 * marks the label after it. A writing Lock and the destructor wait for that label, and Unlock
 * flushes what was written. The static activeBuffer lets repeated binds of one storage skip the
 * array setup.
 */
#include "engine/device/VertexBufferImpl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/memory/MemoryAllocation.h"
#include "base/memory/MemoryHint.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/VertexDeclaration.h"
#include "platform/gx/GX.h"
#include "platform/os/OSCache.h"

VertexBufferImpl::VertexBufferImpl(const VertexDescription& description, unsigned vertexCount)
    : declaration(new VertexDeclaration(description)) {
    // VertexBuffer refuses storage whose padded size does not fit 32 bits;
    // made here anyway, it holds nothing rather than a wrapped size.
    const u64 bytes = u64(vertexCount) * description.GetVertexSize();
    byteSize = bytes <= 0xFFFFFFE0u ? u32(bytes) : 0;
    // Sized by data (a stored vertex count and layout): storage the heaps
    // cannot hold leaves the buffer empty (it cannot be locked) instead of
    // ending the program.
    MemoryHint hint(1, 0);
    // Rounded up to whole 32-byte blocks, at least one: 120 bytes take 128 and 0 take 32. The
    // limit above keeps the + 31 from wrapping.
    const u32 storage = std::max((byteSize + 31) & ~31u, 32u);
    data = static_cast<u8*>(MemoryAllocation::TryAlloc(storage, 32));
    if (data == nullptr) {
        std::fprintf(stderr, "VertexBuffer: no room for %llu bytes of vertices\n", (unsigned long long)bytes);
        byteSize = 0;
        return;
    }
    std::memset(data, 0, storage);
}

VertexBufferImpl::VertexBufferImpl(const VertexDescription& description, unsigned vertexCount,
                                   const std::vector<u8*>& arrays)
    : declaration(new VertexDeclaration(description)) {
    // Never locked (no storage of its own): the size only describes the arrays.
    byteSize = u32(std::min<u64>(u64(vertexCount) * description.GetVertexSize(), 0xFFFFFFFFu));
    // Streams stay in attribute order, since Bind looks them up by attribute index. A missing
    // array still gets an entry, with a null pointer, to keep the later ones in place.
    for (unsigned i = 0; i < description.GetAttributeCount(); ++i) {
        streams.push_back({i < arrays.size() ? arrays[i] : nullptr, description.GetAttribute(i).GetSize()});
    }
}

VertexBufferImpl::~VertexBufferImpl() {
    CriticalSection& lock = RenderDevice::Instance()->GetCriticalSection();
    lock.Lock();
    BroadwayHollywoodSync::WaitForLabel(label);
    // A later storage could be allocated at this address; a stale pointer would make its first
    // Bind skip the arrays.
    if (activeBuffer == this) activeBuffer = nullptr;
    delete declaration;
    delete[] data;
    lock.Unlock();
}

bool VertexBufferImpl::Lock(unsigned byteOffset, unsigned byteSize_, VertexBufferLock mode) {
    // Size 0 means the whole storage, so it only fits at offset 0: in 240 bytes, offset 24 with
    // size 0 asks for 264 and is refused.
    const u32 size = byteSize_ == 0 ? byteSize : byteSize_;
    if (data == nullptr || u64(byteOffset) + size > byteSize) {
        lockedData = nullptr;
        lockedSize = 0;
        lockMode = VERTEX_BUFFER_LOCK_READ;
        return false;
    }
    lockMode = mode;
    lockedData = data + byteOffset;
    lockedSize = size;
    // A queued draw may still be reading the old vertices, so the caller must not write before
    // this returns. Read locks don't disturb it and skip the wait.
    if (mode != VERTEX_BUFFER_LOCK_READ) BroadwayHollywoodSync::WaitForLabel(label);
    return true;
}

void VertexBufferImpl::Unlock() {
    if (lockMode != VERTEX_BUFFER_LOCK_READ && lockedData != nullptr) {
        CriticalSection& lock = RenderDevice::Instance()->GetCriticalSection();
        lock.Lock();
        // The written bytes must reach main memory before the vertex cache is dropped, or the
        // graphics processor could fetch old data again.
        DCFlushRange(lockedData, lockedSize);
        GXInvalidateVtxCache();
        lock.Unlock();
    }
    lockedData = nullptr;
    lockedSize = 0;
    lockMode = VERTEX_BUFFER_LOCK_READ;
}

void VertexBufferImpl::Bind(const VertexDescription& description, GXAttrType inputType) const {
    // This comes before the early return because the input type can change while the storage stays
    // the same.
    declaration->Bind(inputType);
    if (activeBuffer == this) return;
    activeBuffer = this;
    for (unsigned i = 0; i < declaration->GetAttributeCount(); ++i) {
        const VertexDeclaration::Attribute& a = declaration->GetAttribute(i);
        if (!a.bindsArray) continue;
        if (data != nullptr) {
            // Interleaved attributes share the full vertex size as stride and differ in their
            // start offset; separate arrays below use their own element size.
            GXSetArray(GXAttr(a.array), data + a.offset, u8(description.GetVertexSize()));
        } else if (i < streams.size()) {
            GXSetArray(GXAttr(a.array), streams[i].data, u8(streams[i].stride));
        }
    }
}

// Call this after the draw is queued: a label marked earlier would let a writer in while that draw
// still reads.
void VertexBufferImpl::Unbind() const { BroadwayHollywoodSync::MarkLabel(label); }
