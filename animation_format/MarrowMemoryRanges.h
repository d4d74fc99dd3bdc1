#pragma once
// Where a walker may read: the loaded section blocks of a file, or (for trees
// the program built itself) everything. Walkers of loaded files check every
// object, string and type definition against these ranges before reading it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "animation_format/MarrowDataType.h"
#include "animation_format/MarrowRuntimeAllocator.h"

namespace marrow {

struct file;

class memory_ranges {
public:
    static memory_ranges Unbounded();
    static memory_ranges ForFile(const file& File);
    // A raw image loaded in place, [Begin, Begin + Size), whose root is of the
    // program's type RootType: the image and the program's definitions
    // reachable from RootType (records and names).
    static memory_ranges ForImage(const void* Begin, u64 Size, const data_type_definition* RootType);

    // [Address, Address + Size) lies inside one range.
    bool Contains(const void* Address, u64 Size) const;
    // The bytes from Address to the end of the range that holds it (0 if none).
    u64 BytesAvailable(const void* Address) const;
    // The bytes of all ranges (the largest u64 for everything).
    u64 TotalBytes() const;

private:
    struct range {
        const u8* Begin;
        const u8* End;
    };
    // The range that may hold Address: the last to begin at or before it
    // (Sorted), or null.
    const range* Candidate(const u8* Address) const;
    std::vector<range> Ranges;
    bool Everything = false;
    // Ascending and not overlapping: a lookup bisects instead of scanning, so
    // a file of many sections costs no more per object than one of a few.
    bool Sorted = false;
};

// What a checked type costs to walk.
struct type_shape {
    u64 ObjectSize;    // bytes of one object in this platform's layout
    u64 MemberVisits;  // member records visited per object, inline members expanded
};

// Upper bounds a checked type must respect.
constexpr u32 MaximumInlineDepth = 32;
constexpr u64 MaximumMemberVisitsPerObject = u64(1) << 16;

// Checks a type definition that came from a file: its records (and those of
// its inline members, recursively) lie inside the ranges, every member type
// is known, widths are not negative, inline members are neither empty nor
// cyclic, and the sizes stay within int32. Results are cached per type.
// The cache and the spans come from the runtime's allocator: a definition
// starts on a 4-byte boundary inside the ranges, so they hold at most one
// entry per 4 bytes of the ranges (some 16 bytes of table per file byte). A
// request the heaps refuse throws std::bad_alloc out of Check; the walk that
// owns the checker catches it, refuses the file and uses the checker no more.
class type_checker {
public:
    explicit type_checker(const memory_ranges& Ranges) : Ranges(Ranges) {}
    bool Check(const data_type_definition* Type, type_shape* Shape = nullptr);
    // A zero-terminated string inside the ranges.
    bool CheckString(const char* String) const;
    // The bytes of every definition checked so far, its end record included,
    // once each and in no order: [Begin, End) as addresses.
    struct definition_span {
        std::uintptr_t Begin;
        std::uintptr_t End;
    };
    const runtime_vector<definition_span>& Definitions() const { return Spans; }

private:
    bool CheckAt(const data_type_definition* Type, u32 Depth, type_shape* Shape);
    const memory_ranges& Ranges;
    runtime_hash_map<const data_type_definition*, type_shape> Checked;
    runtime_vector<definition_span> Spans;
};

}  // namespace marrow
