/*
 * Manages a texture's storage together with the GX texture object that describes it. Storage is
 * allocated here, adopted from TryCreate, or borrowed from a render target or back buffer, and
 * ownsStorage tells the destructor which of these applies. Owned storage passes through
 * InitStorage, borrowed storage comes with a copied texture object, and both end in
 * SetDefaultValues. The processor reaches the texels between Lock and Unlock, while filter and
 * address changes are written straight into the texture object.
 */
#include "engine/textures/TextureImpl.h"

#include "engine/textures/TextureUtil.h"
#include <cstring>

#include "engine/textures/TextureBytesTotal.h"

#include "base/memory/MemoryAlignment.h"
#include "base/memory/MemoryAllocation.h"
#include "base/memory/MemoryHint.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/RenderTarget.h"
#include "engine/device/RenderTargetImpl.h"
#include "engine/shaders/TextureUnit.h"
#include "platform/gx/GX.h"
#include "platform/os/OSCache.h"

namespace {

// Bytes in one row of texels, with the width rounded up to whole tiles. At width 10, I4 gives 2 *
// 4 = 8, RGB565 3 * 8 = 24 and RGBA8 3 * 16 = 48. Formats not listed give 0.
u32 PitchOf(TextureFormat format, u32 width) {
    switch (format) {
    case TEXTURE_FORMAT_I4: case TEXTURE_FORMAT_CMPR: return ((width + 7) / 8) * 4;
    case TEXTURE_FORMAT_I8: case TEXTURE_FORMAT_IA4: return (width + 7) & ~7u;
    case TEXTURE_FORMAT_IA8: case TEXTURE_FORMAT_RGB565: case TEXTURE_FORMAT_RGB5A3: return ((width + 3) / 4) * 8;
    case TEXTURE_FORMAT_RGBA8: return ((width + 3) / 4) * 16;
    default: return 0;
    }
}


u32 LevelStart(u32 width, u32 height, TextureFormat format, u32 level) {
    // The size of the first `level` levels together is the offset of the next one: a 64 x 64 I8
    // texture has 4096 bytes in level 0, so level 1 starts at 4096.
    return level == 0 ? 0 : GXGetTexBufferSize(u16(width), u16(height), format, GX_TRUE, u8(level));
}

}  // namespace

TextureImpl::TextureImpl(unsigned width_, unsigned height_, TextureFormat format_, unsigned levels, unsigned flags_)
    : width(width_), height(height_), levelCount(levels == 0 ? 1 : levels), format(format_),
      flags(TextureUtil::TextureFlags(flags_)) {
    storageBytes = StorageBytesFor(width, height, format, levelCount);
    {
        // Scoped to the allocation, so the hint is gone before InitStorage runs.
        MemoryHint hint(1, 0);
        // A size of 0 still gets a 32-byte block, while storageBytes stays 0.
        storage = new (MemoryAlignment{32}) u8[storageBytes ? storageBytes : 32];
    }
    InitStorage();
}

TextureImpl::TextureImpl(unsigned width_, unsigned height_, TextureFormat format_, unsigned levels, unsigned flags_,
                         u8* storage_)
    : storage(storage_), width(width_), height(height_), levelCount(levels == 0 ? 1 : levels), format(format_),
      flags(TextureUtil::TextureFlags(flags_)) {
    storageBytes = StorageBytesFor(width, height, format, levelCount);
    // ownsStorage keeps its default of true, so the adopted block is freed by the destructor.
    InitStorage();
}

TextureImpl* TextureImpl::TryCreate(unsigned width, unsigned height, TextureFormat format, unsigned levels,
                                    unsigned flags, unsigned heap, TextureBytesTotal* total) {
    const u32 bytes = StorageBytesFor(width, height, format, levels);
    // The share is taken before the allocation, so threads creating textures at once cannot pass
    // the limit together. Each failure after this point must give it back.
    if (total != nullptr && !total->Take(bytes)) return nullptr;
    void* storage = nullptr;
    {
        MemoryHint hint(heap, heap);
        storage = MemoryAllocation::TryAlloc(bytes ? bytes : 32, 32);
    }
    if (storage == nullptr) {
        if (total != nullptr) total->Give(bytes);
        return nullptr;
    }
    TextureImpl* impl = new TextureImpl(width, height, format, levels, flags, static_cast<u8*>(storage));
    // From here the destructor returns the share. It gives storageBytes, which equals the bytes
    // taken because both come from StorageBytesFor with the same arguments.
    impl->countedIn = total;
    return impl;
}

u32 TextureImpl::StorageBytesFor(unsigned width, unsigned height, TextureFormat format, unsigned levels) {
    // Must treat 0 levels as 1, as the constructors do, or the size counted and the size used
    // would differ.
    const unsigned count = levels == 0 ? 1 : levels;
    return GXGetTexBufferSize(u16(width), u16(height), format, GXBool(count != 1), u8(count));
}

void TextureImpl::InitStorage() {
    pitch = PitchOf(format, width);
    const bool mipmap = levelCount != 1;
    std::memset(storage, 0, storageBytes);  // never hand out stale memory
    CriticalSection& lock = RenderDevice::Instance()->GetCriticalSection();
    lock.Lock();
    // The hardware can repeat only power-of-two sizes, so a 640 x 480 texture clamps in both
    // directions.
    const GXTexWrapMode wrap = TextureUtil::IsPowerOfTwo(width) && TextureUtil::IsPowerOfTwo(height) ? GX_REPEAT : GX_CLAMP;
    GXInitTexObj(&texObj, storage, u16(width), u16(height), GXTexFmt(format), wrap, wrap, GXBool(mipmap));
    if (mipmap) {
        // The highest level of detail is the last level's index: 4 levels give 3.0. The near
        // filters are replaced when SetDefaultValues applies its own.
        GXInitTexObjLOD(&texObj, GX_NEAR, GX_NEAR, 0.0f, f32(levelCount) - 1.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
    }
    lock.Unlock();
    // Must follow GXInitTexObj, since it edits the texture object set up there.
    SetDefaultValues();
}

TextureImpl::TextureImpl(const RenderTarget* target, bool depth)
    : width(target->GetWidth()), height(target->GetHeight()), ownsStorage(false) {
    const RenderTargetImpl* impl = target->GetImpl();
    // A depth request on a target without a depth buffer falls back to colour, and every choice
    // below follows this one flag.
    const bool useDepth = depth && impl->GetDepthBuffer() != nullptr;
    storage = useDepth ? impl->GetDepthBuffer() : impl->GetColorBuffer();
    // A copy, so sampler changes made here do not reach the target's own texture object.
    texObj = useDepth ? *impl->GetDepthTexObj() : *impl->GetColorTexObj();
    pitch = useDepth ? impl->GetDepthRowBytes() : impl->GetRowBytes();
    // The depth copy is sized as I8, one byte a texel in whole tiles.
    storageBytes = useDepth ? GXGetTexBufferSize(u16(width), u16(height), GX_TF_I8, GX_FALSE, 0) : impl->GetColorBytes();
    SetDefaultValues();
}

TextureImpl::TextureImpl(const BackBuffer* backBuffer)
    : width(backBuffer->GetWidth()), height(backBuffer->GetHeight()), ownsStorage(false) {
    // Borrowed like a target's buffer: ownsStorage is false, so the back buffer must outlive this
    // texture.
    storage = const_cast<u8*>(backBuffer->GetCopyBuffer());
    texObj = *backBuffer->GetTexObj();
    pitch = backBuffer->GetRowBytes();
    storageBytes = backBuffer->GetCopyBufferBytes();
    SetDefaultValues();
}

TextureImpl::~TextureImpl() {
    if (ownsStorage) delete[] storage;
    // Null unless TryCreate was given a total, so other textures give nothing back.
    if (countedIn != nullptr) countedIn->Give(storageBytes);
}

void TextureImpl::Lock(const IRect&, TextureLock mode, unsigned level) {
    const u32 start = LevelStart(width, height, format, level);
    // A start past the end is held to the end of the storage, with a locked size of 0.
    lockedData = storage + (start < storageBytes ? start : storageBytes);
    lockedSize = start < storageBytes ? storageBytes - start : 0;
    lockedMode = mode;
    // Each level halves the pitch: 64 bytes at level 0 become 16 at level 2.
    lockedPitch = pitch >> level;
}

void TextureImpl::LockAllLevels(TextureLock mode) {
    lockedData = storage;
    lockedSize = storageBytes;
    lockedPitch = pitch;
    lockedMode = mode;
}

void TextureImpl::Unlock(unsigned) {
    // Written texels may still sit in the data cache, where the graphics processor does not see
    // them, so they are flushed to memory. A reading lock has nothing to flush.
    if (lockedMode == TEXTURE_LOCK_WRITE && lockedData != nullptr) DCFlushRange(lockedData, lockedSize);
    // Makes a second Unlock do nothing.
    lockedData = nullptr;
}

void TextureImpl::Unbind(unsigned stage) const { TextureUnit::Unbind(stage, &texObj); }

void TextureImpl::SetAddressMode(TextureAddressDimension dimension, TextureAddressMode mode) {
    if (dimension == TEXTURE_ADDRESS_S) {
        // GX sets both wrap modes in one call, so the other direction is read back and passed
        // unchanged.
        GXInitTexObjWrapMode(&texObj, GXTexWrapMode(mode), GXGetTexObjWrapT(&texObj));
    } else if (dimension == TEXTURE_ADDRESS_T) {
        GXInitTexObjWrapMode(&texObj, GXGetTexObjWrapS(&texObj), GXTexWrapMode(mode));
    }
}

TextureAddressMode TextureImpl::GetAddressMode(TextureAddressDimension dimension) const {
    if (dimension == TEXTURE_ADDRESS_S) return TextureAddressMode(GXGetTexObjWrapS(&texObj));
    if (dimension == TEXTURE_ADDRESS_T) return TextureAddressMode(GXGetTexObjWrapT(&texObj));
    return TEXTURE_ADDRESS_REPEAT;
}

void TextureImpl::SetDefaultValues() {
    magFilter = TEXTURE_FILTER_LINEAR;
    minFilter = TEXTURE_FILTER_LINEAR;
    // With a single level there is nothing to blend between, so mip selection is off.
    mipFilter = levelCount > 1 ? TEXTURE_FILTER_LINEAR : TEXTURE_FILTER_NONE;
    anisotropy = TEXTURE_ANISOTROPY_1X;
    ApplyFilter();
    GXInitTexObjEdgeLOD(&texObj, GX_FALSE);
    GXInitTexObjMaxAniso(&texObj, GX_ANISO_1);
}

void TextureImpl::SetFilterType(TextureFilter which, TextureFilterType type) {
    if (which == TEXTURE_FILTER_MAG) {
        magFilter = type;
    } else if (which == TEXTURE_FILTER_MIN) {
        minFilter = type;
    } else if (which == TEXTURE_FILTER_MIP) {
        mipFilter = type;
    }
    // The GX minification filter combines minFilter and mipFilter, so a change to either means
    // deriving it again from both.
    ApplyFilter();
}

void TextureImpl::SetAnisotropicFilterType(TextureAnisotropicFilterType anisotropy_) {
    // Leaves minFilter alone; anisotropic minification is chosen separately through SetFilterType.
    anisotropy = anisotropy_;
    GXInitTexObjEdgeLOD(&texObj, GXBool(anisotropy != TEXTURE_ANISOTROPY_1X));
    GXInitTexObjMaxAniso(&texObj, GXAnisotropy(anisotropy));
}

// Minification by filter (row) and mip selection (column: point, linear, none).
void TextureImpl::ApplyFilter() {
    // Columns follow the values of TextureFilterType (point 0, linear 1, none 2), so the enum and
    // this table must change together.
    static const GXTexFilter kMin[2][3] = {{GX_NEAR_MIP_NEAR, GX_NEAR_MIP_LIN, GX_NEAR},
                                           {GX_LIN_MIP_NEAR, GX_LIN_MIP_LIN, GX_LINEAR}};
    // Kept for anisotropic minification, which blends between levels whatever mipFilter says.
    GXTexFilter min = GX_LIN_MIP_LIN;
    if (minFilter != TEXTURE_FILTER_ANISOTROPIC) {
        // A mipFilter above 2 would index past the row and is read as none. Linear minification
        // with no mip selection gives GX_LINEAR.
        min = kMin[minFilter == TEXTURE_FILTER_POINT ? 0 : 1][mipFilter <= 2 ? u32(mipFilter) : 2u];
    }
    GXInitTexObjFilter(&texObj, min, magFilter == TEXTURE_FILTER_POINT ? GX_NEAR : GX_LINEAR);
}
