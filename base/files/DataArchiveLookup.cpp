#include "base/files/DataArchiveLookup.h"

#include <algorithm>
#include <cstring>

#include "base/core/EndianConversion.h"
#include "base/memory/MemoryAllocation.h"
#include "base/memory/MemoryHint.h"
#include "base/memory/ScratchArena.h"

namespace {

// Offsets of an entry's fields (big-endian u32) and of its file name.
constexpr u32 kLookupHash = 0;
constexpr u32 kLookupDirectory = 4;
constexpr u32 kLookupName = 24;

u32 LookupBig32(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    EndianConversion::BigToNative32(&v);
    return v;
}

// A character as paths compare: A-Z as a-z, '\' as '/', bytes from 0x80 as they are.
u8 Folded(char c) {
    const u8 u = u8(c);
    if (u == '\\') return '/';
    return (u >= 'A' && u <= 'Z') ? u8(u - 'A' + 'a') : u;
}

// Three-way comparison of two NUL-terminated strings, folded.
int CompareFolded(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const u8 x = Folded(*a);
        const u8 y = Folded(*b);
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
}

// The same for the first length characters of a path (none of them NUL)
// against a NUL-terminated name; reads no more of the name than of the path.
int ComparePathPart(const char* path, size_t length, const char* name) {
    for (size_t i = 0;; ++i) {
        if (i == length) return name[i] == 0 ? 0 : -1;
        if (name[i] == 0) return 1;
        const u8 x = Folded(path[i]);
        const u8 y = Folded(name[i]);
        if (x != y) return x < y ? -1 : 1;
    }
}

bool StartsWithFolded(const char* name, const char* prefix) {
    for (; *prefix != 0; ++name, ++prefix) {
        if (*name == 0 || Folded(*name) != Folded(*prefix)) return false;
    }
    return true;
}

const u8* EntryAt(const DataArchiveLookup::Index& index, u32 position) {
    return index.entryTable + size_t(position) * index.entryStride;
}

const char* EntryDirectory(const DataArchiveLookup::Index& index, u32 position) {
    return reinterpret_cast<const char*>(index.directoryTable + LookupBig32(EntryAt(index, position) + kLookupDirectory));
}

const char* EntryFileName(const DataArchiveLookup::Index& index, u32 position) {
    return reinterpret_cast<const char*>(EntryAt(index, position) + kLookupName);
}

u32 EntryHash(const DataArchiveLookup::Index& index, u32 position) {
    return LookupBig32(EntryAt(index, position) + kLookupHash);
}

// The end of the run of entries of hash that begins at from.
u32 RunEnd(const DataArchiveLookup::Index& index, u32 from) {
    const u32 hash = EntryHash(index, from);
    u32 low = from + 1;
    u32 high = index.entryCount;
    while (low < high) {
        const u32 mid = low + (high - low) / 2;
        if (EntryHash(index, mid) == hash) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return low;
}

// A block of count values of T taken through TryAlloc, given back at the end of its scope.
template <class T>
class ScratchArray {
public:
    explicit ScratchArray(u64 count)
        : values(count * sizeof(T) <= 0xFFFF0000u
                     ? static_cast<T*>(MemoryAllocation::TryAlloc((unsigned long)(count == 0 ? 1 : count * sizeof(T)), 16))
                     : nullptr) {}
    ~ScratchArray() { MemoryAllocation::Free(values, true); }
    ScratchArray(const ScratchArray&) = delete;
    ScratchArray& operator=(const ScratchArray&) = delete;
    T* Get() const { return values; }

private:
    T* values;
};

}  // namespace

bool DataArchiveLookup::NamesADirectory(const u8* directoryTable, u32 offset) {
    return offset == 0 || directoryTable[offset - 1] == 0 || directoryTable[offset] == 0;
}

bool DataArchiveLookup::Build(const Index& index, unsigned heap) {
    Release();
    // The directory walk's names: up to the end or the first empty one.
    u32 names = 0;
    for (u32 offset = 0; offset < index.directoryTableSize;) {
        const size_t length = std::strlen(reinterpret_cast<const char*>(index.directoryTable + offset));
        if (length == 0) break;
        ++names;
        offset += u32(length) + 1;
    }
    const u64 wanted = (u64(index.entryCount) + names) * sizeof(u32);
    if (wanted == 0) return true;
    if (wanted > 0xFFFF0000u || !ScratchArena::HeapHasRoom(heap, wanted)) return false;
    {
        MemoryHint only(heap, heap);
        block = static_cast<u32*>(MemoryAllocation::TryAlloc((unsigned long)wanted, 16));
    }
    if (block == nullptr) return false;
    bytes = wanted;
    entryOrder = block;
    directoryOrder = block + index.entryCount;
    directoryCount = names;

    u32 name = 0;
    for (u32 offset = 0; name < names; ++name) {
        directoryOrder[name] = offset;
        offset += u32(std::strlen(reinterpret_cast<const char*>(index.directoryTable + offset))) + 1;
    }
    const u8* table = index.directoryTable;
    std::sort(directoryOrder, directoryOrder + names, [table](u32 a, u32 b) {
        return CompareFolded(reinterpret_cast<const char*>(table + a), reinterpret_cast<const char*>(table + b)) < 0;
    });

    for (u32 i = 0; i < index.entryCount; ++i) entryOrder[i] = i;
    if (!OrderRuns(index)) {
        Release();
        return false;
    }
    return true;
}

bool DataArchiveLookup::OrderRuns(const Index& index) {
    // Entries in runs of more than one, numbered in table order.
    u64 shared = 0;
    for (u32 i = 0; i < index.entryCount;) {
        const u32 end = RunEnd(index, i);
        if (end - i > 1) shared += end - i;
        i = end;
    }
    if (shared == 0) return true;

    // Their directory offsets with their numbers, grouped by offset; each
    // group's name ranked once among the others by its folded text.
    ScratchArray<u64> byOffset(shared);
    ScratchArray<u32> groups(shared);
    ScratchArray<u32> rank(shared);
    if (byOffset.Get() == nullptr || groups.Get() == nullptr || rank.Get() == nullptr) return false;
    u32 number = 0;
    for (u32 i = 0; i < index.entryCount;) {
        const u32 end = RunEnd(index, i);
        for (u32 k = i; end - i > 1 && k < end; ++k) {
            const u32 directory = LookupBig32(EntryAt(index, k) + kLookupDirectory);
            byOffset.Get()[number] = (u64(directory) << 32) | number;
            ++number;
        }
        i = end;
    }
    u64* pairs = byOffset.Get();
    std::sort(pairs, pairs + shared);
    u32 groupCount = 0;
    for (u64 k = 0; k < shared; ++k) {
        if (k == 0 || (pairs[k] >> 32) != (pairs[k - 1] >> 32)) groups.Get()[groupCount++] = u32(k);
    }
    const u8* table = index.directoryTable;
    auto text = [table, pairs](u32 group) { return reinterpret_cast<const char*>(table + (pairs[group] >> 32)); };
    u32* firsts = groups.Get();
    std::sort(firsts, firsts + groupCount, [&text](u32 a, u32 b) { return CompareFolded(text(a), text(b)) < 0; });
    u32 r = 0;
    for (u32 g = 0; g < groupCount; ++g) {
        if (g > 0 && CompareFolded(text(firsts[g - 1]), text(firsts[g])) != 0) ++r;
        const u64 offset = pairs[firsts[g]] >> 32;
        for (u64 k = firsts[g]; k < shared && (pairs[k] >> 32) == offset; ++k) rank.Get()[u32(pairs[k])] = r;
    }

    // Each run by directory rank, file name, table position.
    u32 first = 0;  // number of the run's first entry
    for (u32 i = 0; i < index.entryCount;) {
        const u32 end = RunEnd(index, i);
        if (end - i > 1) {
            // An entry's rank by its table position: position - i + first.
            const u32* ranks = rank.Get();
            const u32 shift = first;
            const u32 start = i;
            auto rankOf = [ranks, shift, start](u32 position) { return ranks[position - start + shift]; };
            std::sort(entryOrder + i, entryOrder + end, [&index, &rankOf](u32 a, u32 b) {
                if (rankOf(a) != rankOf(b)) return rankOf(a) < rankOf(b);
                const int names = CompareFolded(EntryFileName(index, a), EntryFileName(index, b));
                return names != 0 ? names < 0 : a < b;
            });
            first += end - i;
        }
        i = end;
    }
    return true;
}

void DataArchiveLookup::Release() {
    MemoryAllocation::Free(block, true);
    block = entryOrder = directoryOrder = nullptr;
    directoryCount = 0;
    bytes = 0;
}

int DataArchiveLookup::FindEntry(const Index& index, const char* path, u32 hash) const {
    u32 low = 0;
    u32 high = index.entryCount;
    while (low < high) {
        const u32 mid = low + (high - low) / 2;
        if (EntryHash(index, mid) < hash) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    if (low == index.entryCount || EntryHash(index, low) != hash) return -1;
    const u32 end = RunEnd(index, low);

    // The path's directory part (up to and with its last separator) and file part.
    size_t directoryLength = 0;
    for (const char* p = path; *p != 0; ++p) {
        if (*p == '/' || *p == '\\') directoryLength = size_t(p - path) + 1;
    }
    const char* file = path + directoryLength;
    // Entry against path: directory first, then file name.
    auto compare = [&](u32 position) {
        const int directory = -ComparePathPart(path, directoryLength, EntryDirectory(index, position));
        return directory != 0 ? directory : CompareFolded(EntryFileName(index, position), file);
    };
    // The first of the run's order not before the path.
    u32 from = low;
    u32 to = end;
    while (from < to) {
        const u32 mid = from + (to - from) / 2;
        if (compare(entryOrder[mid]) < 0) {
            from = mid + 1;
        } else {
            to = mid;
        }
    }
    return from < end && compare(entryOrder[from]) == 0 ? int(entryOrder[from]) : -1;
}

bool DataArchiveLookup::BeginsADirectory(const Index& index, const char* path) const {
    const u8* table = index.directoryTable;
    const u32* at = std::lower_bound(directoryOrder, directoryOrder + directoryCount, path, [table](u32 name, const char* p) {
        return CompareFolded(reinterpret_cast<const char*>(table + name), p) < 0;
    });
    return at != directoryOrder + directoryCount && StartsWithFolded(reinterpret_cast<const char*>(table + *at), path);
}
