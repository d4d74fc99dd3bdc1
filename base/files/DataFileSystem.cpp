#include "base/files/DataFileSystem.h"
#include "base/files/FileAlignment.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/core/EndianConversion.h"
#include "base/core/StringUtil.h"
#include "base/files/DataFileImpl.h"
#include "base/files/FileBuffer.h"
#include "base/files/FileDevice.h"
#include "base/files/FileSystem.h"
#include "base/files/MemoryFile.h"
#include "base/files/PathUtil.h"
#include "base/files/StdFile.h"
#include "base/files/ZLibBlock.h"
#include "base/memory/MemoryAllocation.h"
#include "base/memory/MemoryHint.h"
#include "base/memory/ScratchArena.h"

namespace {

class Locked {
public:
    Locked() : lock(FileSystem::Instance()->GetFileSystemLock()) { lock.Lock(); }
    ~Locked() { lock.Unlock(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    CriticalSection& lock;
};

u32 Big32(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    EndianConversion::BigToNative32(&v);
    return v;
}

// Member opens running on this thread, nested (see MAX_NESTED_OPENS).
thread_local u32 tNestedOpens = 0;

class NestedOpen {
public:
    NestedOpen() { ++tNestedOpens; }
    ~NestedOpen() { --tNestedOpens; }
    NestedOpen(const NestedOpen&) = delete;
    NestedOpen& operator=(const NestedOpen&) = delete;
    bool TooDeep() const { return tNestedOpens > DataFileSystem::MAX_NESTED_OPENS; }
};

// A handle on what one device opened.
class DeviceFile : public File {
public:
    explicit DeviceFile(FileImpl* opened) { Attach(opened); }
};

// The path opened on the device that the file system would take for it
// (the first that has it); device receives that device, or null when the
// path opened only through the whole chain of devices.
File* OpenOnItsDevice(const char* path, File::FileAccessMode mode, FileDevice*& device) {
    FileSystem* files = FileSystem::Instance();
    device = files->GetFileDevice(path);
    const String decoded = files->DecodePath(String(path));
    if (FileImpl* opened = device != nullptr ? device->Open(decoded.c_str(), mode) : nullptr) {
        return new DeviceFile(opened);
    }
    device = nullptr;
    return new StdFile(path, mode);
}

// Rounded up to whole 32-byte blocks in 64 bits: sizes near 4 GB do not wrap.
u64 AlignUp32Wide(u64 v) { return (v + 31u) & ~u64(31); }

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Characters match when both are separators or equal after lowering A-Z.
bool CharsMatch(char a, char b) {
    if (IsSeparator(a) || IsSeparator(b)) return IsSeparator(a) && IsSeparator(b);
    return Lower(a) == Lower(b);
}

// Offsets of an entry.
enum : u32 { kHash = 0, kDirectory = 4, kOffset = 8, kStored = 12, kUnpacked = 16, kFlags = 20 };

const char* EntryName(const u8* entry) { return reinterpret_cast<const char*>(entry + DataFileSystem::ENTRY_FIXED_SIZE); }

const char* DirectoryName(const DataFileSystem::DataFileInfo& info, const u8* entry) {
    return reinterpret_cast<const char*>(info.directoryTable + Big32(entry + kDirectory));
}

// The directory part of a request, '/'-terminated unless empty.
String NormalisedDirectory(const String& path) {
    String dir = PathUtil::ConvertDelimiters(path, '/');
    if (dir.Length() == 1 && dir.c_str()[0] == '/') return String("");
    return PathUtil::IncludeTrailingPathDelimiter(dir);
}

// True when an entry's directory name is the listed directory (recursive:
// or begins with it). Reads no more of the name than the directory's length
// and one character: a listing's work does not grow with the names' lengths.
bool ListedDirectory(const char* name, const char* directory, bool recursive) {
    for (; *directory != 0; ++name, ++directory) {
        if (*name == 0 || !CharsMatch(*name, *directory)) return false;
    }
    return recursive || *name == 0;
}

// What one listed path keeps beyond its text: its String, its slot in the
// result and the heap's block bookkeeping (rounded up generously).
constexpr u64 kListedPathOverhead = 2 * sizeof(String) + 32;

bool DirectoryStartsWith(const char* name, const char* prefix) {
    for (; *prefix != 0; ++name, ++prefix) {
        if (*name == 0 || !CharsMatch(*name, *prefix)) return false;
    }
    return true;
}

}  // namespace

// --- DataFileInfo ------------------------------------------------------------

bool DataFileSystem::DataFileInfo::AllocDataFileBuffer(u32 size) {
    FreeDataFileBuffer();
    // Room for the drive's whole last block.
    const u64 rounded = AlignUp32Wide(size);
    if (rounded > 0xFFFFFFFFu) return false;
    // The buffer stays for as long as the archive is mounted: it is taken
    // from the slot's heap alone, and only where it leaves that heap its
    // reserve. Spilling into another heap would starve what that heap is
    // kept for (the default heap: the workout).
    if (!ScratchArena::HeapHasRoom(heapType, rounded)) return false;
    MemoryHint hint(heapType, heapType);
    dataBuffer = AllocFileBuffer(u32(rounded));
    return dataBuffer != nullptr;
}

void DataFileSystem::DataFileInfo::FreeDataFileBuffer() {
    FreeFileBuffer(dataBuffer);
    dataBuffer = nullptr;
}

bool DataFileSystem::FileHeader::FilenameEquals(const char* path, const u8* entry, u32 entryStride,
                                                const u8* directoryTable, u32 directoryTableSize) {
    const char* lastSeparator = nullptr;
    for (const char* p = path; *p != 0; ++p) {
        if (IsSeparator(*p)) lastSeparator = p;
    }
    const char* filePart = lastSeparator ? lastSeparator + 1 : path;
    const size_t directoryLength = lastSeparator ? size_t(lastSeparator - path) + 1 : 0;

    // File names are NUL-terminated inside the stride (checked at mount).
    const char* name = reinterpret_cast<const char*>(entry + ENTRY_FIXED_SIZE);
    (void)entryStride;
    const char* a = filePart;
    const char* b = name;
    for (; *a != 0 && *b != 0; ++a, ++b) {
        if (Lower(*a) != Lower(*b)) return false;
    }
    if (*a != *b) return false;

    const u32 offset = Big32(entry + kDirectory);
    if (offset >= directoryTableSize) return false;
    const char* directory = reinterpret_cast<const char*>(directoryTable + offset);
    if (std::strlen(directory) != directoryLength) return false;
    for (size_t i = 0; i < directoryLength; ++i) {
        if (!CharsMatch(path[i], directory[i])) return false;
    }
    return true;
}

// --- DataFileSystem ------------------------------------------------------------

DataFileSystem::DataFileSystem() : numDataFiles(0), indexBytes(0) {
    // The file system must outlive the archives: singletons end in reverse
    // order of creation, and unmounting takes the file system's lock.
    FileSystem::Instance();
}

DataFileSystem::~DataFileSystem() { Exit(); }

void DataFileSystem::Init() {
    // Kept without separators at either end ("/proj/" gives "proj"): the
    // prefix is matched only as whole path components, and listings put
    // one '/' between it and the member's directory.
    String root = FileSystem::Instance()->DecodePath(String("[PP]"));
    const char* begin = root.c_str();
    const char* end = begin + root.Length();
    while (begin < end && IsSeparator(*begin)) ++begin;
    while (end > begin && IsSeparator(end[-1])) --end;
    rootPrefix = root.SubString(int(begin - root.c_str()), int(end - begin));
}

void DataFileSystem::Exit() {
    Locked hold;
    while (numDataFiles > 0) Close(dataFiles[numDataFiles - 1].name.c_str());
}

String DataFileSystem::StripRoot(const char* path, bool* hadLeadingSlash) const {
    const char* p = path != nullptr ? path : "";
    if (hadLeadingSlash) *hadLeadingSlash = IsSeparator(*p);
    while (*p == '/') ++p;
    // The prefix counts only when it ends at a separator (or at the end):
    // "proj" is the root of "proj/a.xml" but not of "projmenu/a.xml".
    if (rootPrefix.Length() > 0 && DirectoryStartsWith(p, rootPrefix.c_str())) {
        const char* after = p + rootPrefix.Length();
        if (*after == 0 || IsSeparator(*after)) {
            p = after;
            while (IsSeparator(*p)) ++p;
        }
    }
    String result;
    result.CopyFrom(p);
    return result;
}

bool DataFileSystem::ReadHeader(File& file, DataFileInfo& info, bool& noRoom) {
    alignas(32) u8 header[HEADER_SIZE];
    if (file.Read(header, HEADER_SIZE) != HEADER_SIZE) return false;
    if (Big32(header) != MAGIC) return false;
    const u32 fileLength = file.Length();
    info.entryCount = Big32(header + 68);
    const u32 flags = Big32(header + 72);
    const u32 entryTableSize = Big32(header + 76);
    info.entryStride = Big32(header + 80);
    info.directoryTableSize = Big32(header + 84);
    const u64 tables = u64(entryTableSize) + info.directoryTableSize;
    if (fileLength < HEADER_SIZE || tables > fileLength - HEADER_SIZE) return false;
    if (info.entryCount > 0 && info.entryStride <= ENTRY_FIXED_SIZE) return false;
    if (u64(info.entryCount) * info.entryStride > entryTableSize) return false;

    const u32 tableBytes = u32(tables);
    const u64 blockBytes = HEADER_SIZE + AlignUp32Wide(tableBytes);
    if (blockBytes > 0xFFFFFFFFu) return false;
    // The index stays for as long as the archive is mounted: it is taken
    // from the caller's heap alone, only within the share of all mounted
    // indexes and where it leaves that heap its reserve (as the loaded data
    // areas).
    const unsigned heap = MemoryHint::GetCurrentHeap();
    if (indexBytes + blockBytes > MAX_INDEX_BYTES || !ScratchArena::HeapHasRoom(heap, blockBytes)) {
        noRoom = true;
        return false;
    }
    {
        MemoryHint only(heap, heap);
        info.block = AllocFileBuffer(u32(blockBytes));
    }
    if (info.block == nullptr) {
        noRoom = true;
        return false;
    }
    std::memcpy(info.block, header, HEADER_SIZE);
    if (tableBytes > 0 && file.Read(info.block + HEADER_SIZE, tableBytes) != tableBytes) return false;
    info.header = info.block;
    info.directoryTable = info.block + HEADER_SIZE;
    info.entryTable = info.directoryTable + info.directoryTableSize;
    info.indexOnly = (flags & FLAG_INDEX_ONLY) != 0;
    info.dataStart = HEADER_SIZE + tableBytes;
    info.dataSize = fileLength - info.dataStart;
    if (!ValidateTables(info, fileLength)) return false;
    // The search orders stay as long as the index, on the same terms.
    if (!info.lookup.Build(info.Index(), heap)) {
        noRoom = true;
        return false;
    }
    info.indexBytes = blockBytes + info.lookup.Bytes();
    if (indexBytes + info.indexBytes > MAX_INDEX_BYTES) {
        noRoom = true;
        return false;
    }
    return true;
}

bool DataFileSystem::ValidateTables(const DataFileInfo& info, u32) const {
    // Every walk over the directory table stops at a NUL inside it.
    if (info.directoryTableSize > 0 && info.directoryTable[info.directoryTableSize - 1] != 0) return false;
    u32 previousHash = 0;
    for (u32 i = 0; i < info.entryCount; ++i) {
        const u8* entry = info.Entry(i);
        const u32 hash = Big32(entry + kHash);
        if (i > 0 && hash < previousHash) return false;  // the index must be sorted
        previousHash = hash;
        const u32 directory = Big32(entry + kDirectory);
        if (directory >= info.directoryTableSize) return false;
        if (!DataArchiveLookup::NamesADirectory(info.directoryTable, directory)) return false;
        if (std::memchr(entry + ENTRY_FIXED_SIZE, 0, info.entryStride - ENTRY_FIXED_SIZE) == nullptr) return false;
        if (info.indexOnly) continue;
        const u32 stored = Big32(entry + kStored);
        const u32 unpacked = Big32(entry + kUnpacked);
        if (u64(Big32(entry + kOffset)) + stored > info.dataSize) return false;
        const bool compressed = (Big32(entry + kFlags) & ENTRY_FLAG_COMPRESSED) != 0;
        if (!compressed && unpacked > stored) return false;
        // Readers allocate the unpacked size: it must be one the stored bytes
        // can give, and one the console's memory could ever hold.
        if (compressed && unpacked > ZLibBlock::MaxInflatedSize(stored)) return false;
        if (compressed && unpacked > MemoryAllocation::kLargestRequest) return false;
    }
    return true;
}

bool DataFileSystem::Open(const char* path, OpenMode mode, u32 heapType, int priority) {
    if (path == nullptr) return false;
    FileDevice* device = nullptr;
    File* file = nullptr;
    {
        Locked hold;
        file = OpenOnItsDevice(path, File::FILE_ACCESS_READ | File::FILE_ACCESS_BINARY, device);
    }
    if (!file->IsValid()) {
        delete file;
        return false;
    }
    Locked hold;
    DataFileInfo info;
    info.heapType = heapType;
    info.device = device;
    auto fail = [&]() {
        info.lookup.Release();
        FreeFileBuffer(info.block);
        info.FreeDataFileBuffer();
        file->Close();
        delete file;
        return false;
    };
    if (numDataFiles >= MAX_DATA_FILES) return fail();
    if (mode != OPEN_MODE_FILE && mode != OPEN_MODE_LOAD && mode != OPEN_MODE_LOAD_ASYNC) return fail();
    bool noRoom = false;
    if (!ReadHeader(*file, info, noRoom)) {
        if (noRoom) std::fprintf(stderr, "DataFileSystem: no room for the index of %s; not mounted\n", path);
        return fail();
    }
    info.name.CopyFrom(path);
    info.mode = mode;
    info.priority = priority;

    if (mode == OPEN_MODE_FILE) {
        info.file = file;
    } else if (info.dataSize == 0) {
        file->Close();
        delete file;
    } else {
        if (!info.AllocDataFileBuffer(info.dataSize)) {
            std::fprintf(stderr, "DataFileSystem: no room for the %u bytes of %s; not mounted\n", info.dataSize, path);
            return fail();
        }
        file->Seek(info.dataStart, File::FILE_SEEK_START);
        if (mode == OPEN_MODE_LOAD) {
            if (file->Read(info.dataBuffer, info.dataSize) != info.dataSize) return fail();
            file->Close();
            delete file;
        } else {
            if (file->ReadAsync(info.dataBuffer, info.dataSize) < 0) return fail();
            info.file = file;
        }
    }

    // Highest priority first; equal priorities keep the mounting order.
    u32 slot = numDataFiles;
    for (u32 i = 0; i < numDataFiles; ++i) {
        if (dataFiles[i].priority < priority) {
            slot = i;
            break;
        }
    }
    for (u32 i = numDataFiles; i > slot; --i) dataFiles[i] = dataFiles[i - 1];
    dataFiles[slot] = info;
    ++numDataFiles;
    indexBytes += info.indexBytes;
    return true;
}

void DataFileSystem::ReleaseSlot(u32 slot) {
    DataFileInfo& info = dataFiles[slot];
    if (info.file != nullptr) {
        info.file->WaitForAsyncOperation(-1.0f);
        info.file->Close();
        delete info.file;
        info.file = nullptr;
    }
    info.lookup.Release();
    FreeFileBuffer(info.block);
    info.block = nullptr;
    info.FreeDataFileBuffer();
    indexBytes -= info.indexBytes;
    info.indexBytes = 0;
}

bool DataFileSystem::Close(const char* path, bool) {
    if (path == nullptr) return false;
    Locked hold;
    String name(path);
    for (u32 slot = 0; slot < numDataFiles; ++slot) {
        if (dataFiles[slot].name.Compare(name) != 0) continue;
        ReleaseSlot(slot);
        for (u32 i = slot; i + 1 < numDataFiles; ++i) dataFiles[i] = dataFiles[i + 1];
        dataFiles[numDataFiles - 1] = DataFileInfo();
        --numDataFiles;
        return true;
    }
    return false;
}

int DataFileSystem::DoFind(const DataFileInfo& info, const char* path, u32 hash) const {
    return info.lookup.FindEntry(info.Index(), path, hash);
}

int DataFileSystem::Find(const char* path, u32& slot) const {
    if (numDataFiles == 0) return -1;
    const String rest = StripRoot(path, nullptr);
    const u32 hash = PathUtil::CalcPathHash(rest);
    for (int pass = 0; pass < 2; ++pass) {
        for (u32 i = 0; i < numDataFiles; ++i) {
            const bool inMemory = dataFiles[i].mode != OPEN_MODE_FILE;
            if (inMemory != (pass == 0)) continue;
            int index = DoFind(dataFiles[i], rest.c_str(), hash);
            if (index >= 0) {
                slot = i;
                return index;
            }
        }
    }
    for (u32 i = 0; i < numDataFiles; ++i) {
        if (dataFiles[i].lookup.BeginsADirectory(dataFiles[i].Index(), rest.c_str())) {
            slot = i;
            return FIND_DIRECTORY;
        }
    }
    return -1;
}

bool DataFileSystem::FileExists(const char* path) {
    Locked hold;
    u32 slot = 0;
    return Find(path, slot) != -1;
}

u32 DataFileSystem::FileLength(const char* path, bool unpacked) {
    Locked hold;
    u32 slot = 0;
    int index = Find(path, slot);
    if (index < 0) return 0;
    const u8* entry = dataFiles[slot].Entry(u32(index));
    return Big32(entry + (unpacked ? kUnpacked : kStored));
}

FileImpl* DataFileSystem::OpenFromDataFile(const char* path, File::FileAccessMode mode) {
    Locked hold;
    const NestedOpen nested;
    if (nested.TooDeep()) return nullptr;
    if ((mode & (File::FILE_ACCESS_WRITE | File::FILE_ACCESS_APPEND)) != 0) return nullptr;
    u32 slot = 0;
    int index = Find(path, slot);
    if (index < 0) return nullptr;
    DataFileInfo& info = dataFiles[slot];
    if (info.indexOnly) return FileSystem::Instance()->GetFileDevice(nullptr)->Open(path, mode);

    const u8* entry = info.Entry(u32(index));
    const u32 offset = Big32(entry + kOffset);
    const u32 stored = Big32(entry + kStored);
    const u32 unpacked = Big32(entry + kUnpacked);
    const bool compressed = (Big32(entry + kFlags) & ENTRY_FLAG_COMPRESSED) != 0;

    switch (info.mode) {
        case OPEN_MODE_FILE: {
            // Every member gets a handle of its own: a shared handle's
            // position, cache window and read-ahead would be moved by other
            // members' reads on other threads (loader threads and the main
            // thread read at once). The name must still lead to the same
            // archive (not to a member that a later mount put under that
            // path); when no such handle can be had the member does not open.
            // It is opened on the device that opened the archive: asking the
            // archives first would find an archive that lists its own path
            // in itself, and open its members through itself without end.
            const File::FileAccessMode read = File::FILE_ACCESS_READ | File::FILE_ACCESS_BINARY;
            FileImpl* opened = nullptr;
            if (info.device != nullptr) {
                opened = info.device->Open(FileSystem::Instance()->DecodePath(info.name).c_str(), read);
            }
            File* own = nullptr;
            if (info.device != nullptr) {
                own = new DeviceFile(opened);
            } else {
                own = new StdFile(info.name.c_str(), read);
            }
            if (!own->IsValid() || own->Length() != info.file->Length()) {
                delete own;
                return nullptr;
            }
            return new DataFileImpl(own, true, info.dataStart + offset, stored, unpacked, compressed);
        }
        case OPEN_MODE_LOAD_ASYNC: {
            if (info.file != nullptr) {
                info.file->WaitForAsyncOperation(-1.0f);
                if (info.file->GetAsyncProcessedBytes() < offset + stored) return nullptr;
            }
            [[fallthrough]];
        }
        case OPEN_MODE_LOAD: {
            if (info.dataBuffer == nullptr && stored > 0) return nullptr;
            unsigned char* data = info.dataBuffer != nullptr ? info.dataBuffer + offset : nullptr;
            File* source = new MemoryFile(data, stored, false);
            return new DataFileImpl(source, true, 0, stored, unpacked, compressed);
        }
        default: return nullptr;
    }
}

std::vector<String> DataFileSystem::EnumerateFiles(const char* path, const char* pattern, bool recursive,
                                                   bool caseSensitive) {
    Locked hold;
    std::vector<String> result;
    bool leadingSlash = false;
    String rest = StripRoot(path, &leadingSlash);
    String directory = NormalisedDirectory(FileSystem::Instance()->DecodePath(rest));
    String match(pattern != nullptr ? pattern : "*");
    if (!caseSensitive) match.ToLower();
    const u64 directoryLength = u64(directory.Length());
    const u64 lead = (leadingSlash ? 1u : 0u) + (rootPrefix.Length() > 0 ? u64(rootPrefix.Length()) + 1 : 0u);

    auto listed = [&](const DataFileInfo& info, const u8* entry) {
        if (!ListedDirectory(DirectoryName(info, entry), directory.c_str(), recursive)) return false;
        if (caseSensitive) return StringUtil::Match(EntryName(entry), match.c_str());
        String name;
        name.CopyFrom(EntryName(entry));
        name.ToLower();
        return StringUtil::Match(name.c_str(), match.c_str());
    };

    // First what the listing would make. Each path repeats its directory's
    // name, so members of a long name could make a listing far beyond the
    // archive: an archive's paths may take at most a multiple of its index.
    // The names' lengths are read only within that bound.
    u64 count = 0;
    u64 bytes = 0;
    for (u32 i = 0; i < numDataFiles; ++i) {
        const DataFileInfo& info = dataFiles[i];
        const u64 allowed = LISTING_BYTES_PER_INDEX_BYTE * info.indexBytes;
        u64 text = 0;
        for (u32 e = 0; e < info.entryCount; ++e) {
            const u8* entry = info.Entry(e);
            if (!listed(info, entry)) continue;
            const u64 left = allowed - std::min(allowed, text);
            const u64 directoryBytes = recursive ? strnlen(DirectoryName(info, entry), size_t(left) + 1)
                                                 : directoryLength;
            text += directoryBytes + std::strlen(EntryName(entry)) + 1;
            ++count;
            if (text > allowed) {
                std::fprintf(stderr, "DataFileSystem: listing %s: the paths of %s would go beyond %llu bytes; not listed\n",
                             path != nullptr ? path : "", info.name.c_str(), (unsigned long long)allowed);
                return result;
            }
        }
        bytes += text;
    }
    if (count == 0) return result;
    // The caller's heap holds the result: a listing it cannot spare beside
    // its reserve is refused, not left to end the program.
    const u64 kept = bytes + count * (lead + kListedPathOverhead);
    if (!ScratchArena::HeapHasRoom(MemoryHint::GetCurrentHeap(), kept)) {
        std::fprintf(stderr, "DataFileSystem: no room for the %llu paths listed under %s; not listed\n",
                     (unsigned long long)count, path != nullptr ? path : "");
        return result;
    }

    result.reserve(size_t(count));
    for (u32 i = 0; i < numDataFiles; ++i) {
        const DataFileInfo& info = dataFiles[i];
        for (u32 e = 0; e < info.entryCount; ++e) {
            const u8* entry = info.Entry(e);
            if (!listed(info, entry)) continue;
            String full(leadingSlash ? "/" : "");
            if (rootPrefix.Length() > 0) {
                full.Append(rootPrefix.c_str());
                full.Append(PATH_DELIMITER);
            }
            full.Append(DirectoryName(info, entry));
            full.Append(EntryName(entry));
            result.push_back(full);
        }
    }
    return result;
}
