#pragma once
// The search orders of one mounted archive's index, kept beside it so that
// a lookup is a few searches by halves whatever the archive holds:
// - entries: every run of entries of one path hash ordered by directory name,
//   then file name (both with letters A-Z as a-z and '\' as '/', the way
//   paths name members), then table position; a lookup finds the first entry
//   in table order that the path names;
// - directories: the names of the directory table, up to its first empty
//   one, in the same order; a path that begins one of them is a directory.
// Building takes n log n comparisons. Two entries are never compared by
// their directory names: each name an entry of a run points at is ranked
// once, and the names are distinct stretches of the table (see
// NamesADirectory), so ranking them reads each a logarithmic number of times.
// Lookups compare the path with names and stop at its end.
#include "platform/os/OSTypes.h"

class DataArchiveLookup {
public:
    // The archive's index, as mounted and checked.
    struct Index {
        const u8* directoryTable = nullptr;  // ends with a NUL when not empty
        u32 directoryTableSize = 0;
        const u8* entryTable = nullptr;  // sorted by hash; names NUL-terminated
        u32 entryCount = 0;
        u32 entryStride = 0;
    };

    // True when an entry's directory offset (inside the table) names a
    // directory of the table: the start of one of its names, or one of its
    // NUL bytes (the empty name of the members at the top).
    static bool NamesADirectory(const u8* directoryTable, u32 offset);

    // Builds both orders in one block of heap's alone, taken only where it
    // leaves that heap its reserve; false (nothing kept) for want of room.
    bool Build(const Index& index, unsigned heap);
    void Release();
    // The bytes of the block (the orders) while built.
    u64 Bytes() const { return bytes; }

    // The position of the first entry in table order whose hash is hash and
    // whose directory and file name are path's; -1 when there is none.
    int FindEntry(const Index& index, const char* path, u32 hash) const;
    // True when path begins (letters without regard to case, '/' and '\'
    // alike) a directory name of the table before its first empty name.
    bool BeginsADirectory(const Index& index, const char* path) const;

private:
    bool OrderRuns(const Index& index);

    u32* block = nullptr;           // taken through TryAlloc; null when empty
    u32* entryOrder = nullptr;      // entryCount table positions
    u32* directoryOrder = nullptr;  // directoryCount offsets of names
    u32 directoryCount = 0;
    u64 bytes = 0;
};
