#pragma once
// Textures loaded once per normalised path and shared, textures created for
// their owners, and the magenta missing texture for paths that do not exist.
// Engine texture files (.q5, laid out as texture storage) are tried before
// the image readers. Any thread may load and release. A file's texture is
// taken only where its heap keeps its reserve, and the textures of all files
// together hold at most kMaxFileTextureBytes, and number at most
// kMaxFileTextures, while they live (a movie or a model may name any number
// of distinct files): one that cannot be had fails its load (the missing
// texture, nothing cached). A texture's death takes its record out in
// constant time for a created texture (it keeps its slot in the list), and
// with a walk of the file textures (at most kMaxFileTextures) for a loaded one.
#include <cstddef>
#include <map>
#include <vector>

#include "base/core/Delegate.h"
#include "base/core/Singleton.h"
#include "base/core/String.h"
#include "base/threads/CriticalSection.h"
#include "engine/textures/TextureBase.h"

class ReferenceCounted;

class TextureManager : public Singleton<TextureManager, 4> {
public:
    enum MipMapFlag : u32 { MIPMAP_NONE = 0, MIPMAP_BUILD = 1, MIPMAP_BUILD_2 = 2 };

    template <class Texture>
    struct TextureInfo {
        MipMapFlag mipMapFlag = MIPMAP_BUILD_2;
        Texture* texture = nullptr;
    };
    using Info = TextureInfo<TextureBase<TextureImpl>>;
    using PlatformPathCallback = Delegate<String, const String&>;

    // The engine texture file's fixed header and level table start.
    static constexpr u32 kQ5HeaderBytes = 64;

    ~TextureManager() override;

    void Init();
    // Frees every texture still alive, then the missing texture.
    void Exit();

    // One reference for the caller; never null (the missing texture for absent files).
    TextureBase<TextureImpl>* LoadTexture(const String& path, MipMapFlag flag);
    TextureBase<TextureImpl>* CreateTexture(unsigned width, unsigned height, TextureFormat format, unsigned levels,
                                            unsigned flags = 1);
    // A texture whose size comes from data: its storage from heap type heap
    // alone, through a path that can refuse; null (nothing made) when that
    // heap cannot serve it now.
    TextureBase<TextureImpl>* TryCreateTexture(unsigned width, unsigned height, TextureFormat format,
                                               unsigned levels, unsigned heap);
    // The heap type a texture of bytes whose size comes from data is taken
    // from: "MEM2" when it keeps its reserve (an eighth of it) beside them,
    // else the default heap on the same terms, else kNoHeap (refused).
    static constexpr unsigned kNoHeap = ~0u;
    static unsigned HeapWithRoomFor(u64 bytes);
    // The storage of all live textures loaded from files together.
    static constexpr u64 kMaxFileTextureBytes = 16u << 20;
    static constexpr u32 kMaxFileTextures = 2048;
    // What the live file textures hold now, and how many they are.
    static u64 GetFileTextureBytes();
    static u32 GetFileTextureCount();
    void SetPlatformPathCallback(PlatformPathCallback* callback);
    bool FileExists(const String& path) const;
    String NormalizeFilename(const String& path) const;
    void Free(const ReferenceCounted* object);
    void RemoveTexture(const TextureBase<TextureImpl>* texture);
    void FreeAll();
    Info GetTextureInfo(const String& name, bool addReference);
    void InsertTextureInfo(const String& name, Info& info);

    // Reads an engine texture file into info.texture. False (nothing written
    // past the storage) for a file whose header, level sizes or data do not
    // agree with its format and sides.
    bool LoadTextureQ5(const String& name, Info& info);

    TextureBase<TextureImpl>* GetMissingTexture() const { return missingTexture; }
    size_t GetLoadedCount() const;
    size_t GetCreatedCount() const;
    // Whether texture is among the listed created textures (a walk of the
    // list, for checks).
    bool IsCreated(const TextureBase<TextureImpl>* texture) const;

private:
    struct Less {
        bool operator()(const String& a, const String& b) const { return a.Compare(b) < 0; }
    };
    void Fill(const String& name, Info& info);
    // info.texture's storage, counted in the file textures' total, where
    // HeapWithRoomFor finds room; null (no storage, one line naming the file)
    // when the total or the heaps cannot spare it.
    static TextureImpl* TryCreateImpl(const String& name, Info& info, unsigned width, unsigned height,
                                      TextureFormat format, unsigned levels, unsigned flags);
    // Lists texture among the created ones, in the last slot; false (nothing
    // listed) when the list must grow and its heap cannot give the room.
    // Called under the lock.
    bool ListCreated(TextureBase<TextureImpl>* texture);
    // Takes the record in slot out: the last record moves into it.
    void UnlistCreated(size_t slot);

    std::map<String, Info, Less> textures;
    // The created textures, in no order: createdTextures[i]->createdSlot == i
    // for every i below createdCount. Grown through nothrow allocation.
    TextureBase<TextureImpl>** createdTextures = nullptr;
    size_t createdCount = 0;
    size_t createdCapacity = 0;
    TextureBase<TextureImpl>* missingTexture = nullptr;
    PlatformPathCallback* platformPathCallback = nullptr;
    mutable CriticalSection lock;
};
