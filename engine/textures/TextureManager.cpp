/*
 * Keeps one shared texture per normalised path and a separate list of textures made to order.
 * LoadTexture looks the name up in the map, and on a miss Fill reads the engine texture file, or
 * failing that a picture, into a fresh handle that InsertTextureInfo then publishes. Neither the
 * map nor the list counts a reference, so a dying texture must take out its own record through
 * RemoveTexture. One lock guards both, but LoadTexture does not take it while reading a file, so
 * two threads may load the same path and meet in InsertTextureInfo. Init must run before the first
 * load, because a miss hands out missingTexture.
 */
#include "engine/textures/TextureManager.h"

#include "engine/textures/TextureUtil.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "base/files/File.h"
#include "base/files/FileSystem.h"
#include "base/files/PathUtil.h"
#include "base/files/StdFile.h"
#include "base/image/Image.h"
#include "base/image/ImageReaderManager.h"
#include "base/image/ImageUtil.h"
#include "base/memory/MemoryAllocation.h"
#include "base/memory/MemoryHint.h"
#include "base/memory/ScratchArena.h"
#include "base/serialization/ResourceManager.h"
#include "engine/frame/HalcyrumResources.h"
#include "engine/textures/TextureBytesTotal.h"
#include "platform/gx/GX.h"

// Without a manager (none made yet, or already destroyed at program exit)
// there is nothing to unlist.
void TextureManagerRemoveTexture(const TextureBase<TextureImpl>* texture) {
    if (TextureManager* manager = TextureManager::instance.load()) manager->RemoveTexture(texture);
}

namespace {

constexpr u32 kMaxSide = 1024;  // the graphics processor's largest texture

// File numbers are stored high byte first: the bytes 00 00 04 00 give 1024.
u32 ReadBig32(const u8* p) { return (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | p[3]; }

struct FileBufferFree {
    void operator()(u8* p) const { MemoryAllocation::Free(p, true); }
};


// Formats the engine texture file may hold: those the texture units can sample.
bool ReadableFormat(u32 format) { return format <= TEXTURE_FORMAT_RGBA8 || format == TEXTURE_FORMAT_CMPR; }

// Builds the levels from the image, halving with a box filter.
void FillMipLevels(TextureBase<TextureImpl>* texture, Image* image, unsigned levels) {
    // Takes the image over: each picture is deleted once its half exists, and the half left after
    // the last level is deleted below the loop.
    Image* current = image;
    for (unsigned level = 0; level < levels; ++level) {
        texture->FromImage(current, level);
        Image* half = new Image(current->width / 2, current->height / 2, current->bitsPerPixel);
        if (half->pixels != nullptr) ImageUtil::CreateBoxFilteredMipMap(current, half);
        delete current;
        current = half;
    }
    delete current;
}

constexpr unsigned kTextureHeap = 1;  // "MEM2"
constexpr unsigned kTextureFallbackHeap = 0;

// The storage of every live texture loaded from a file.
TextureBytesTotal g_fileTextureBytes{TextureManager::kMaxFileTextureBytes, TextureManager::kMaxFileTextures};

}  // namespace

u64 TextureManager::GetFileTextureBytes() { return g_fileTextureBytes.GetLiveBytes(); }
u32 TextureManager::GetFileTextureCount() { return g_fileTextureBytes.GetLiveCount(); }

unsigned TextureManager::HeapWithRoomFor(u64 bytes) {
    if (ScratchArena::HeapHasRoom(kTextureHeap, bytes)) return kTextureHeap;
    if (ScratchArena::HeapHasRoom(kTextureFallbackHeap, bytes)) return kTextureFallbackHeap;
    return kNoHeap;
}

// Picks the heap first, then lets TryCreate count the storage in g_fileTextureBytes; a refusal by
// either ends in null. The checks after it only choose which message to print.
TextureImpl* TextureManager::TryCreateImpl(const String& name, Info& info, unsigned width, unsigned height,
                                           TextureFormat format, unsigned levels, unsigned flags) {
    const u64 bytes = TextureImpl::StorageBytesFor(width, height, format, levels);
    const unsigned heap = HeapWithRoomFor(bytes);
    TextureImpl* impl = heap == kNoHeap ? nullptr
                                        : info.texture->TryCreate(width, height, format, levels, flags, heap,
                                                                  &g_fileTextureBytes);
    if (impl != nullptr) return impl;
    // The inner min keeps the unsigned subtraction from wrapping. With 15 MiB live of the 16 MiB
    // limit, 1 MiB is left, so a texture of 2 MiB gets the first message.
    if (GetFileTextureCount() >= kMaxFileTextures ||
        bytes > kMaxFileTextureBytes - std::min(GetFileTextureBytes(), kMaxFileTextureBytes)) {
        std::fprintf(stderr, "TextureManager: \"%s\" refused: the %u file textures hold %llu of %llu bytes\n",
                     name.c_str(), GetFileTextureCount(), (unsigned long long)GetFileTextureBytes(),
                     (unsigned long long)kMaxFileTextureBytes);
    } else {
        std::fprintf(stderr, "TextureManager: \"%s\" refused: no heap can spare %llu bytes beside its reserve\n",
                     name.c_str(), (unsigned long long)bytes);
    }
    return nullptr;
}

TextureManager::~TextureManager() { delete[] createdTextures; }

// Capacity runs 64, 128, 256 and so on. The old array is given up only after the new one is
// filled, so a failed allocation leaves the list as it was.
bool TextureManager::ListCreated(TextureBase<TextureImpl>* texture) {
    if (createdCount == createdCapacity) {
        const size_t capacity = createdCapacity == 0 ? 64 : createdCapacity * 2;
        TextureBase<TextureImpl>** grown = new (std::nothrow) TextureBase<TextureImpl>*[capacity];
        if (grown == nullptr) return false;
        if (createdCount > 0) std::memcpy(grown, createdTextures, createdCount * sizeof(*grown));
        delete[] createdTextures;
        createdTextures = grown;
        createdCapacity = capacity;
    }
    texture->createdSlot = createdCount;
    createdTextures[createdCount++] = texture;
    return true;
}

// Constant time, at the price of order: with A, B, C listed, taking out slot 0 moves C there and
// sets its createdSlot to 0. The slot must be below createdCount.
void TextureManager::UnlistCreated(size_t slot) {
    createdTextures[slot]->createdSlot = TextureBase<TextureImpl>::kNotCreated;
    TextureBase<TextureImpl>* last = createdTextures[--createdCount];
    // For the last record nothing moves; running this block for it would overwrite the kNotCreated
    // mark just set.
    if (slot != createdCount) {
        createdTextures[slot] = last;
        last->createdSlot = slot;
    }
}

void TextureManager::Init() {
    ResourceManager* resources = ResourceManager::Instance();
    const u8* bytes = resources->GetData(HalcyrumResources::kMissingTextureName);
    if (bytes == nullptr ||
        resources->GetLength(HalcyrumResources::kMissingTextureName) < u32(HalcyrumResources::kMissingTextureBytes)) {
        bytes = HalcyrumResources::MissingTexture();  // the same picture, before it is registered
    }
    Image image(32, 32, 24);
    // The source rows are packed, 96 bytes each, while the image's rows are pitch bytes apart, so
    // they are copied one at a time.
    for (int y = 0; y < 32; ++y) std::memcpy(image.pixels + y * image.pitch, bytes + y * 32 * 3, 32 * 3);
    missingTexture = new TextureBase<TextureImpl>(32, 32, TEXTURE_FORMAT_RGBA8, 1, 1);
    missingTexture->FromImage(&image, 0);
}

void TextureManager::Exit() {
    FreeAll();
    if (missingTexture != nullptr) Free(missingTexture);
    missingTexture = nullptr;
}

// The result is the cache key, so spellings that differ only in case or slash direction, such as
// UI\Icon.png and ui/icon.PNG, share one texture.
String TextureManager::NormalizeFilename(const String& path) const {
    String name = PathUtil::ConvertDelimiters(FileSystem::Instance()->DecodePath(path), '/');
    name.ToLower();
    return name;
}

bool TextureManager::FileExists(const String& path) const {
    FileSystem* fs = FileSystem::Instance();
    if (platformPathCallback != nullptr && !platformPathCallback->IsEmpty() &&
        fs->FileExists((*platformPathCallback)(path).c_str())) {
        return true;
    }
    return fs->FileExists(path.c_str());
}

// Only the pointer is stored, so the delegate must stay alive until it is replaced or the manager
// stops loading.
void TextureManager::SetPlatformPathCallback(PlatformPathCallback* callback) { platformPathCallback = callback; }

TextureBase<TextureImpl>* TextureManager::LoadTexture(const String& path, MipMapFlag flag) {
    const String name = NormalizeFilename(path);
    Info info = GetTextureInfo(name, true);
    // The lookup already took the caller's reference, so a cached texture is returned as it is.
    // The flag passed in plays no part then.
    if (info.texture != nullptr && info.texture->GetImpl() != nullptr) return info.texture;
    // A record without storage is filled again, and its own mipMapFlag is kept rather than the one
    // passed in. InsertTextureInfo later puts the new storage into the cached handle.
    if (info.texture != nullptr) {
        info.texture->RemoveReference();  // the lookup's reference; a fresh handle is filled below
        info.texture = new TextureBase<TextureImpl>();
    } else {
        if (!FileExists(name)) {
            lock.Lock();
            missingTexture->AddReference();
            lock.Unlock();
            return missingTexture;
        }
        info = Info{flag, new TextureBase<TextureImpl>()};
    }
    Fill(name, info);
    // A file that exists but gives no picture: the missing texture, nothing cached.
    if (info.texture->GetImpl() == nullptr) {
        info.texture->RemoveReference();
        lock.Lock();
        missingTexture->AddReference();
        lock.Unlock();
        return missingTexture;
    }
    InsertTextureInfo(name, info);
    return info.texture;
}

void TextureManager::Fill(const String& name, Info& info) {
    if (LoadTextureQ5(name, info)) return;
    Image* image = ImageReaderManager::Instance()->ReadImage(name.c_str());
    if (image == nullptr) return;
    unsigned levels = 1;
    if ((info.mipMapFlag == MIPMAP_BUILD || info.mipMapFlag == MIPMAP_BUILD_2) && TextureUtil::IsPowerOfTwo(u32(image->width)) &&
        TextureUtil::IsPowerOfTwo(u32(image->height))) {
        levels = TextureUtil::GetMipLevelCount(u32(image->width), u32(image->height));
    }
    if (image->width <= 0 || image->height <= 0 || u32(image->width) > kMaxSide || u32(image->height) > kMaxSide) {
        delete image;
        return;
    }
    // Pictures become RGBA8 whatever their depth, the only format ImageToTexture writes.
    if (TryCreateImpl(name, info, u32(image->width), u32(image->height), TEXTURE_FORMAT_RGBA8, levels, 1) == nullptr) {
        delete image;  // refused: no heap can spare the texture
        return;
    }
    FillMipLevels(info.texture, image, levels);
}

bool TextureManager::LoadTextureQ5(const String& name, Info& info) {
    if (platformPathCallback == nullptr || platformPathCallback->IsEmpty()) return false;
    const String path = (*platformPathCallback)(name);
    if (!FileSystem::Instance()->FileExists(path.c_str())) return false;
    StdFile file;
    if (!file.Open(path.c_str(), File::FILE_ACCESS_READ | File::FILE_ACCESS_BINARY)) return false;
    const u32 n = file.Length();
    if (n < kQ5HeaderBytes) {
        file.Close();
        return false;
    }
    // Above this length, rounding up to 32 in the allocation below would wrap round to a small
    // number. A length of 100 rounds to 128.
    if (n > 0xFFFFFFFFu - 31u) {
        file.Close();
        return false;
    }
    // The second bank, from its top, 32-byte aligned and a multiple of 32
    // bytes long, as the disc transfers it; freed on every way out. The
    // length is the file's claim (a packed member's unpacked size): one the
    // heaps cannot hold refuses the file, the texture stays the missing one.
    u8* bytes = nullptr;
    {
        MemoryHint bank(1, 0);
        MemoryHint fromTop(AllocationLastFit);
        bytes = static_cast<u8*>(MemoryAllocation::TryAlloc((n + 31u) & ~31u, 32));
    }
    if (bytes == nullptr) {
        file.Close();
        return false;
    }
    const std::unique_ptr<u8, FileBufferFree> buffer(bytes);
    const u32 got = file.Read(bytes, n);
    file.Close();
    if (got != n) return false;

    const u8* header = bytes;
    // Fixed places in the header: format at 20, width at 24, height at 28, level count at 32,
    // flags at 36; the level sizes start at 64.
    const u32 format = ReadBig32(header + 20), width = ReadBig32(header + 24), height = ReadBig32(header + 28);
    const u32 levels = ReadBig32(header + 32), flags = ReadBig32(header + 36);
    if (!ReadableFormat(format) || width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return false;
    // Counts the halvings until both sides reach 0: for 64 x 32, 64 >> 6 is 1 and 64 >> 7 is 0, so
    // at most 7 levels are accepted.
    u32 maxLevels = 1;
    while ((width >> maxLevels) > 0 || (height >> maxLevels) > 0) ++maxLevels;
    if (levels == 0 || levels > maxLevels) return false;
    if (u64(kQ5HeaderBytes) + u64(levels) * 4 > n) return false;
    std::vector<u32> sizes(levels);
    u64 total = 0;
    for (u32 i = 0; i < levels; ++i) {
        sizes[i] = ReadBig32(header + kQ5HeaderBytes + i * 4);
        // Each stored size must equal what the graphics library computes for that level, with
        // sides held at 1 or more. That ties the file's claims to its format and sides before any
        // storage is made.
        const u32 expected = GXGetTexBufferSize(u16(std::max(width >> i, 1u)), u16(std::max(height >> i, 1u)), format,
                                                GX_FALSE, 0);
        if (sizes[i] != expected) return false;
        total += sizes[i];
    }
    const u64 dataStart = kQ5HeaderBytes + u64(levels) * 4;
    if (dataStart + total > n) return false;

    TextureImpl* impl = TryCreateImpl(name, info, width, height, TextureFormat(format), levels, flags);
    if (impl == nullptr) return false;  // no heap can spare the texture
    if (total > impl->GetStorageBytes()) return false;
    const u8* data = bytes + dataStart;
    info.texture->lockMode = TEXTURE_LOCK_WRITE;
    // Bit 0x100 set with 0x80 clear means one block: 0x101 passes, while 0x181 does not and is
    // copied level by level.
    if ((flags & 0x180) == 0x100) {
        impl->LockAllLevels(TEXTURE_LOCK_WRITE);
        std::memcpy(impl->GetLockedData(), data, total);
        impl->Unlock(0);
    } else {
        for (u32 i = 0; i < levels; ++i) {
            impl->Lock(IRect(), TEXTURE_LOCK_WRITE, i);
            // The data pointer moves on even when a level is skipped for want of room, so the next
            // one is still read from its own place.
            if (sizes[i] <= impl->GetLockedSize()) std::memcpy(impl->GetLockedData(), data, sizes[i]);
            impl->Unlock(i);
            data += sizes[i];
        }
    }
    return true;
}

TextureBase<TextureImpl>* TextureManager::CreateTexture(unsigned width, unsigned height, TextureFormat format,
                                                        unsigned levels, unsigned flags) {
    TextureBase<TextureImpl>* texture = new TextureBase<TextureImpl>();
    texture->Create(width, height, format, levels, flags);
    lock.Lock();
    const bool listed = ListCreated(texture);
    lock.Unlock();
    if (!listed) MemoryAllocation::OutOfMemory(sizeof(texture), MemoryHint::GetCurrentHeap());
    return texture;
}

TextureBase<TextureImpl>* TextureManager::TryCreateTexture(unsigned width, unsigned height, TextureFormat format,
                                                           unsigned levels, unsigned heap) {
    TextureBase<TextureImpl>* texture = new TextureBase<TextureImpl>();
    if (texture->TryCreate(width, height, format, levels, 1, heap) == nullptr) {
        texture->RemoveReference();
        return nullptr;
    }
    lock.Lock();
    const bool listed = ListCreated(texture);
    lock.Unlock();
    if (!listed) {
        texture->RemoveReference();  // the list cannot grow: refused as the storage would be
        return nullptr;
    }
    return texture;
}

// Drops every reference, including those of other holders, so the object dies now. The last drop
// stands outside the loop because the count must not be read once the object is gone.
void TextureManager::Free(const ReferenceCounted* object) {
    if (object == nullptr) return;
    while (object->GetReferenceCount() > 1) object->RemoveReference();
    object->RemoveReference();
}

void TextureManager::RemoveTexture(const TextureBase<TextureImpl>* texture) {
    lock.Lock();
    const size_t slot = texture->createdSlot;
    // A slot is believed only if the list holds this very texture there; a loaded texture fails
    // the test and is sought in the map.
    if (slot < createdCount && createdTextures[slot] == texture) {
        UnlistCreated(slot);
        lock.Unlock();
        return;
    }
    // The search goes by pointer, not by name: InsertTextureInfo may already have given the name
    // to a newer texture, whose record must stay.
    for (auto it = textures.begin(); it != textures.end(); ++it) {
        if (it->second.texture == texture) {
            textures.erase(it);
            lock.Unlock();
            return;
        }
    }
    lock.Unlock();
}

// Free destroys the texture, whose death removes its record through RemoveTexture; that is what
// makes these loops end. RemoveTexture takes the lock again on this same thread, so the lock must
// be re-entrant.
void TextureManager::FreeAll() {
    lock.Lock();
    while (!textures.empty()) {
        TextureBase<TextureImpl>* texture = textures.begin()->second.texture;
        if (texture->GetReferenceCount() > 0) {
            Free(texture);
        } else {
            textures.erase(textures.begin());  // dying on another thread
        }
    }
    while (createdCount > 0) {
        TextureBase<TextureImpl>* texture = createdTextures[createdCount - 1];
        if (texture->GetReferenceCount() > 0) {
            Free(texture);
        } else {
            UnlistCreated(createdCount - 1);  // dying on another thread
        }
    }
    lock.Unlock();
}

// A texture whose count already reached 0 is being destroyed: not found.
TextureManager::Info TextureManager::GetTextureInfo(const String& name, bool addReference) {
    lock.Lock();
    Info result;
    auto it = textures.find(name);
    // Without addReference the pointer is only borrowed. A miss returns a default Info, whose
    // texture is null.
    if (it != textures.end() && (!addReference || it->second.texture->TryAddReference())) result = it->second;
    lock.Unlock();
    return result;
}

// On return info names the texture the caller must use, with one reference for that caller; it may
// differ from the one passed in.
void TextureManager::InsertTextureInfo(const String& name, Info& info) {
    lock.Lock();
    auto it = textures.find(name);
    if (it == textures.end()) {
        textures.emplace(name, info);
        lock.Unlock();
        return;
    }
    TextureBase<TextureImpl>* cached = it->second.texture;
    if (!cached->TryAddReference()) {
        it->second = info;  // the cached one is dying: this one takes its place
        lock.Unlock();
        return;
    }
    // Storage goes into the cached handle, so those already holding it get the picture too.
    if (cached->GetImpl() == nullptr) cached->SwapImpl(*info.texture);
    TextureBase<TextureImpl>* mine = info.texture;
    info = it->second;
    lock.Unlock();
    mine->RemoveReference();  // the later of two loads discards its copy
}

size_t TextureManager::GetLoadedCount() const {
    lock.Lock();
    const size_t n = textures.size();
    lock.Unlock();
    return n;
}

size_t TextureManager::GetCreatedCount() const {
    lock.Lock();
    const size_t n = createdCount;
    lock.Unlock();
    return n;
}

// Compares pointers without following texture, so it can be asked about one already destroyed.
bool TextureManager::IsCreated(const TextureBase<TextureImpl>* texture) const {
    lock.Lock();
    TextureBase<TextureImpl>* const* begin = createdTextures;
    TextureBase<TextureImpl>* const* end = begin + createdCount;
    const bool found = std::find(begin, end, texture) != end;
    lock.Unlock();
    return found;
}
