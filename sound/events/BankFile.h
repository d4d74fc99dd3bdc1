#pragma once
// Sound bank container ("SNDBFile"): a 108-byte header, a chain of directory
// blocks of entry records, and each entry's data, all little-endian, each
// part under its own CRC-32. The reader opens a container read-only, keeps
// its directory in memory and reads entry data on request, verified.
//
// Every offset, size and string of the directory is checked before use: a
// block that breaks the layout, a chain that comes back to a block, or two
// blocks that share bytes of the file, is "corrupt" (9); sizes that run past
// the file are "truncated" (12) and are refused before anything is allocated
// for them. Names that differ only in letter case (or not at all) open: a
// lookup finds the most recently read one of its name's bucket.
#include "platform/os/OSTypes.h"

enum BANK_RESULT : s32 {
    BANK_OK = 0,
    BANK_OUT_OF_MEMORY = 1,
    BANK_BAD_HANDLE = 2,
    BANK_INVALID_REQUEST = 3,
    BANK_UNSUPPORTED_TYPE = 4,
    BANK_FILE_HANDLE_NOT_VALID = 5,
    BANK_32BIT_FILE = 6,
    BANK_64BIT_FILE = 7,
    BANK_VERSION_NOT_SUPPORTED = 8,
    BANK_CORRUPT = 9,
    BANK_NOT_OPEN_FOR_WRITING = 10,
    BANK_FILE_ACCESS_ERROR = 11,
    BANK_TRUNCATED = 12,
    BANK_WRITE_FAILED = 13,
    BANK_TOO_BIG = 14,
    BANK_FILE_NOT_FOUND = 15,
    BANK_CANNOT_CREATE = 16,
    BANK_CANNOT_OPEN = 17,
    BANK_ENTRY_NOT_FOUND = 18,
    BANK_ENTRY_DELETED = 19,
    BANK_ENTRY_EXISTS = 20,
    BANK_UNABLE = 21,
};

constexpr u32 BANK_HEADER_SIZE = 108;
constexpr u32 BANK_BLOCK_HEADER_SIZE = 20;
constexpr u32 BANK_RECORD_FIXED_SIZE = 52;
constexpr u32 BANK_VERSION = 0x101;
constexpr u32 BANK_TYPE = 4;
constexpr u32 BANK_NO_BLOCK = 0xFFFFFFFF;
constexpr u32 BANK_BUCKETS = 101;
// Entry flags: bit 1 hides an entry, bit 0 without bit 2 hides it too, a
// visible entry with bit 2 is deleted.
constexpr u32 BANK_FLAG_0 = 1, BANK_FLAG_HIDDEN = 2, BANK_FLAG_DELETED = 4;

struct BankHeader {
    char magic[8];
    u32 version;
    u32 type;
    u32 headerCrc;
    u64 words[9];      // header words 1-9
    u32 word10;
    u32 word11;
    u64 firstBlock;
};

struct BankBlock;

// One entry record, its fields read from the block's stored bytes.
struct BankEntryRef {
    BankBlock* block;
    u32 index;
    u32 recordSize, flags, dataOffset, alignment, word16, storedSize, dataCrc;
    u64 assetLength, word36, word44;
    const char* entryName;
    const char* fileName;
    const char* type;
    const char* fourth;
    BankEntryRef* bucketNext;
    BankEntryRef* bucketPrev;
};

// A visible entry in the name index, with its name's bucket and its place
// in the reading order.
struct BankNameRef {
    BankEntryRef* entry;
    u32 bucket;
    u32 read;
};

struct BankBlock {
    u8* bytes;            // the whole block as stored
    u32 filePosition;     // absolute
    u32 nextOffset, blockSize, blockCrc, entryCount, bytesUsed;
    BankEntryRef* entries;  // entryCount references; null when none
    BankBlock* next;
};

struct BankFile {
    char* path;
    u32 fileHandle;       // 0xFFFFFFFF when closed
    s32 open;
    s32 baseOffset;
    u32 fileLength;
    BankHeader header;
    BankBlock* blocks;
    BankEntryRef* buckets[BANK_BUCKETS];
    // What opening the directory cost: offsets the chain's loop check
    // compared (one per block), and bytes of blocks read (never more than
    // the file holds, since blocks of a bank do not overlap).
    u64 chainChecks;
    u64 blockBytes;
    // Names compared while finding entries by name.
    u64 nameComparisons;
    // While a caller finds many names at once (BankIndexNames): the visible
    // entries by name, ASCII case ignored, then bucket, then the order read;
    // null otherwise (the buckets are walked).
    BankNameRef* sortedNames;
    u32 sortedCount;
};

struct _BANKENTRYINFO {
    const char* entryName;
    const char* fileName;
    const char* type;
    const char* fourth;
    u64 assetLength;
    s32 deleted;
    u32 word16;
    u32 storedSize;
    u32 dataPosition;     // absolute, base offset included
    u32 alignment;
    u64 word36;
    u64 word44;
};

s32 BankOpenReadOnly(BankFile** out, const char* path, s32 baseOffset);
s32 BANK_open(BankFile* bank, BankFile** out);
s32 BankClose(BankFile* bank);
// The first visible entry of the name's bucket (the latest read first) whose
// name equals name, ASCII case ignored. Names may repeat: only that one is found.
// Finds the same entry, through the bank's name index while it has one.
s32 BANK_find_entry(BankFile* bank, BankEntryRef** out, const char* name);
// Sorts the visible entries by name (then bucket: a name spelt in another
// case that hashes elsewhere is not found) once, so that each find costs log n
// name comparisons instead of a walk of its bucket (whose names a file may
// make collide); false when the memory cannot be had (finds walk the
// buckets, with the same results). BankDropNameIndex gives it back.
bool BankIndexNames(BankFile* bank);
void BankDropNameIndex(BankFile* bank);
s32 BankEntryInfo(BankFile* bank, const char* name, _BANKENTRYINFO* out);
s32 BankEnumEntries(BankFile* bank, BankEntryRef** iterator, _BANKENTRYINFO* out);
s32 BankReadVerifyEntry(BankFile* bank, const char* name, void** buffer, s32* bytesRead);
// The same for one entry reference: a caller's buffer sized from that entry's
// stored size always fits what is read.
s32 BankReadVerifyRef(BankFile* bank, BankEntryRef* entry, void** buffer, s32* bytesRead);
// Whether the entry's data can be read (0), before a buffer is allocated for
// it: 19 deleted, 11 beyond the reachable offsets, 12 running past the file.
s32 BankCheckEntryData(const BankFile* bank, const BankEntryRef* entry);
s32 BankFreeReadEntry(BankFile* bank, void** buffer);
const char* BankResultText(s32 code);

// The name hash (djb2 over signed bytes) and its bucket.
u32 BankNameBucket(const char* name);
// Absolute file position of an entry's data.
u32 BankDataPosition(const BankFile* bank, const BankEntryRef* entry);
// True when the flags leave an entry visible.
bool BankEntryVisible(u32 flags);
