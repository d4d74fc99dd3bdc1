/*
 * Builds the set of address ranges a walker may read and checks type definitions against it.
 * ForFile sorts its ranges so lookups can bisect, ForImage leaves them unsorted and has them
 * scanned, and Unbounded does without ranges altogether. type_checker asks Contains before it
 * reads a record and keeps the shapes it has worked out in Checked, so the ranges must outlive the
 * checker that refers to them.
 */
#include "animation_format/MarrowMemoryRanges.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "animation_format/MarrowFile.h"

namespace marrow {

memory_ranges memory_ranges::Unbounded() {
    memory_ranges ranges;
    ranges.Everything = true;
    return ranges;
}

memory_ranges memory_ranges::ForImage(const void* Begin, u64 Size, const data_type_definition* RootType) {
    memory_ranges ranges;
    const u8* begin = static_cast<const u8*>(Begin);
    if (begin) {
        ranges.Ranges.push_back({begin, begin + Size});
    }
    // The program's own definitions are trusted: each added once.
    std::vector<const data_type_definition*> pending{RootType};
    // Definitions may refer to each other in a circle; a type already entered is passed over,
    // which ends the loop.
    std::unordered_map<const data_type_definition*, bool> added;
    while (!pending.empty()) {
        const data_type_definition* type = pending.back();
        pending.pop_back();
        if (!type || !added.emplace(type, true).second) {
            continue;
        }
        const data_type_definition* member = type;
        for (; member->Type != EndMember; ++member) {
            // Copies: the records are packed.
            const char* name = member->Name;
            const data_type_definition* reference = member->ReferenceType;
            if (name) {
                const u8* bytes = reinterpret_cast<const u8*>(name);
                ranges.Ranges.push_back({bytes, bytes + std::strlen(name) + 1});
            }
            pending.push_back(reference);
        }
        // member stops at the end record, so member + 1 takes that record into the range.
        ranges.Ranges.push_back({reinterpret_cast<const u8*>(type), reinterpret_cast<const u8*>(member + 1)});
    }
    return ranges;
}

memory_ranges memory_ranges::ForFile(const file& File) {
    memory_ranges ranges;
    if (!File.Header) {
        return ranges;
    }
    const mrw_section* sections = GetMRWSectionArray(File.Header);
    for (s32 i = 0; i < File.SectionCount; ++i) {
        const u8* block = static_cast<const u8*>(File.Sections[i]);
        if (block) {
            ranges.Ranges.push_back({block, block + sections[i].ExpandedSize});
        }
    }
    // std::less orders pointers into unrelated blocks, where the built-in < promises nothing.
    std::sort(ranges.Ranges.begin(), ranges.Ranges.end(),
              [](const range& A, const range& B) { return std::less<const u8*>()(A.Begin, B.Begin); });
    ranges.Sorted = true;
    for (std::size_t i = 1; i < ranges.Ranges.size(); ++i) {
        // Blocks a caller supplied may overlap: those are scanned.
        ranges.Sorted = ranges.Sorted && !std::less<const u8*>()(ranges.Ranges[i].Begin, ranges.Ranges[i - 1].End);
    }
    return ranges;
}

// upper_bound finds the first range that begins after Address; the one before it is the candidate.
// With ranges beginning at 100 and 200, address 150 gives the first and address 90 gives null. The
// caller still has to compare End.
const memory_ranges::range* memory_ranges::Candidate(const u8* Address) const {
    auto after = std::upper_bound(Ranges.begin(), Ranges.end(), Address, [](const u8* A, const range& R) {
        return std::less<const u8*>()(A, R.Begin);
    });
    return after == Ranges.begin() ? nullptr : &*(after - 1);
}

bool memory_ranges::Contains(const void* Address, u64 Size) const {
    if (Everything) {
        return Address != nullptr;
    }
    const u8* p = static_cast<const u8*>(Address);
    if (Sorted) {
        // Ranges may touch: the one that begins at p is the candidate, and
        // the one that ends there could only hold nothing, as this one does.
        const range* r = Candidate(p);
        // Size is compared with the bytes left, not added to p, so a huge Size cannot wrap around.
        // p == End passes for Size 0.
        return r && p <= r->End && Size <= u64(r->End - p);
    }
    for (const range& r : Ranges) {
        if (p >= r.Begin && p <= r.End && Size <= u64(r.End - p)) {
            return true;
        }
    }
    return false;
}

u64 memory_ranges::BytesAvailable(const void* Address) const {
    if (Everything) {
        return Address ? std::numeric_limits<u64>::max() : 0;
    }
    const u8* p = static_cast<const u8*>(Address);
    if (Sorted) {
        const range* r = Candidate(p);
        return r && p < r->End ? u64(r->End - p) : 0;
    }
    for (const range& r : Ranges) {
        if (p >= r.Begin && p < r.End) {
            return u64(r.End - p);
        }
    }
    return 0;
}

u64 memory_ranges::TotalBytes() const {
    if (Everything) {
        return std::numeric_limits<u64>::max();
    }
    u64 total = 0;
    for (const range& r : Ranges) {
        // Bytes that two ranges share are counted twice.
        total += u64(r.End - r.Begin);
    }
    return total;
}

// Shape is written on success alone.
bool type_checker::Check(const data_type_definition* Type, type_shape* Shape) {
    type_shape shape{};
    if (!CheckAt(Type, 0, &shape)) {
        return false;
    }
    if (Shape) {
        *Shape = shape;
    }
    return true;
}

bool type_checker::CheckString(const char* String) const {
    u64 available = Ranges.BytesAvailable(String);
    if (available == 0) {
        return false;
    }
    if (available == std::numeric_limits<u64>::max()) {
        return true;  // the program's own memory
    }
    // The search stops at the end of the range, so a string without a terminator there is refused.
    return std::memchr(String, 0, static_cast<std::size_t>(available)) != nullptr;
}

// Sums the sizes and visits of a definition's records, recursing into inline members. A type
// enters Checked after its end record, so one that contains itself is not found there and fails at
// the depth limit.
bool type_checker::CheckAt(const data_type_definition* Type, u32 Depth, type_shape* Shape) {
    if (!Type || Depth > MaximumInlineDepth) {
        return false;
    }
    auto cached = Checked.find(Type);
    if (cached != Checked.end()) {
        *Shape = cached->second;
        return true;
    }
    u64 size = 0;
    u64 visits = 0;
    for (const data_type_definition* member = Type;; ++member) {
        // Alignment and range come before the first read of the record, as member may point
        // anywhere.
        if (reinterpret_cast<std::uintptr_t>(member) % alignof(data_type_definition) != 0 ||
            !Ranges.Contains(member, sizeof *member)) {
            return false;
        }
        s32 memberType = member->Type;
        if (memberType == EndMember) {
            Spans.push_back({reinterpret_cast<std::uintptr_t>(Type), reinterpret_cast<std::uintptr_t>(member + 1)});
            break;
        }
        if (memberType < 0 || memberType >= OnePastLastMemberType || member->ArrayWidth < 0) {
            return false;
        }
        // Pointer members are always one unit, whatever their stored width.
        u64 width = IsPointerMemberType(memberType) || member->ArrayWidth == 0 ? 1 : u64(member->ArrayWidth);
        ++visits;
        if (memberType == InlineMember) {
            type_shape inner{};
            if (!CheckAt(member->ReferenceType, Depth + 1, &inner) || inner.ObjectSize == 0) {
                return false;
            }
            size += width * inner.ObjectSize;
            visits += width * inner.MemberVisits;
        } else {
            // Pointer-bearing members are sized for the 64-bit layout.
            size += width * u64(GetMemberUnitSizePlatform(memberType, 64));
        }
        // Tested after each member: width and ObjectSize are both below 2^31, so the product fits
        // u64 before this refuses it.
        if (size > u64(std::numeric_limits<s32>::max()) || visits > MaximumMemberVisitsPerObject) {
            return false;
        }
    }
    *Shape = type_shape{size, visits};
    Checked.emplace(Type, *Shape);
    return true;
}

}  // namespace marrow
