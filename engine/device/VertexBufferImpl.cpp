#include "engine/device/VertexBufferImpl.h"

#include <cstring>

#include "base/memory/MemoryAlignment.h"
#include "base/memory/MemoryHint.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/VertexDeclaration.h"
#include "platform/gx/GX.h"
#include "platform/os/OSCache.h"

VertexBufferImpl::VertexBufferImpl(const VertexDescription& description, unsigned vertexCount)
    : declaration(new VertexDeclaration(description)) {
    byteSize = u32(u64(vertexCount) * description.GetVertexSize());
    MemoryHint hint(1, 0);
    data = new (MemoryAlignment{32}) u8[(byteSize + 31) & ~31u];
    std::memset(data, 0, (byteSize + 31) & ~31u);
}

VertexBufferImpl::VertexBufferImpl(const VertexDescription& description, unsigned vertexCount,
                                   const std::vector<u8*>& arrays)
    : declaration(new VertexDeclaration(description)) {
    byteSize = u32(u64(vertexCount) * description.GetVertexSize());
    for (unsigned i = 0; i < description.GetAttributeCount(); ++i) {
        streams.push_back({i < arrays.size() ? arrays[i] : nullptr, description.GetAttribute(i).GetSize()});
    }
}

VertexBufferImpl::~VertexBufferImpl() {
    CriticalSection& lock = RenderDevice::Instance()->GetCriticalSection();
    lock.Lock();
    BroadwayHollywoodSync::WaitForLabel(label);
    if (activeBuffer == this) activeBuffer = nullptr;
    delete declaration;
    delete[] data;
    lock.Unlock();
}

bool VertexBufferImpl::Lock(unsigned byteOffset, unsigned byteSize_, VertexBufferLock mode) {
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
    if (mode != VERTEX_BUFFER_LOCK_READ) BroadwayHollywoodSync::WaitForLabel(label);
    return true;
}

void VertexBufferImpl::Unlock() {
    if (lockMode != VERTEX_BUFFER_LOCK_READ && lockedData != nullptr) {
        CriticalSection& lock = RenderDevice::Instance()->GetCriticalSection();
        lock.Lock();
        DCFlushRange(lockedData, lockedSize);
        GXInvalidateVtxCache();
        lock.Unlock();
    }
    lockedData = nullptr;
    lockedSize = 0;
    lockMode = VERTEX_BUFFER_LOCK_READ;
}

void VertexBufferImpl::Bind(const VertexDescription& description, GXAttrType inputType) const {
    declaration->Bind(inputType);
    if (activeBuffer == this) return;
    activeBuffer = this;
    // Normal and normal-binormal-tangent share the processor's one normal
    // slot and array: an NBT element is normal, binormal and tangent in a
    // row, so the array starts at the normal (at the first NBT attribute when
    // there is no normal). Any other slot takes its first attribute, the one
    // a filled buffer holds the data in.
    const unsigned count = declaration->GetAttributeCount();
    unsigned normal = count;
    bool nbt = false;
    for (unsigned i = 0; i < count; ++i) {
        const VertexDeclaration::Attribute& a = declaration->GetAttribute(i);
        if (!a.drawn) continue;
        if (a.attribute == GX_VA_NRM && (normal == count || declaration->GetAttribute(normal).attribute != GX_VA_NRM)) {
            normal = i;
        } else if (a.attribute == GX_VA_NBT) {
            nbt = true;
            if (normal == count) normal = i;
        }
    }
    u64 set = 0;
    for (unsigned i = 0; i < count; ++i) {
        const VertexDeclaration::Attribute& a = declaration->GetAttribute(i);
        if (!a.drawn) continue;
        u32 attribute = a.attribute;
        if (VertexDeclaration::GetSlot(attribute) == GX_VA_NRM) {
            if (i != normal) continue;
            attribute = nbt ? GX_VA_NBT : GX_VA_NRM;
        }
        const u32 slot = VertexDeclaration::GetSlot(attribute);
        if (slot < 64) {
            if (set >> slot & 1) continue;
            set |= u64(1) << slot;
        }
        if (data != nullptr) {
            GXSetArray(GXAttr(attribute), data + a.offset, u8(description.GetVertexSize()));
        } else if (i < streams.size()) {
            GXSetArray(GXAttr(attribute), streams[i].data, u8(streams[i].stride));
        }
    }
}

void VertexBufferImpl::Unbind() const { BroadwayHollywoodSync::MarkLabel(label); }
