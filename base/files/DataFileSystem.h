#pragma once
// Packed data archives (".dat"): up to 16 mounted at once, members found by
// the hash of their path in each archive's sorted index, and within a run of
// one hash by their names' order (DataArchiveLookup).
//
// Archive layout (big-endian u32 fields): magic 0xD2F17E00 at 0; entry count
// at 68; flags at 72 (bit 1: index only, members are loose disc files);
// entry table size at 76; entry stride at 80; directory table size at 84; the
// directory-name table at 96, then the entry table, then the data area. An
// entry: path hash, directory-name offset, data offset, stored size, unpacked
// size, flags (bit 0: zlib stream), then the NUL-terminated file name. A
// directory-name offset points at the start of a name or at a NUL (the empty
// name of the members at the top).
//
// Every size, offset and name is checked when an archive is mounted; an
// archive that fails any check is not mounted. A member is reopened on the
// device that opened its archive, never through the archives again: an
// archive that lists its own path reads its members from the disc. Archives
// mounted from members of other archives nest; a chain of member opens deeper
// than MAX_NESTED_OPENS on one thread is refused.
#include <vector>

#include "base/core/Singleton.h"
#include "base/core/String.h"
#include "base/files/DataArchiveLookup.h"
#include "base/files/File.h"

class FileDevice;
class FileImpl;

class DataFileSystem : public Singleton<DataFileSystem, 4> {
public:
    enum OpenMode : u32 {
        OPEN_MODE_FILE = 0,         // members read from the open archive file
        OPEN_MODE_LOAD = 1,         // data area loaded into memory at Open
        OPEN_MODE_LOAD_ASYNC = 2,   // data area loaded into memory asynchronously
    };

    static constexpr u32 MAGIC = 0xD2F17E00u;
    static constexpr u32 HEADER_SIZE = 96;
    static constexpr u32 ENTRY_FIXED_SIZE = 24;
    static constexpr u32 MAX_DATA_FILES = 16;
    static constexpr u32 FLAG_INDEX_ONLY = 2;
    static constexpr u32 ENTRY_FLAG_COMPRESSED = 1;
    // Member opens nested on one thread (an archive inside an archive inside ...).
    static constexpr u32 MAX_NESTED_OPENS = 8;
    // What the indexes of all mounted archives keep together (header,
    // tables and search orders): an eighth of the console's default heap.
    // An archive whose index would go beyond it is not mounted.
    static constexpr u64 MAX_INDEX_BYTES = 3u << 20;
    // A listing names each member by its whole path, repeating its
    // directory's name: the paths listed from one archive (their text, the
    // root prefix aside) may take at most this many times the bytes its
    // index keeps, else the listing is refused (empty). Normal archives,
    // whose members' names are short beside their entries, stay far below.
    static constexpr u64 LISTING_BYTES_PER_INDEX_BYTE = 4;
    // Find's result for a path that names a directory known to an archive.
    static constexpr int FIND_DIRECTORY = -2;

    struct FileHeader {
        // The path (directory part and file name) names the entry: file names
        // compared without regard to case, directory characters too, with '/'
        // and '\' matching each other.
        static bool FilenameEquals(const char* path, const u8* entry, u32 entryStride, const u8* directoryTable,
                                   u32 directoryTableSize);
    };

    struct DataFileInfo {
        String name;                  // as passed to Open
        u8* header = nullptr;         // all three inside block
        u8* directoryTable = nullptr;
        u8* entryTable = nullptr;
        u8* block = nullptr;
        OpenMode mode = OPEN_MODE_FILE;
        bool indexOnly = false;
        s32 priority = 0;
        u32 heapType = 0;
        File* file = nullptr;         // modes 0 and 2 (until Close)
        FileDevice* device = nullptr; // the device that opened the archive
        u8* dataBuffer = nullptr;     // modes 1 and 2
        u32 dataSize = 0;
        u32 dataStart = 0;
        u32 entryCount = 0;
        u32 entryStride = 0;
        u32 directoryTableSize = 0;
        DataArchiveLookup lookup;     // search orders beside the index (its own block)
        u64 indexBytes = 0;           // block and search orders, counted in the share

        DataArchiveLookup::Index Index() const {
            return DataArchiveLookup::Index{directoryTable, directoryTableSize, entryTable, entryCount, entryStride};
        }
        // False when the slot's heap cannot hold size bytes (rounded up to whole
        // 32-byte blocks) and still keep its reserve; no other heap is asked.
        bool AllocDataFileBuffer(u32 size);
        void FreeDataFileBuffer();
        const u8* Entry(u32 index) const { return entryTable + size_t(index) * entryStride; }
    };

    DataFileSystem();
    ~DataFileSystem() override;

    // Root prefix = the decoded "[PP]" without its leading and trailing
    // separators. A path whose first components are the prefix is looked up
    // relative to it; listings name members as "[/]prefix/dir/name".
    void Init();
    // Unmounts everything, last slot first.
    void Exit();

    // Mounts an archive; false (nothing changed) for a missing or corrupt
    // archive, a failed load, or when all 16 slots are taken.
    bool Open(const char* path, OpenMode mode, u32 heapType, int priority);
    // Unmounts the archive mounted under exactly this name.
    bool Close(const char* path, bool unused = false);

    bool FileExists(const char* path);
    u32 FileLength(const char* path, bool unpacked);
    FileImpl* OpenFromDataFile(const char* path, File::FileAccessMode mode);
    // Members under path (recursive: and below it) whose file names match
    // pattern, archives in slot order, entries in table order. Linear in the
    // entries and the paths listed; empty (one line) for a listing beyond
    // LISTING_BYTES_PER_INDEX_BYTE or one the caller's heap cannot spare.
    std::vector<String> EnumerateFiles(const char* path, const char* pattern, bool recursive, bool caseSensitive);

    // Entry index, FIND_DIRECTORY, or -1; slot receives the archive's slot.
    int Find(const char* path, u32& slot) const;

    u32 GetNumDataFiles() const { return numDataFiles; }
    const DataFileInfo& GetDataFileInfo(u32 slot) const { return dataFiles[slot]; }

private:
    int DoFind(const DataFileInfo& info, const char* path, u32 hash) const;
    // False for a corrupt archive, or (noRoom set) an index beyond the
    // indexes' share or one its heap cannot spare beside the heap's reserve.
    bool ReadHeader(File& file, DataFileInfo& info, bool& noRoom);
    bool ValidateTables(const DataFileInfo& info, u32 fileLength) const;
    String StripRoot(const char* path, bool* hadLeadingSlash) const;
    void ReleaseSlot(u32 slot);

    u32 numDataFiles;
    u64 indexBytes;  // kept by the mounted archives' indexes
    DataFileInfo dataFiles[MAX_DATA_FILES];
    String rootPrefix;
};
