#pragma once
// The console side of a texture: storage in the graphics processor's tiled
// layout, its texture object and the sampler settings the texture units apply.
//
#include "base/math/IRect.h"
#include "platform/gx/GXEnum.h"
#include "platform/os/OSTypes.h"

enum TextureFormat : u32 {
    TEXTURE_FORMAT_I4 = 0, TEXTURE_FORMAT_I8 = 1, TEXTURE_FORMAT_IA4 = 2, TEXTURE_FORMAT_IA8 = 3,
    TEXTURE_FORMAT_RGB565 = 4, TEXTURE_FORMAT_RGB5A3 = 5, TEXTURE_FORMAT_RGBA8 = 6, TEXTURE_FORMAT_C4 = 8,
    TEXTURE_FORMAT_C8 = 9, TEXTURE_FORMAT_CMPR = 14, TEXTURE_FORMAT_Z24X8 = 22,
};
enum TextureLock : u32 { TEXTURE_LOCK_READ = 0, TEXTURE_LOCK_WRITE = 1 };
// Which filter SetFilterType sets.
enum TextureFilter : u32 { TEXTURE_FILTER_MAG = 0, TEXTURE_FILTER_MIN = 1, TEXTURE_FILTER_MIP = 2 };
// NONE is for mip selection only, ANISOTROPIC for minification only.
enum TextureFilterType : u32 { TEXTURE_FILTER_POINT = 0, TEXTURE_FILTER_LINEAR = 1, TEXTURE_FILTER_NONE = 2,
                               TEXTURE_FILTER_ANISOTROPIC = 3 };
// The graphics processor's maximum-anisotropy codes.
enum TextureAnisotropicFilterType : u32 { TEXTURE_ANISOTROPY_1X = 0, TEXTURE_ANISOTROPY_2X = 1,
                                          TEXTURE_ANISOTROPY_4X = 2 };
enum TextureAddressDimension : u32 { TEXTURE_ADDRESS_S = 0, TEXTURE_ADDRESS_T = 1 };
enum TextureAddressMode : u32 { TEXTURE_ADDRESS_CLAMP = 0, TEXTURE_ADDRESS_REPEAT = 1, TEXTURE_ADDRESS_MIRROR = 2 };

class RenderTarget;
class BackBuffer;
class TextureBytesTotal;

class TextureImpl {
public:
    // Zeroed storage for all levels, 32-byte aligned in the second memory bank.
    TextureImpl(unsigned width, unsigned height, TextureFormat format, unsigned levels, unsigned flags);
    // The same texture with its storage taken from heap type heap alone
    // through a path that can refuse: null (nothing kept) when that heap
    // cannot serve the storage now. For textures whose size comes from data.
    // With a total, the storage is counted in it while the texture lives: null
    // too when the total cannot take it.
    static TextureImpl* TryCreate(unsigned width, unsigned height, TextureFormat format, unsigned levels,
                                  unsigned flags, unsigned heap, TextureBytesTotal* total = nullptr);
    // The bytes the storage of such a texture takes (all levels).
    static u32 StorageBytesFor(unsigned width, unsigned height, TextureFormat format, unsigned levels);
    // Over a render target's colour (or depth) copy, or the back buffer's
    // copy: the storage stays theirs.
    TextureImpl(const RenderTarget* target, bool depth);
    explicit TextureImpl(const BackBuffer* backBuffer);
    // Gives the storage's bytes back to the total it is counted in.
    ~TextureImpl();
    TextureImpl(const TextureImpl&) = delete;
    TextureImpl& operator=(const TextureImpl&) = delete;

    // Locks from the start of level to the end of the storage; rect is not
    // used (the whole level is locked).
    void Lock(const IRect& rect, TextureLock mode, unsigned level);
    void LockAllLevels(TextureLock mode);
    // A writing lock flushes the locked range.
    void Unlock(unsigned level);
    void Unbind(unsigned stage) const;
    void SetAddressMode(TextureAddressDimension dimension, TextureAddressMode mode);
    TextureAddressMode GetAddressMode(TextureAddressDimension dimension) const;
    void SetDefaultValues();
    void SetFilterType(TextureFilter which, TextureFilterType type);
    // Edge LOD on for 2x and 4x.
    void SetAnisotropicFilterType(TextureAnisotropicFilterType anisotropy);

    const GXTexObj* GetTexObj() const { return &texObj; }
    u8* GetStorage() const { return storage; }
    u32 GetStorageBytes() const { return storageBytes; }
    u8* GetLockedData() const { return lockedData; }
    u32 GetLockedSize() const { return lockedSize; }
    u32 GetLockedPitch() const { return lockedPitch; }
    u32 GetWidth() const { return width; }
    u32 GetHeight() const { return height; }
    u32 GetLevelCount() const { return levelCount; }
    TextureFormat GetFormat() const { return format; }
    u32 GetPitch() const { return pitch; }
    // Always 0: TextureUtil::TextureFlags keeps no creation flag.
    u32 GetFlags() const { return flags; }

    TextureFilterType magFilter = TEXTURE_FILTER_LINEAR;
    TextureFilterType minFilter = TEXTURE_FILTER_LINEAR;
    TextureFilterType mipFilter = TEXTURE_FILTER_NONE;
    TextureAnisotropicFilterType anisotropy = TEXTURE_ANISOTROPY_1X;

private:
    // Adopts storage of StorageBytesFor bytes (zeroed here).
    TextureImpl(unsigned width, unsigned height, TextureFormat format, unsigned levels, unsigned flags, u8* storage);
    void InitStorage();
    void ApplyFilter();

    u8* storage = nullptr;
    u32 storageBytes = 0;
    GXTexObj texObj{};
    u8* lockedData = nullptr;
    u32 lockedSize = 0;
    u32 lockedPitch = 0;
    TextureLock lockedMode = TEXTURE_LOCK_READ;
    u32 pitch = 0;
    u32 width = 0;
    u32 height = 0;
    u32 levelCount = 1;
    TextureFormat format = TEXTURE_FORMAT_RGBA8;
    u32 flags = 0;
    bool ownsStorage = true;
    TextureBytesTotal* countedIn = nullptr;  // storageBytes counted there
};
