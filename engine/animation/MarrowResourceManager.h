#pragma once
// The registry of animation files: finds a file under one of four extensions
// (through the platform-path callback), loads it at once or later, unpacks
// packed files and fixes up raw memory images. The registry is locked (files
// are made on "Loader" and dropped on the main thread); it holds no
// reference on its files, which leave it from their destructors. A file is
// keyed by the name it resolves to on disc, on registration and on look-up;
// the files are indexed by that name, so a request costs log(files) however
// many distinct files a session names.
#include <mutex>
#include <set>

#include "base/core/Delegate.h"
#include "base/core/Singleton.h"
#include "base/core/String.h"
#include "engine/animation/MarrowFile.h"

class MarrowResourceManager : public Singleton<MarrowResourceManager, 4> {
public:
    ~MarrowResourceManager() override = default;

    // Not owned; null removes it.
    void SetPlatformPathCallback(Delegate<String, const String&>* callback);
    String GetFileToLoad(const String& path) const;
    bool FileExists(const String& path) const;

    // One reference for the caller; null when no file is found.
    MarrowFile* LoadFile(const String& path);
    MarrowFile* CreateFileStub(const String& path);
    void LoadFileStub(MarrowFile* file);
    // A raw image handed over with ownsData false is copied: the caller keeps its block.
    void LoadFileStubFromMemory(unsigned char* data, u32 size, MarrowFile* file, bool ownsData);
    void UnregisterFile(const MarrowFile* file);

    // Registered files, for diagnostics and tests.
    u32 GetFileCount() const;

private:
    friend class Singleton<MarrowResourceManager, 4>;
    MarrowResourceManager() = default;

    // Under the lock: the registered file of this resolved name (GetFileToLoad's
    // result, the name files are registered under) with one more reference, or
    // null. Requests are resolved before the look-up, so every spelling of a
    // path (shortcuts; with the callback, the extension its platform form
    // replaces) shares one file.
    MarrowFile* FindAndReference(const String& name);
    void InternalLoadFile(MarrowFile& file);
    void InternalLoadFileFromMemory(const String& name, MarrowFile& file);
    void InternalLoadFileFromMemory(unsigned char* data, u32 size, MarrowFile& file, bool ownsData);

    // Ordered by registered name (a file's path never changes), files of one
    // name in the order they came: one may be dying, unregistered only when
    // its destructor runs, while a new one of its name is made. One node per
    // registered file, smaller than the file it indexes.
    struct ByPath {
        using is_transparent = void;
        bool operator()(const MarrowFile* a, const MarrowFile* b) const { return a->GetPath() < b->GetPath(); }
        bool operator()(const MarrowFile* a, const String& b) const { return a->GetPath() < b; }
        bool operator()(const String& a, const MarrowFile* b) const { return a < b->GetPath(); }
    };
    std::multiset<MarrowFile*, ByPath> files;
    Delegate<String, const String&>* platformPathCallback = nullptr;
    mutable std::recursive_mutex lock;
};
