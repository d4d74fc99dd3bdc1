#include "engine/animation/MarrowResourceManager.h"

#include <algorithm>
#include <cstring>

#include "animation_format/MarrowExports.h"
#include "base/files/Depack.h"
#include "base/files/FileBuffer.h"
#include "base/files/FileSystem.h"
#include "base/files/PathUtil.h"
#include "base/files/StdFile.h"
#include "engine/animation/Marrow.h"

namespace {

// The file info of a runtime file, or null when its root is not one: a file
// tagged with this layout must also describe its root as a file info.
marrow_file_info* FileInfoOf(marrow_file* file) {
    if (!file) {
        return nullptr;
    }
    if (MarrowGetFileTypeTag(file) == marrow::MarrowThisPlatformTypeTag) {
        marrow::variant root{};
        MarrowGetDataTreeFromFile(file, &root);
        if (!root.Type || !MarrowDataTypesAreEqualWithNames(root.Type, MarrowFileInfoType)) {
            return nullptr;
        }
    }
    return MarrowGetFileInfo(file);
}

// A file buffer of this size fits the heaps the calling thread allocates
// from: sizes come from the disc and from packed headers, and a request the
// heaps refuse would end the program instead of leaving the file unloaded.
bool CanHold(u64 size) { return size <= 0xFFFFFFFFu && Marrow::HeapsCanServe(std::size_t(size), 32); }

// The buffer a packed block unpacks into (its unpacked size rounded up to
// 32); 0 when the block is too short to say (Unpack refuses it).
u64 PackedSizeOf(const unsigned char* data, u32 size) {
    if (!data || size < Depack::HEADER_SIZE) {
        return 0;
    }
    const u32 unpacked = u32(data[8]) << 24 | u32(data[9]) << 16 | u32(data[10]) << 8 | data[11];
    return (u64(unpacked) + 31u) & ~u64(31);
}

}  // namespace

void MarrowResourceManager::SetPlatformPathCallback(Delegate<String, const String&>* callback) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    platformPathCallback = callback;
}

String MarrowResourceManager::GetFileToLoad(const String& path) const {
    FileSystem* fileSystem = FileSystem::Instance();
    const String decoded = fileSystem->DecodePath(path);
    Delegate<String, const String&>* callback = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        callback = platformPathCallback;
    }
    if (!callback || callback->IsEmpty()) {
        return decoded;
    }
    for (u32 code : {MarrowFile::FORMAT_MRRZ, MarrowFile::FORMAT_MRR, MarrowFile::FORMAT_MRWZ, MarrowFile::FORMAT_MRW}) {
        const String candidate = (*callback)(PathUtil::ChangeExtension(path, MarrowFile::GetExtension(code)));
        if (fileSystem->FileExists(candidate.c_str())) {
            return candidate;
        }
    }
    return decoded;
}

bool MarrowResourceManager::FileExists(const String& path) const {
    return FileSystem::Instance()->FileExists(GetFileToLoad(path).c_str());
}

MarrowFile* MarrowResourceManager::FindAndReference(const String& name) {
    const auto [first, last] = files.equal_range(name);
    for (auto it = first; it != last; ++it) {
        if ((*it)->TryAddReference()) {
            return *it;
        }
    }
    return nullptr;
}

MarrowFile* MarrowResourceManager::LoadFile(const String& path) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    const String name = GetFileToLoad(path);
    MarrowFile* file = FindAndReference(name);
    if (file) {
        if (!file->IsLoaded()) {
            InternalLoadFileFromMemory(name, *file);
        }
        return file;
    }
    if (!FileSystem::Instance()->FileExists(name.c_str())) {
        return nullptr;
    }
    file = new MarrowFile(nullptr, name, nullptr);
    files.insert(file);
    InternalLoadFileFromMemory(name, *file);
    return file;
}

MarrowFile* MarrowResourceManager::CreateFileStub(const String& path) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    const String name = GetFileToLoad(path);
    MarrowFile* file = FindAndReference(name);
    if (file) {
        return file;
    }
    if (!FileSystem::Instance()->FileExists(name.c_str())) {
        return nullptr;
    }
    file = new MarrowFile(nullptr, name, nullptr);
    files.insert(file);
    return file;
}

void MarrowResourceManager::LoadFileStub(MarrowFile* file) {
    if (!file) {
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(lock);
    InternalLoadFile(*file);
}

void MarrowResourceManager::LoadFileStubFromMemory(unsigned char* data, u32 size, MarrowFile* file, bool ownsData) {
    if (!file) {
        if (ownsData) {
            FreeFileBuffer(data);
        }
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (file->IsLoaded()) {
        if (ownsData) {
            FreeFileBuffer(data);
        }
        return;
    }
    InternalLoadFileFromMemory(data, size, *file, ownsData);
}

void MarrowResourceManager::UnregisterFile(const MarrowFile* file) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    const auto [first, last] = files.equal_range(file->GetPath());
    const auto it = std::find(first, last, file);
    if (it != last) {
        files.erase(it);
    }
}

u32 MarrowResourceManager::GetFileCount() const {
    std::lock_guard<std::recursive_mutex> guard(lock);
    return u32(files.size());
}

void MarrowResourceManager::InternalLoadFile(MarrowFile& file) {
    if (file.IsLoaded()) {
        return;
    }
    const String name = GetFileToLoad(file.GetPath());
    if (file.HasFormat(MarrowFile::FORMAT_MRW)) {
        if (file.file) {
            MarrowFreeFile(file.file);  // a runtime record whose file info could not be had
        }
        file.file = MarrowReadEntireFile(name.c_str());
        file.info = FileInfoOf(file.file);
        return;
    }
    InternalLoadFileFromMemory(name, file);
}

void MarrowResourceManager::InternalLoadFileFromMemory(const String& name, MarrowFile& file) {
    StdFile in;
    if (!in.Open(name.c_str(), File::FILE_ACCESS_READ | File::FILE_ACCESS_BINARY)) {
        return;  // found before, gone now: the file stays unloaded
    }
    const u32 length = in.Length();
    const u64 rounded = (u64(length) + 31u) & ~u64(31);
    unsigned char* block = CanHold(rounded) ? AllocFileBuffer(u32(rounded ? rounded : 32)) : nullptr;
    if (!block) {
        in.Close();
        return;
    }
    const u32 got = in.Read(block, length);
    in.Close();
    if (got != length) {
        FreeFileBuffer(block);
        return;
    }
    std::memset(block + length, 0, rounded - length);
    InternalLoadFileFromMemory(block, length, file, true);
}

void MarrowResourceManager::InternalLoadFileFromMemory(unsigned char* data, u32 size, MarrowFile& file,
                                                       bool ownsData) {
    const bool packed = file.HasFormat(MarrowFile::FORMAT_MRWZ) || file.HasFormat(MarrowFile::FORMAT_MRRZ);
    const bool raw = file.HasFormat(MarrowFile::FORMAT_MRR) || file.HasFormat(MarrowFile::FORMAT_MRRZ);
    bool blockIsOurs = ownsData;
    if (packed) {
        unsigned char* unpacked = nullptr;
        u32 unpackedSize = 0;
        const bool ok = CanHold(PackedSizeOf(data, size)) && Depack::Unpack(data, size, unpacked, unpackedSize) &&
                        unpacked;
        if (ownsData) {
            FreeFileBuffer(data);
        }
        if (!ok) {
            return;  // the file stays unloaded
        }
        data = unpacked;
        size = unpackedSize;
        blockIsOurs = true;
    }
    if (raw) {
        if (!blockIsOurs) {
            // The caller keeps its block: the file takes a copy of its own.
            unsigned char* copy = CanHold(size) ? AllocFileBuffer(size ? size : 1) : nullptr;
            if (!copy) {
                return;
            }
            std::memcpy(copy, data, size);
            data = copy;
        }
        // Every stored offset is checked before one pointer changes; a bad or
        // foreign image stays unloaded.
        if (size < sizeof(marrow_file_info) ||
            !MarrowRebasePointers(MarrowFileInfoType, data, size, reinterpret_cast<std::uintptr_t>(data), 1)) {
            FreeFileBuffer(data);
            return;
        }
        file.ownsMemoryImage = true;
        file.imageSize = size;
        file.info = reinterpret_cast<marrow_file_info*>(data);
        return;
    }
    marrow_file* runtime = MarrowReadEntireFileFromMemory(s32(size), data);
    if (blockIsOurs) {
        FreeFileBuffer(data);
    }
    if (!runtime) {
        return;
    }
    if (file.file) {
        MarrowFreeFile(file.file);
    }
    // The record stays with the file even when its root is no file info
    // (the file then counts as not loaded).
    file.file = runtime;
    file.info = FileInfoOf(runtime);
}
