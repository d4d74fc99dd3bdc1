/*
 * Opens a sound bank read-only, holds its directory in memory and serves lookups, enumeration and
 * checked data reads from it. BankOpenReadOnly builds the BankFile and hands it to BANK_open,
 * which walks the chain of blocks, verifies each one, has ParseRecords turn its records into entry
 * references and links those into the name buckets. The references and their strings point into
 * the blocks' own bytes, so nothing obtained from a bank outlives BankClose. Lookups walk a
 * bucket, or search the sorted name index while BankIndexNames has one in place. Entry data stays
 * in the file until a read seeks to it.
 */
#include "sound/events/BankFile.h"

#include <algorithm>
#include <cstring>

#include "base/core/Checksum.h"
#include "platform/sonder/SonderFile.h"
#include "platform/sonder/SonderMemory.h"
#include "platform/sonder/SonderText.h"

namespace {

// Built byte by byte, so the result depends neither on the host's byte order nor on the alignment
// of p: bytes 01 01 00 00 give 0x101.
u32 Le32(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }
u64 Le64(const u8* p) { return u64(Le32(p)) | u64(Le32(p + 4)) << 32; }

u32 Crc(const u8* data, u32 size) { return MathUtil::Crc32(data, s32(size), 0); }

// Null when out of memory or too large. Callers rely on the zero fill: list links, bucket heads
// and counts start out empty.
template <typename T>
T* AllocZeroed(u32 count = 1) {
    // Multiplied in 64 bits so that a large count cannot wrap to a small allocation: 0x10000000
    // items of 16 bytes would come to 0 in 32 bits.
    const u64 bytes = u64(sizeof(T)) * count;
    if (bytes > 0xFFFFFFF0u) return nullptr;
    void* p = SDR_mem_alloc_lock(u32(bytes));
    if (p) std::memset(p, 0, bytes);
    return static_cast<T*>(p);
}

// Fields are picked out by file offset, not by copying the struct, whose padding may differ. The
// nine 8-byte words fill offsets 20 to 91, and firstBlock ends at 108, the header's size.
void ReadHeader(const u8* h, BankHeader& out) {
    std::memcpy(out.magic, h, 8);
    out.version = Le32(h + 8);
    out.type = Le32(h + 12);
    out.headerCrc = Le32(h + 16);
    for (int i = 0; i < 9; ++i) out.words[i] = Le64(h + 20 + 8 * i);
    out.word10 = Le32(h + 92);
    out.word11 = Le32(h + 96);
    out.firstBlock = Le64(h + 100);
}

// Length of a NUL-ended string inside [p, end); -1 when it is not ended there.
s64 BoundedLength(const u8* p, const u8* end) {
    const void* nul = std::memchr(p, 0, size_t(end - p));
    return nul ? s64(static_cast<const u8*>(nul) - p) : -1;
}

// Reads the records of a verified block and checks them against the layout.
s32 ParseRecords(BankBlock& b) {
    // BANK_open has already checked that bytesUsed lies between 20 and blockSize, so the
    // subtractions here cannot wrap. A block without entries must be exactly its header, and its
    // entries pointer stays null.
    if (b.entryCount == 0) return b.bytesUsed == BANK_BLOCK_HEADER_SIZE ? BANK_OK : BANK_CORRUPT;
    // Every record takes at least its fixed part and four NULs.
    if (u64(b.entryCount) * (BANK_RECORD_FIXED_SIZE + 4) > b.bytesUsed - BANK_BLOCK_HEADER_SIZE) return BANK_CORRUPT;
    // Stored in the block at once, so that when a later record is refused BankClose still finds
    // the array and frees it.
    b.entries = AllocZeroed<BankEntryRef>(b.entryCount);
    if (b.entries == nullptr) return BANK_OUT_OF_MEMORY;
    u32 at = BANK_BLOCK_HEADER_SIZE;
    for (u32 i = 0; i < b.entryCount; ++i) {
        // The record size check below keeps at from passing bytesUsed, so this difference does not
        // wrap.
        if (b.bytesUsed - at < BANK_RECORD_FIXED_SIZE) return BANK_CORRUPT;
        const u8* r = b.bytes + at;
        BankEntryRef& e = b.entries[i];
        e.block = &b;
        e.index = i;
        e.recordSize = Le32(r);
        if (e.recordSize < BANK_RECORD_FIXED_SIZE + 4 || e.recordSize > b.bytesUsed - at) return BANK_CORRUPT;
        e.flags = Le32(r + 4);
        e.dataOffset = Le32(r + 8);
        e.alignment = Le32(r + 12);
        e.word16 = Le32(r + 16);
        e.storedSize = Le32(r + 20);
        e.assetLength = Le64(r + 24);
        e.dataCrc = Le32(r + 32);
        e.word36 = Le64(r + 36);
        e.word44 = Le64(r + 44);
        const u8* recordEnd = r + e.recordSize;
        const u8* s = r + BANK_RECORD_FIXED_SIZE;
        const char** strings[4] = {&e.entryName, &e.fileName, &e.type, &e.fourth};
        for (const char** out : strings) {
            // A string that ends right at recordEnd leaves no room for the next one, which then
            // counts as missing.
            const s64 n = s < recordEnd ? BoundedLength(s, recordEnd) : -1;
            if (n < 0) return BANK_CORRUPT;
            *out = reinterpret_cast<const char*>(s);
            s += n + 1;
        }
        // The four strings must fill the record exactly. Four empty ones need a recordSize of 56;
        // with 57 a byte is left over and the record is refused.
        if (s != recordEnd) return BANK_CORRUPT;
        at += e.recordSize;
    }
    return at == b.bytesUsed ? BANK_OK : BANK_CORRUPT;
}

// The blocks of a bank lie apart in its file: taken in the order of their
// places, each ends where or before the next begins. Blocks that share bytes
// are corrupt (9), whichever of them the chain read first. One sort of the
// blocks' places, so a long chain costs what its blocks do.
s32 CheckBlocksApart(const BankFile* bank, u32 count) {
    if (count < 2) return BANK_OK;
    BankBlock** sorted = AllocZeroed<BankBlock*>(count);
    if (sorted == nullptr) return BANK_OUT_OF_MEMORY;
    u32 n = 0;
    for (BankBlock* b = bank->blocks; b && n < count; b = b->next) sorted[n++] = b;
    // Once sorted by place, only neighbours need comparing. A block at 108 of 100 bytes ends at
    // 208: a next block at 208 is accepted, one at 200 is corrupt.
    std::sort(sorted, sorted + n,
              [](const BankBlock* a, const BankBlock* b) { return a->filePosition < b->filePosition; });
    s32 code = BANK_OK;
    for (u32 i = 1; i < n && code == BANK_OK; ++i) {
        const u64 end = u64(sorted[i - 1]->filePosition) + sorted[i - 1]->blockSize;
        if (end > sorted[i]->filePosition) code = BANK_CORRUPT;
    }
    SDR_mem_free_lock(sorted);
    return code;
}

// Pushes at the head, which is what makes a bucket's walk meet the latest read entry first.
// Repeated names are all kept, and hidden entries are linked too, so lookups have to test
// visibility.
void Insert(BankFile* bank, BankEntryRef* e) {
    BankEntryRef*& head = bank->buckets[BankNameBucket(e->entryName)];
    e->bucketNext = head;
    e->bucketPrev = nullptr;
    if (head) head->bucketPrev = e;
    head = e;
}

// Frees the bank and passes the code through, so that a failing open can return in one step. The
// bank pointer is dead afterwards.
s32 Fail(BankFile* bank, s32 code) {
    BankClose(bank);
    return code;
}

// Copies the string pointers, not the text: the info is good only while the bank stays open.
void FillInfo(const BankFile* bank, const BankEntryRef* e, _BANKENTRYINFO* out) {
    out->entryName = e->entryName;
    out->fileName = e->fileName;
    out->type = e->type;
    out->fourth = e->fourth;
    out->assetLength = e->assetLength;
    out->deleted = (e->flags & BANK_FLAG_DELETED) ? 1 : 0;
    out->word16 = e->word16;
    out->storedSize = e->storedSize;
    out->dataPosition = BankDataPosition(bank, e);
    out->alignment = e->alignment;
    out->word36 = e->word36;
    out->word44 = e->word44;
}

}  // namespace

// The hash is case-sensitive although name comparison is not. "a" gives 5381 * 33 + 97 = 177670,
// bucket 11, while "A" gives 177638, bucket 80, so a lookup in the wrong case usually misses.
u32 BankNameBucket(const char* name) {
    u32 h = 5381;
    // Going through s8 makes bytes above 0x7F count as negative whatever the sign of plain char:
    // 0xE9 adds -23.
    for (const char* p = name; *p; ++p) h = h * 33 + u32(s32(s8(*p)));
    return h % BANK_BUCKETS;
}

// Rounds the offset up to a multiple of the alignment, then adds the base, so alignment counts
// from the bank's start and not the file's. Offset 100 with alignment 32 gives 131 - 3 = 128, and
// with base 1000 position 1128.
u32 BankDataPosition(const BankFile* bank, const BankEntryRef* e) {
    const u32 a = e->alignment ? e->alignment : 1;  // 0 would divide by zero
    const u32 v = e->dataOffset + a - 1;
    return u32(bank->baseOffset) + (v - v % a);
}

bool BankEntryVisible(u32 flags) {
    if (flags & BANK_FLAG_HIDDEN) return false;
    // Flags 1 hide an entry, while 5 leave it visible as deleted.
    if ((flags & BANK_FLAG_0) && !(flags & BANK_FLAG_DELETED)) return false;
    return true;
}

s32 BankOpenReadOnly(BankFile** out, const char* path, s32 baseOffset) {
    if (out == nullptr) return BANK_BAD_HANDLE;
    *out = nullptr;
    if (path == nullptr) return BANK_BAD_HANDLE;
    BankFile* bank = AllocZeroed<BankFile>();
    if (bank == nullptr) return BANK_OUT_OF_MEMORY;
    // Zero is not the mark of a closed handle, so the zero fill does not do here.
    bank->fileHandle = SDS_INVALID_HANDLE;
    const size_t length = std::strlen(path);
    bank->path = static_cast<char*>(SDR_mem_alloc_lock(u32(length + 1)));
    if (bank->path == nullptr) return Fail(bank, BANK_OUT_OF_MEMORY);
    std::memcpy(bank->path, path, length + 1);
    bank->baseOffset = baseOffset;
    if (!SDS_open(path, &bank->fileHandle)) return Fail(bank, BANK_FILE_NOT_FOUND);
    // Set only once the handle is real, since BankClose closes the handle whenever open is set.
    bank->open = 1;
    bank->fileLength = SDS_length(bank->fileHandle);
    // BANK_open owns the bank from here and frees it on failure, so calling Fail on its result
    // would free it twice.
    return BANK_open(bank, out);
}

// Takes over the bank: on any error it has been closed and freed, and only on success does it come
// back through out. The file must already be open.
s32 BANK_open(BankFile* bank, BankFile** out) {
    if (bank == nullptr) return BANK_BAD_HANDLE;
    if (out == nullptr) return Fail(bank, BANK_BAD_HANDLE);  // a failure: the bank goes, as on every other
    *out = nullptr;
    if (!bank->open) return Fail(bank, BANK_FILE_HANDLE_NOT_VALID);
    const u32 base = u32(bank->baseOffset);
    if (bank->baseOffset < 0) return Fail(bank, BANK_FILE_ACCESS_ERROR);
    // With base 0 nothing is sought, so the header is read from wherever the handle stands, which
    // for a newly opened file is its start.
    if (bank->baseOffset >= 1 && SDS_seek(bank->fileHandle, bank->baseOffset, 0) == -1) {
        return Fail(bank, BANK_FILE_ACCESS_ERROR);
    }
    u8 header[BANK_HEADER_SIZE];
    if (SDS_read(bank->fileHandle, header, BANK_HEADER_SIZE) != s32(BANK_HEADER_SIZE)) {
        return Fail(bank, BANK_TRUNCATED);
    }
    const u32 storedCrc = Le32(header + 16);
    // The stored checksum was computed with its own field as zero, so the field is cleared before
    // the CRC is taken. ReadHeader then sees that zero, which is why headerCrc is set again
    // afterwards.
    std::memset(header + 16, 0, 4);
    if (Crc(header, BANK_HEADER_SIZE) != storedCrc) return Fail(bank, BANK_CORRUPT);
    ReadHeader(header, bank->header);
    bank->header.headerCrc = storedCrc;
    if (SDR_strnicmp(bank->header.magic, "SNDBFile", 8) != 0) return Fail(bank, BANK_UNSUPPORTED_TYPE);
    if (bank->header.version != BANK_VERSION) return Fail(bank, BANK_VERSION_NOT_SUPPORTED);
    if (bank->header.type > BANK_TYPE) return Fail(bank, BANK_64BIT_FILE);
    if (bank->header.type < BANK_TYPE) return Fail(bank, BANK_32BIT_FILE);

    // Appending through tail keeps the list in chain order, the order that enumeration and the
    // name index's read numbers follow.
    BankBlock** tail = &bank->blocks;
    u32 blockCount = 0;
    // A chain that comes back to a block loops. Found without a list of the
    // offsets seen (Brent): the offset kept is replaced at every power of two
    // of blocks walked, so a loop meets it again within about twice the
    // chain's length, and the walk stays linear in the blocks.
    u32 kept = BANK_NO_BLOCK, sinceKept = 1, power = 1;
    // A first offset equal to BANK_NO_BLOCK makes an empty bank, which opens without error.
    for (u32 offset = u32(bank->header.firstBlock); offset != BANK_NO_BLOCK;) {
        ++bank->chainChecks;
        if (offset == kept) return Fail(bank, BANK_CORRUPT);  // the chain loops
        // The offsets kept are those of the 1st, 3rd, 7th and 15th block, and so on. A block that
        // names itself as next is caught on the second pass.
        if (sinceKept == power) {
            kept = offset;
            power *= 2;
            sinceKept = 0;
        }
        ++sinceKept;
        BankBlock* b = AllocZeroed<BankBlock>();
        if (b == nullptr) return Fail(bank, BANK_OUT_OF_MEMORY);
        *tail = b;
        // The block is linked before anything is read into it, so each failure below frees it
        // along with the bank.
        tail = &b->next;
        ++blockCount;
        // Added in 64 bits, then held to what the signed seek offset can express.
        const u64 position = u64(base) + offset;
        if (position > 0x7FFFFFFF) return Fail(bank, BANK_FILE_ACCESS_ERROR);
        b->filePosition = u32(position);
        if (SDS_seek(bank->fileHandle, s32(position), 0) == -1) return Fail(bank, BANK_FILE_ACCESS_ERROR);
        u8 blockHeader[BANK_BLOCK_HEADER_SIZE];
        if (SDS_read(bank->fileHandle, blockHeader, BANK_BLOCK_HEADER_SIZE) != s32(BANK_BLOCK_HEADER_SIZE)) {
            return Fail(bank, BANK_TRUNCATED);
        }
        b->nextOffset = Le32(blockHeader);
        b->blockSize = Le32(blockHeader + 4);
        b->blockCrc = Le32(blockHeader + 8);
        b->entryCount = Le32(blockHeader + 12);
        b->bytesUsed = Le32(blockHeader + 16);
        // Also keeps the size of the rest, computed below, from wrapping under zero.
        if (b->blockSize < BANK_BLOCK_HEADER_SIZE) return Fail(bank, BANK_CORRUPT);
        if (position + b->blockSize > bank->fileLength) return Fail(bank, BANK_TRUNCATED);
        // The blocks of a bank lie side by side in its file: blocks that add
        // up past the file overlap (or repeat) one another, and are refused
        // before what they would hold (and cost) outgrows the file.
        bank->blockBytes += b->blockSize;
        // The difference cannot wrap: this block starts at or after base and was just found to end
        // within the file.
        if (bank->blockBytes > u64(bank->fileLength) - base) return Fail(bank, BANK_CORRUPT);
        b->bytes = static_cast<u8*>(SDR_mem_alloc_lock(b->blockSize));
        if (b->bytes == nullptr) return Fail(bank, BANK_OUT_OF_MEMORY);
        std::memset(b->bytes, 0, b->blockSize);
        // The block's header has already been read from the file, so it is copied in and only the
        // rest is read, without another seek.
        std::memcpy(b->bytes, blockHeader, BANK_BLOCK_HEADER_SIZE);
        const s32 rest = s32(b->blockSize - BANK_BLOCK_HEADER_SIZE);
        if (rest && SDS_read(bank->fileHandle, b->bytes + BANK_BLOCK_HEADER_SIZE, rest) != rest) {
            return Fail(bank, BANK_TRUNCATED);
        }
        // As with the file header, the CRC field counts as zero in its own checksum. It is put
        // back afterwards so that bytes holds the block as stored.
        std::memset(b->bytes + 8, 0, 4);
        const u32 crc = Crc(b->bytes, b->blockSize);
        std::memcpy(b->bytes + 8, blockHeader + 8, 4);
        if (crc != b->blockCrc) return Fail(bank, BANK_CORRUPT);
        // A matching CRC says nothing about the layout, and ParseRecords depends on both bounds.
        // Bytes between bytesUsed and blockSize are covered by the CRC but not parsed.
        if (b->bytesUsed > b->blockSize || b->bytesUsed < BANK_BLOCK_HEADER_SIZE) return Fail(bank, BANK_CORRUPT);
        const s32 parsed = ParseRecords(*b);
        if (parsed != BANK_OK) return Fail(bank, parsed);
        // Linked only after the whole block has parsed. The array is not moved later, so the
        // bucket pointers into it hold until the bank closes.
        for (u32 i = 0; i < b->entryCount; ++i) Insert(bank, &b->entries[i]);
        offset = b->nextOffset;
    }
    // The running total only catches overlaps that add up past the file. In a 1000-byte file,
    // blocks of 100 bytes at 108 and 150 pass it and are refused here.
    const s32 apart = CheckBlocksApart(bank, blockCount);
    if (apart != BANK_OK) return Fail(bank, apart);
    *out = bank;
    return BANK_OK;
}

// Also clears up after a failed open, so it must cope with a bank filled only in part. Every entry
// reference, info string and name index entry of the bank is invalid afterwards.
s32 BankClose(BankFile* bank) {
    if (bank == nullptr) return BANK_BAD_HANDLE;
    if (bank->open) {
        SDS_close(bank->fileHandle);
        bank->fileHandle = SDS_INVALID_HANDLE;
        bank->open = 0;
    }
    for (BankBlock* b = bank->blocks; b;) {
        BankBlock* next = b->next;
        SDR_mem_free_lock(b->bytes);
        SDR_mem_free_lock(b->entries);
        SDR_mem_free_lock(b);
        b = next;
    }
    BankDropNameIndex(bank);
    SDR_mem_free_lock(bank->path);
    SDR_mem_free_lock(bank);
    return BANK_OK;
}

// Returns 0 for a live entry, 19 for a deleted one and 18 for none. *out is set for a deleted
// entry as well, so the pointer alone does not mean the data can be read.
s32 BANK_find_entry(BankFile* bank, BankEntryRef** out, const char* name) {
    if (out) *out = nullptr;
    if (bank == nullptr || name == nullptr) return BANK_BAD_HANDLE;
    BankEntryRef* found = nullptr;
    if (bank->sortedNames != nullptr) {
        // The last of the run of the name in its bucket is the latest read:
        // the first the bucket's walk meets.
        const u32 bucket = BankNameBucket(name);
        const BankNameRef* const first = bank->sortedNames;
        const BankNameRef* const last = first + bank->sortedCount;
        // Yields the first index entry ordered after the name and bucket, so the candidate is the
        // one before it. If "a" was read as entries 0 and 4, that is entry 4.
        const BankNameRef* const after =
            std::upper_bound(first, last, name, [bank, bucket](const char* n, const BankNameRef& r) {
                ++bank->nameComparisons;
                const s32 order = SDR_stricmp(n, r.entry->entryName);
                // Must order exactly as the sort in BankIndexNames does, or the binary search goes
                // astray.
                return order != 0 ? order < 0 : bucket < r.bucket;
            });
        if (after != first && (after - 1)->bucket == bucket) {
            ++bank->nameComparisons;
            if (SDR_stricmp((after - 1)->entry->entryName, name) == 0) found = (after - 1)->entry;
        }
    } else {
        for (BankEntryRef* e = bank->buckets[BankNameBucket(name)]; e; e = e->bucketNext) {
            // Hidden entries are passed over, so an older visible entry of the same name can still
            // be found behind one.
            if (!BankEntryVisible(e->flags)) continue;
            ++bank->nameComparisons;
            if (SDR_stricmp(e->entryName, name) != 0) continue;
            found = e;
            break;
        }
    }
    if (found == nullptr) return BANK_ENTRY_NOT_FOUND;
    if (out) *out = found;
    // A deleted entry that was read last masks an older live one of the same name; the search does
    // not go on past it.
    return (found->flags & BANK_FLAG_DELETED) ? BANK_ENTRY_DELETED : BANK_OK;
}

// Any earlier index is dropped first. False leaves the bank without an index, which also happens
// when it has no visible entry; lookups then use the buckets.
bool BankIndexNames(BankFile* bank) {
    if (bank == nullptr) return false;
    BankDropNameIndex(bank);
    u64 count = 0;
    for (const BankBlock* b = bank->blocks; b; b = b->next) {
        for (u32 i = 0; i < b->entryCount; ++i) count += BankEntryVisible(b->entries[i].flags) ? 1 : 0;
    }
    if (count == 0 || count > 0xFFFFFFFFu) return false;
    BankNameRef* refs = AllocZeroed<BankNameRef>(u32(count));
    if (refs == nullptr) return false;
    u32 n = 0;
    for (BankBlock* b = bank->blocks; b; b = b->next) {
        for (u32 i = 0; i < b->entryCount; ++i) {
            if (BankEntryVisible(b->entries[i].flags)) {
                // This pass must apply the same visibility test as the counting pass, since refs
                // has room for exactly that many.
                refs[n] = BankNameRef{&b->entries[i], BankNameBucket(b->entries[i].entryName), n};
                ++n;
            }
        }
    }
    // std::sort does not keep the order of equal items, so the read number settles ties and puts
    // the latest read last in its run, where BANK_find_entry looks.
    std::sort(refs, refs + n, [](const BankNameRef& a, const BankNameRef& b) {
        const s32 order = SDR_stricmp(a.entry->entryName, b.entry->entryName);
        if (order != 0) return order < 0;
        return a.bucket != b.bucket ? a.bucket < b.bucket : a.read < b.read;
    });
    bank->sortedNames = refs;
    bank->sortedCount = n;
    return true;
}

void BankDropNameIndex(BankFile* bank) {
    if (bank == nullptr || bank->sortedNames == nullptr) return;
    SDR_mem_free_lock(bank->sortedNames);
    bank->sortedNames = nullptr;
    bank->sortedCount = 0;
}

// Fills out for a deleted entry too, while returning 19. When nothing is found, out is left as it
// was.
s32 BankEntryInfo(BankFile* bank, const char* name, _BANKENTRYINFO* out) {
    if (bank == nullptr || name == nullptr || out == nullptr) return BANK_BAD_HANDLE;
    BankEntryRef* e = nullptr;
    const s32 code = BANK_find_entry(bank, &e, name);
    if (e) FillInfo(bank, e, out);
    return code;
}

// Start with *iterator null and pass it back unchanged for each next entry, in reading order with
// deleted ones included. At the end it returns 18 and resets *iterator to null, so a further call
// starts over.
s32 BankEnumEntries(BankFile* bank, BankEntryRef** iterator, _BANKENTRYINFO* out) {
    if (bank == nullptr || iterator == nullptr || out == nullptr) return BANK_BAD_HANDLE;
    BankBlock* b = bank->blocks;
    u32 i = 0;
    if (*iterator) {
        b = (*iterator)->block;
        i = (*iterator)->index + 1;
    }
    // Only the first block is entered midway; the step sets i back to 0 for those after it.
    for (; b; b = b->next, i = 0) {
        for (; i < b->entryCount; ++i) {
            if (!BankEntryVisible(b->entries[i].flags)) continue;
            *iterator = &b->entries[i];
            FillInfo(bank, &b->entries[i], out);
            return BANK_OK;
        }
    }
    *iterator = nullptr;
    return BANK_ENTRY_NOT_FOUND;
}

// A deleted entry returns 19 here, before the buffer is touched.
s32 BankReadVerifyEntry(BankFile* bank, const char* name, void** buffer, s32* bytesRead) {
    if (bytesRead) *bytesRead = 0;
    if (bank == nullptr || name == nullptr || buffer == nullptr) return BANK_BAD_HANDLE;
    if (!bank->open) return BANK_FILE_HANDLE_NOT_VALID;
    BankEntryRef* e = nullptr;
    const s32 code = BANK_find_entry(bank, &e, name);
    if (code != BANK_OK) return code;
    return BankReadVerifyRef(bank, e, buffer, bytesRead);
}

s32 BankCheckEntryData(const BankFile* bank, const BankEntryRef* e) {
    if (bank == nullptr || e == nullptr) return BANK_BAD_HANDLE;
    if (e->flags & BANK_FLAG_DELETED) return BANK_ENTRY_DELETED;
    const u32 position = BankDataPosition(bank, e);
    if (position > 0x7FFFFFFF) return BANK_FILE_ACCESS_ERROR;
    // An entry without data passes wherever it lies, as nothing will be read. In a 1000-byte file,
    // 100 bytes at position 900 fit and 101 are truncated.
    if (e->storedSize != 0 && u64(position) + e->storedSize > bank->fileLength) return BANK_TRUNCATED;
    return BANK_OK;
}

// With *buffer null it allocates storedSize bytes, which the caller then owns and releases with
// BankFreeReadEntry, even when the read or the CRC fails afterwards. A buffer the caller supplies
// must hold at least storedSize bytes.
s32 BankReadVerifyRef(BankFile* bank, BankEntryRef* e, void** buffer, s32* bytesRead) {
    if (bytesRead) *bytesRead = 0;
    if (bank == nullptr || e == nullptr || buffer == nullptr) return BANK_BAD_HANDLE;
    if (!bank->open) return BANK_FILE_HANDLE_NOT_VALID;
    const s32 check = BankCheckEntryData(bank, e);
    if (check != BANK_OK) return check;
    const u32 position = BankDataPosition(bank, e);
    if (SDS_seek(bank->fileHandle, s32(position), 0) == -1) return BANK_FILE_ACCESS_ERROR;
    if (*buffer == nullptr) {
        *buffer = SDR_mem_alloc_lock(e->storedSize);
        if (*buffer == nullptr) return BANK_OUT_OF_MEMORY;
    }
    const s32 got = e->storedSize ? SDS_read(bank->fileHandle, *buffer, s32(e->storedSize)) : 0;
    // Reported before the checks, so the caller learns the count even when the result is an error.
    if (bytesRead) *bytesRead = got;
    if (got != s32(e->storedSize)) return BANK_TRUNCATED;
    if (Crc(static_cast<const u8*>(*buffer), e->storedSize) != e->dataCrc) return BANK_CORRUPT;
    return BANK_OK;
}

// Clearing the pointer matters for reuse: a read given a null *buffer allocates a new one instead
// of writing into freed memory.
s32 BankFreeReadEntry(BankFile*, void** buffer) {
    if (buffer == nullptr) return BANK_BAD_HANDLE;
    SDR_mem_free_lock(*buffer);
    *buffer = nullptr;
    return BANK_OK;
}

const char* BankResultText(s32 code) {
    // Indexed by the BANK_RESULT value, so the order must match the enum: 9 gives the corrupt text
    // and 21 is the last.
    static const char* const texts[] = {
        "No error",
        "Out of memory",
        "Bad/NULL handle",
        "Invalid request",
        "Unsupported file type",
        "File handle not valid",
        "32-bit bankfile cannot be opened by application compiled with BANKSIZE=S64",
        "64-bit bankfile cannot be opened by application compiled with BANKSIZE=S32",
        "File version not supported",
        "File is corrupt (failed CRC or other integrity check)",
        "File is not open for writing",
        "General file access error",
        "Failed to read expected amount of data (e.g., file truncated)",
        "Failed to write data (disk full?)",
        "Operation would cause bankfile to exceed 2 GB",
        "File not found",
        "Couldn't open file for writing",
        "Couldn't open file",
        "Entry not found",
        "Entry deleted",
        "Entry already exists",
        "Unable to perform the requested operation",
    };
    if (code < 0 || code >= s32(sizeof texts / sizeof texts[0])) return "Unknown error";
    return texts[code];
}
