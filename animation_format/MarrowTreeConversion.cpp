/*
 * Converts objects from the layout of one type definition to that of another, pairing members by
 * name without regard to ASCII case. A tree is walked twice by the same code: a counting pass adds
 * up the output bytes, then a writing pass fills a block, so both passes must take the same sizes
 * in the same order. For each object ConvertData copies values and raw pointers, then
 * ConvertPointers replaces pointers to objects whose layout differs with converted copies. Remap
 * finally redirects pointers inside the block that still name a converted source object. Parts
 * whose definitions match stay shared with the source, which must therefore outlive the result.
 */
#include "animation_format/MarrowTreeConversion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "animation_format/MarrowCurve.h"
#include "animation_format/MarrowMemoryRanges.h"
#include "animation_format/MarrowRuntimeAllocator.h"
#include "animation_format/MarrowStoredStructures.h"
#include "platform/marrow/MarrowAllocator.h"
#include "platform/marrow/MarrowLog.h"

namespace marrow {
namespace {

#define ConversionError(...) MarrowLogError(DataTypeLogMessage, __VA_ARGS__)

constexpr u32 HostPointerSize = sizeof(void*);
// Objects and inline members nest at most this deep in a converted tree: the
// walks recurse per level and must fit a loader's 256 KB stack in every build
// (the program's own trees nest a dozen levels).
constexpr u32 MaximumDepth = 64;
// A tree converted out of a loaded file takes at most this much output: a
// fixed allowance and a multiple of the file's bytes. Converting a file of
// an older layout copies what changed and shares the rest, so only a damaged
// file (arrays of empty elements, arrays copied once per reference) asks for
// more; its walk stays as short as its output.
constexpr u64 OutputAllowance = u64(1) << 20;
// A file of 100,000 bytes may produce 1,048,576 + 16 * 100,000 = 2,648,576 bytes of output.
constexpr u64 OutputPerFileByte = 16;
// The walk's tables (objects converted, slots remapped, definitions checked
// and compared) come from the runtime's allocator, which may refuse: a refusal
// fails the conversion. For a tree inside a loaded file they hold at most
// TableAllowance + TablePerFileByte bytes per file byte, counted at
// TableEntryBytes an entry (a node and its bucket); a file's objects and
// slots take at least four of its bytes each, so a sound file needs well
// under half of that.
constexpr u64 TableAllowance = u64(1) << 20;
constexpr u64 TablePerFileByte = 32;
// For a file of 48,000 bytes the limit is (1,048,576 + 32 * 48,000) / 48 = 53,845 entries over all
// the tables together.
constexpr u64 TableEntryBytes = 48;

// The legacy curve layout, converted into a DaK32fC32f curve on the fly.
const data_type_definition OldCurveType[] = {
    DefineMember(Int32Member, "Degree"),
    DefineMember(ReferenceToArrayMember, "Knots", Real32Type),
    DefineMember(ReferenceToArrayMember, "Controls", Real32Type),
    EndOfDefinition(),
};

#pragma pack(push, 4)
// ConvertData fills this through OldCurveType, so the fields must keep that definition's order
// without padding. Packing to 4 puts each pointer directly behind its count: 4 + (4 + 8) + (4 + 8)
// = 28 bytes.
struct old_curve {
    s32 Degree;
    s32 KnotCount;
    f32* Knots;
    s32 ControlCount;
    f32* Controls;
};
#pragma pack(pop)
static_assert(sizeof(old_curve) == 28);

// Folds A to Z only, independent of the locale; other bytes compare as they are.
char FoldCase(char C) { return C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : C; }

// A null name matches only another null name. The loop stops at the first difference or at A's
// end, and the last comparison decides: "Knots" against "knotsX" stops with the terminator facing
// 'X' and fails.
bool NamesMatch(const char* A, const char* B) {
    if (!A || !B) {
        return A == B;
    }
    for (; *A && FoldCase(*A) == FoldCase(*B); ++A, ++B) {
    }
    return FoldCase(*A) == FoldCase(*B);
}

// Strings are left out because they convert to and from numbers as values do; inline members are
// left out because their contents are walked in place.
bool IsPointerMember(s32 Type) {
    return Type == ReferenceMember || Type == ReferenceToArrayMember || Type == ArrayOfReferencesMember ||
           Type == VariantReferenceMember || Type == ReferenceToVariantArrayMember || Type == EmptyReferenceMember;
}

s32 ReadS32(const u8* At) {
    s32 value;
    std::memcpy(&value, At, 4);
    return value;
}

// Rounds by adding 0.5 and keeping the integer part, within int32.
s32 RoundToInt32(f64 Value) {
    // The cast below cuts toward zero, so 2.5 gives 3, -2.7 gives -2 and -1.2 gives 0.
    Value += 0.5;
    // Written as a negated comparison so that NaN, which fails every ordered comparison, lands
    // here too and becomes 0. The limits are tested before the cast because casting a value
    // outside int32 is undefined.
    if (!(Value > -2147483648.0)) {
        return std::isnan(Value) ? 0 : std::numeric_limits<s32>::min();
    }
    if (Value >= 2147483647.0) {
        return std::numeric_limits<s32>::max();
    }
    return s32(Value);
}

// Both values read the first unit of a source member.
s32 ToInt32(s32 Type, const u8* At) {
    switch (Type) {
        case StringMember: {
            // strtod reads up to the first character that cannot belong to a number, so "12abc"
            // gives 12 and text without a number gives 0. The string must be checked before this
            // call, as CopyMember does with SourceString.
            const char* text = static_cast<const char*>(ReadPointerSlot(At));
            return text ? RoundToInt32(std::strtod(text, nullptr)) : 0;
        }
        case Real32Member: {
            f32 v;
            std::memcpy(&v, At, 4);
            return RoundToInt32(v);
        }
        case Int8Member:
            return s8(At[0]);
        case UInt8Member:
            return At[0];
        case Int16Member: {
            s16 v;
            std::memcpy(&v, At, 2);
            return v;
        }
        case UInt16Member: {
            u16 v;
            std::memcpy(&v, At, 2);
            return v;
        }
        // An unsigned value keeps its bits, so one above 2,147,483,647 comes back negative;
        // FormatAsText casts it back to u32 before printing.
        case Int32Member:
        case UInt32Member:
            return ReadS32(At);
        // The normalised kinds stand for fractions, so the result is the nearest whole number,
        // found without floating point: 64 / 127 lies just above one half and gives 1, while 63 /
        // 127 lies just below and gives 0.
        case BinormalInt8Member: {
            s32 v = s8(At[0]);
            return v > 63 ? 1 : v < -63 ? -1 : 0;
        }
        case NormalUInt8Member:
            return At[0] > 127 ? 1 : 0;
        case BinormalInt16Member: {
            s16 v;
            std::memcpy(&v, At, 2);
            return v > 16383 ? 1 : v < -16383 ? -1 : 0;
        }
        case NormalUInt16Member: {
            u16 v;
            std::memcpy(&v, At, 2);
            return v > 32767 ? 1 : 0;
        }
        case Real16Member: {
            u16 v;
            std::memcpy(&v, At, 2);
            return RoundToInt32(Real16ToReal32(v));
        }
        default:
            return 0;
    }
}

// Normalised kinds are divided by the largest value of their integer type, so a signed byte of 127
// gives 1.0 and one of -128 gives about -1.008. Types without a numeric value give 0.
f32 ToReal32(s32 Type, const u8* At) {
    switch (Type) {
        case StringMember: {
            const char* text = static_cast<const char*>(ReadPointerSlot(At));
            return text ? f32(std::strtod(text, nullptr)) : 0.0f;
        }
        case Real32Member: {
            f32 v;
            std::memcpy(&v, At, 4);
            return v;
        }
        case Int8Member:
            return f32(s8(At[0]));
        case UInt8Member:
            return f32(At[0]);
        case Int16Member:
        case BinormalInt16Member: {
            s16 v;
            std::memcpy(&v, At, 2);
            return Type == Int16Member ? f32(v) : f32(v) / 32767.0f;
        }
        case UInt16Member:
        case NormalUInt16Member: {
            u16 v;
            std::memcpy(&v, At, 2);
            return Type == UInt16Member ? f32(v) : f32(v) / 65535.0f;
        }
        case Int32Member:
            return f32(ReadS32(At));
        case UInt32Member:
            return f32(u32(ReadS32(At)));
        case BinormalInt8Member:
            return f32(s8(At[0])) / 127.0f;
        case NormalUInt8Member:
            return f32(At[0]) / 255.0f;
        case Real16Member: {
            u16 v;
            std::memcpy(&v, At, 2);
            return Real16ToReal32(v);
        }
        default:
            return 0.0f;
    }
}

// Normalised integers count as real because their value is a fraction; FormatAsText would print
// most of them as 0 or 1 if it took them for integers.
bool IsRealValued(s32 Type) {
    return Type == Real32Member || Type == BinormalInt8Member || Type == NormalUInt8Member ||
           Type == BinormalInt16Member || Type == NormalUInt16Member || Type == Real16Member;
}

bool IsUnsigned(s32 Type) { return Type == UInt8Member || Type == UInt16Member || Type == UInt32Member; }

// Text of a source member for a destination string; false when it has none.
bool FormatAsText(s32 Type, const u8* At, char (&Text)[257]) {
    // These kinds have no single number to print. For the others only the first unit is formatted,
    // even when the member is an array.
    if (Type == TransformMember || Type == EndMember || Type == InlineMember || IsPointerMember(Type) ||
        Type == RemovedMember) {
        return false;
    }
    if (IsRealValued(Type)) {
        // Six significant digits: a NormalUInt8 of 128 is 128 / 255 and prints as 0.501961.
        std::snprintf(Text, sizeof Text, "%.6g", f64(ToReal32(Type, At)));
    } else if (IsUnsigned(Type)) {
        std::snprintf(Text, sizeof Text, "%u", u32(ToInt32(Type, At)));
    } else {
        std::snprintf(Text, sizeof Text, "%d", ToInt32(Type, At));
    }
    return true;
}

// A source object converted to one destination type. One object reached as
// two destination types is converted once per type, so every converted
// pointer names storage of the size its type reads.
struct converted_key {
    const void* Source;
    const data_type_definition* DestType;
    bool operator==(const converted_key&) const = default;
};
// Equality is decided by the key's operator==, so two keys with the same hash cost time but are
// never confused.
struct converted_key_hash {
    std::size_t operator()(const converted_key& K) const {
        return std::hash<const void*>()(K.Source) * 31 + std::hash<const void*>()(K.DestType);
    }
};

// The state of one pass. Used is both the byte count and the offset of the next free output byte,
// and Failed stays set once raised, which stops the walks. Ranges and Checker are set together for
// a tree inside a loaded file; without them the source checks let everything through and the
// limits keep their wide defaults.
struct conversion_context {
    // Empties each destination member before it is filled. Merging turns this off, so members
    // without a match in the source keep their values.
    bool Reset = true;
    bool Writing = false;
    bool HasOutput = false;  // false for single objects: no place for text
    bool Failed = false;
    s64 Used = 0;
    // Sizes are handed back as s32, so even a tree without ranges may not grow past this.
    s64 OutputLimit = std::numeric_limits<s32>::max();
    u8* Memory = nullptr;
    // Receives the pointer slots a counting pass would write, where the destination address is
    // only a dummy.
    u8 Scratch[16] = {};
    // Objects already placed in the output, so a second reference or a cycle gets the same copy.
    // Array elements are not entered, since they are placed by their array.
    runtime_hash_map<converted_key, void*, converted_key_hash> ObjectMap;
    // Addresses of the pointer members Remap has handled, which ends its walk on cycles.
    runtime_hash_set<const void*> Visited;
    const memory_ranges* Ranges = nullptr;
    std::optional<type_checker> Checker;
    runtime_hash_set<const data_type_definition*> DeepChecked;
    // Whether a source definition is shared unchanged as a destination
    // definition: decided once per pair, not once per object reached.
    runtime_hash_map<converted_key, bool, converted_key_hash> SharedDefinitions;
    // Entries in the four tables, and the most a tree inside a file may make.
    u64 TableEntries = 0;
    u64 TableLimit = std::numeric_limits<u64>::max();

    // The next Size bytes of the output (a dummy address when counting).
    u8* Take(s64 Size) {
        // Address 1 is never dereferenced. It only has to differ from null, because
        // ConvertObjectInTree takes a null Storage to mean that the object has no place yet.
        u8* at = Writing ? Memory + Used : reinterpret_cast<u8*>(std::uintptr_t(1));
        Used += Size;
        // Used is 64 bits wide, so a total beyond 2 GB is seen here instead of wrapping.
        if (Used > OutputLimit) {
            Fail(OutputLimit < std::numeric_limits<s32>::max() ? "the converted tree is too large for its file"
                                                               : "the converted tree exceeds 2 GB");
        }
        return at;
    }
    // Where a destination write goes: the scratch area when counting.
    u8* Out(u8* At) { return Writing ? At : Scratch; }
    // Logs the first reason only. The caller has to return or test Failed itself, as nothing is
    // thrown.
    void Fail(const char* Why) {
        if (!Failed) {
            ConversionError("ConvertTree: %s", Why);
        }
        Failed = true;
    }
    // Source checks: only for trees inside a loaded file. A definition is
    // checked with everything it reaches (records, names, referenced
    // definitions), since comparing definitions walks all of that.
    bool SourceTypeDeep(const data_type_definition* Type) {
        // Uses a list of its own instead of recursion, so a long chain of definitions takes no
        // stack. DeepChecked ends cycles and keeps a definition that many objects share from being
        // checked again.
        runtime_vector<const data_type_definition*> pending{Type};
        while (!pending.empty()) {
            const data_type_definition* type = pending.back();
            pending.pop_back();
            if (!type || !DeepChecked.insert(type).second) {
                continue;
            }
            if (!TableEntry()) {
                return false;
            }
            // Alignment comes first, before any record is read through the pointer.
            if (reinterpret_cast<std::uintptr_t>(type) % alignof(data_type_definition) != 0 ||
                !Checker->Check(type)) {
                return false;
            }
            for (const data_type_definition* member = type; member->Type != EndMember; ++member) {
                if (member->Name && !Checker->CheckString(member->Name)) {
                    return false;
                }
                const data_type_definition* reference = member->ReferenceType;
                pending.push_back(reference);
            }
        }
        return true;
    }
    // A null type passes as one without members and leaves Size untouched, so callers set it to 0
    // beforehand. A type that fails the check also fails the whole conversion.
    bool SourceType(const data_type_definition* Type, u64* Size = nullptr) {
        if (!Type) {
            return true;
        }
        type_shape shape{};
        if (Checker && (!SourceTypeDeep(Type) || !Checker->Check(Type, &shape))) {
            Fail("a source type definition lies outside the file");
            return false;
        }
        if (Size) {
            *Size = Checker ? shape.ObjectSize : u64(GetTotalObjectSize(Type));
        }
        return true;
    }
    // The output and table limits of a tree inside Ranges.
    void LimitOutput() {
        if (Ranges) {
            const u64 total = Ranges->TotalBytes();
            // Dividing the limit instead of multiplying the total avoids overflow. Files above
            // 134,152,191 bytes simply get the int32 maximum.
            const u64 limit = total > (u64(std::numeric_limits<s32>::max()) - OutputAllowance) / OutputPerFileByte
                                  ? u64(std::numeric_limits<s32>::max())
                                  : OutputAllowance + OutputPerFileByte * total;
            OutputLimit = s64(limit);
            // Keeps the product below half the 64-bit range, so adding the allowance cannot
            // overflow.
            const u64 cap = std::numeric_limits<u64>::max() / 2 / TablePerFileByte;
            TableLimit = (TableAllowance + TablePerFileByte * std::min(total, cap)) / TableEntryBytes;
        }
    }
    // Counts an entry just added to a table; false (failed) past the limit.
    bool TableEntry() {
        if (++TableEntries > TableLimit) {
            Fail("the conversion's tables are too large for its file");
            return false;
        }
        return true;
    }
    bool SourceBytes(const void* At, u64 Size) {
        if (Ranges && !Ranges->Contains(At, Size)) {
            Fail("a source object lies outside the file");
            return false;
        }
        return true;
    }
    // A null string is allowed and passes, as does any string when there is no Checker.
    bool SourceString(const char* Text) {
        if (Text && Checker && !Checker->CheckString(Text)) {
            Fail("a source string lies outside the file");
            return false;
        }
        return true;
    }
};

// The matching member of a source object, checking its names when needed.
bool FindSourceMember(conversion_context& C, const data_type_definition* Type, const u8* Object, const char* Name,
                      variant* Result) {
    Result->Type = nullptr;
    Result->Object = nullptr;
    if (!Type) {
        return false;
    }
    // Definitions hold no offsets; a member's place is the sum of the sizes of the members before
    // it.
    u64 offset = 0;
    for (const data_type_definition* member = Type; member->Type != EndMember; ++member) {
        // The name must be checked before NamesMatch reads it. False can therefore mean a failed
        // conversion as well as a missing member, and callers tell the two apart by C.Failed.
        if (!C.SourceString(member->Name)) {
            return false;
        }
        // With duplicate names the first member wins.
        if (NamesMatch(member->Name, Name)) {
            Result->Type = member;
            Result->Object = const_cast<u8*>(Object) + offset;
            return true;
        }
        offset += u64(GetMemberTypeSize(*member));
    }
    return false;
}

// Does the definition reach Curve2Type anywhere?
bool ContainsCurve(const data_type_definition* Type, std::unordered_set<const data_type_definition*>* Seen) {
    // Definitions may refer back to themselves; Seen ends such cycles, and a definition met again
    // adds nothing new to the answer.
    if (!Type || !Seen->insert(Type).second) {
        return false;
    }
    // Compared by address, so only the program's own curve definition counts, not an equal one
    // stored in a file.
    if (Type == Curve2Type) {
        return true;
    }
    for (const data_type_definition* member = Type; member->Type != EndMember; ++member) {
        if (member->ReferenceType && ContainsCurve(member->ReferenceType, Seen)) {
            return true;
        }
    }
    return false;
}

// Equal definitions are not enough: a type that reaches a curve is converted anyway, because
// ConvertPointers finishes each converted curve2 with CurveInitializeFormat, and the source itself
// must not be written.
bool SharedUnchanged(conversion_context& C, const data_type_definition* Source, const data_type_definition* Dest) {
    const converted_key key{Source, Dest};
    const auto found = C.SharedDefinitions.find(key);
    if (found != C.SharedDefinitions.end()) {
        return found->second;
    }
    std::unordered_set<const data_type_definition*> seen;
    const bool shared = DataTypesAreEqualWithNames(Source, Dest) && !ContainsCurve(Dest, &seen);
    C.SharedDefinitions.emplace(key, shared);
    // The result can be ignored, since a refusal sets Failed and the walks stop on that.
    C.TableEntry();
    return shared;
}

// Takes the records from Member up to the end marker as a definition of their own, so it holds
// where the rest of a destination type is exactly the record list of a curve2.
bool IsCurveFromHere(const data_type_definition* Member) { return DataTypesAreEqualWithNames(Member, Curve2Type); }

void CopyMember(conversion_context& C, const data_type_definition& D, u8* DestAt, const data_type_definition& S,
                const u8* SourceAt) {
    const s32 destSize = GetMemberTypeSize(D);
    const s32 sourceSize = GetMemberTypeSize(S);
    // Checked in the counting pass too, so a member outside the file is refused before any output
    // is allocated.
    if (!C.SourceBytes(SourceAt, u64(sourceSize))) {
        return;
    }
    // Equal kinds are copied as raw bytes, up to the smaller of both sizes: three floats into an
    // array of four copy 12 bytes and leave the fourth float alone. Pointers are copied the same
    // way and keep naming the source until ConvertPointers or Remap replaces them.
    if (D.Type == S.Type) {
        if (C.Writing) {
            std::memcpy(DestAt, SourceAt, std::size_t(std::min(destSize, sourceSize)));
        }
        return;
    }
    // No other kind of member can supply a pointer or a transform, so the destination keeps what
    // it held, which is the empty value after a reset.
    if (IsPointerMember(D.Type) || D.Type == TransformMember) {
        return;
    }
    if (D.Type == StringMember) {
        char text[257];
        // New text needs room in the output block. A single object has none, so its string member
        // is left as it was.
        if (S.Type == StringMember || !C.HasOutput) {
            return;
        }
        if (S.Type == StringMember && !C.SourceString(static_cast<const char*>(ReadPointerSlot(SourceAt)))) {
            return;
        }
        if (!FormatAsText(S.Type, SourceAt, text)) {
            return;
        }
        // Rounded up to whole 4-byte units so that the text does not disturb the alignment of what
        // is taken next: "12.5" needs 5 bytes with its terminator and takes 8. The counting pass
        // formats the text as well, because its length is part of the size.
        s64 length = s64(std::strlen(text)) + 1;
        u8* at = C.Take((length + 3) & ~s64(3));
        if (C.Writing) {
            std::memcpy(at, text, std::size_t(length));
            WritePointerSlot(DestAt, at);
        }
        return;
    }
    // Nothing below takes output, so a counting pass is done here.
    if (!C.Writing) {
        return;
    }
    if (S.Type == StringMember && !C.SourceString(static_cast<const char*>(ReadPointerSlot(SourceAt)))) {
        return;
    }
    // Surplus source units are dropped and surplus destination units are left alone. Each side
    // steps by its own unit size, so bytes converted to floats are read 1 apart and written 4
    // apart.
    const s32 units = std::min(GetMemberArrayWidth(D), GetMemberArrayWidth(S));
    const s32 destUnit = GetMemberUnitSize(D);
    const s32 sourceUnit = GetMemberUnitSize(S);
    for (s32 i = 0; i < units; ++i) {
        const u8* from = SourceAt + i * sourceUnit;
        u8* to = DestAt + i * destUnit;
        switch (D.Type) {
            case Real32Member: {
                f32 v = ToReal32(S.Type, from);
                std::memcpy(to, &v, 4);
                break;
            }
            case Int8Member:
            case UInt8Member:
                // One case serves both signs, since only the low eight bits are kept: 200 is
                // stored as the byte 200, which an Int8Member reads as -56.
                to[0] = u8(ToInt32(S.Type, from));
                break;
            case Int16Member:
            case UInt16Member: {
                u16 v = u16(ToInt32(S.Type, from));
                std::memcpy(to, &v, 2);
                break;
            }
            case Int32Member:
            case UInt32Member: {
                s32 v = ToInt32(S.Type, from);
                std::memcpy(to, &v, 4);
                break;
            }
            case BinormalInt8Member:
            case NormalUInt8Member:
                // Scales the fraction to the integer range before rounding: 0.5 into a NormalUInt8
                // is 127.5 and is stored as 128.
                to[0] = u8(RoundToInt32(f64(ToReal32(S.Type, from)) * (D.Type == BinormalInt8Member ? 127 : 255)));
                break;
            case BinormalInt16Member:
            case NormalUInt16Member: {
                u16 v = u16(RoundToInt32(f64(ToReal32(S.Type, from)) * (D.Type == BinormalInt16Member ? 32767 : 65535)));
                std::memcpy(to, &v, 2);
                break;
            }
            case Real16Member: {
                u16 v;
                if (S.Type == Real16Member) {
                    std::memcpy(&v, from, 2);
                } else {
                    v = Real32ToReal16(ToReal32(S.Type, from));
                }
                std::memcpy(to, &v, 2);
                break;
            }
            default:
                break;
        }
    }
}

// Whether a walk over DestType's members at Depth goes ahead; a nesting
// deeper than the limit fails the conversion with TooDeep.
bool StartWalk(conversion_context& C, const data_type_definition* DestType, u32 Depth, const char* TooDeep) {
    if (!DestType || C.Failed) {
        return false;
    }
    // Depth 64 is still walked and 65 fails. The check also ends a tree whose inline or array
    // nesting never stops.
    if (Depth > MaximumDepth) {
        C.Fail(TooDeep);
        return false;
    }
    return true;
}

using member_walk = void (*)(conversion_context& C, const data_type_definition* SourceType, const u8* Source,
                             const data_type_definition* DestType, u8* Dest, u32 Depth);

// Walks the units of an inline member both sides have; false when the source
// type lies outside the file.
bool WalkInlineUnits(conversion_context& C, member_walk Walk, const data_type_definition& S, const u8* SourceAt,
                     const data_type_definition& D, u8* DestAt, u32 Depth) {
    // Stays 0 when the source type is null; every unit then starts at the same address, which does
    // no harm because such a type has no members to read.
    u64 sourceUnit = 0;
    if (!C.SourceType(S.ReferenceType, &sourceUnit)) {
        return false;
    }
    const s32 units = std::min(GetMemberArrayWidth(S), GetMemberArrayWidth(D));
    const s32 destUnit = GetMemberUnitSize(D);
    // Needs no test for failure, because each further walk returns at once in StartWalk.
    for (s32 i = 0; i < units; ++i) {
        Walk(C, S.ReferenceType, SourceAt + i * sourceUnit, D.ReferenceType, DestAt + i * destUnit, Depth + 1);
    }
    return true;
}

// A stored array member: its count, then a pointer to its first item.
struct counted_array {
    s32 Count;
    const u8* Items;
};

counted_array ReadCountedArray(const u8* At) {
    // The pointer follows the 4-byte count directly, without padding, hence At + 4 even for 8-byte
    // pointers.
    return {ReadS32(At), static_cast<const u8*>(ReadPointerSlot(At + 4))};
}

void WriteCountedArray(conversion_context& C, u8* At, s32 Count, u8* Items) {
    if (C.Writing) {
        std::memcpy(At, &Count, 4);
        WritePointerSlot(At + 4, Items);
    }
}

// The first of the two walks over an object: goes through the destination's members in order and
// copies what the source has under the same name. It takes output only for numbers turned into
// text, and pointers it copies still name the source.
void ConvertData(conversion_context& C, const data_type_definition* SourceType, const u8* Source,
                 const data_type_definition* DestType, u8* Dest, u32 Depth) {
    if (!StartWalk(C, DestType, Depth, "inline members nest too deeply")) {
        return;
    }
    u8* destAt = Dest;
    for (const data_type_definition* d = DestType; d->Type != EndMember && !C.Failed; ++d) {
        const s32 size = GetMemberTypeSize(*d);
        // Must come before the copy, so that members without a match, and array units beyond the
        // source's width, end up empty instead of unset.
        if (C.Reset && C.Writing) {
            MakeEmptyDataTypeMember(*d, destAt);
        }
        variant match{};
        if (FindSourceMember(C, SourceType, Source, d->Name, &match)) {
            const data_type_definition& s = *match.Type;
            const u8* sourceAt = static_cast<const u8*>(match.Object);
            if (s.Type == InlineMember && d->Type == InlineMember) {
                if (!WalkInlineUnits(C, ConvertData, s, sourceAt, *d, destAt, Depth)) {
                    return;
                }
            } else {
                CopyMember(C, *d, destAt, s, sourceAt);
            }
        } else if (IsCurveFromHere(d)) {
            return;  // a legacy curve: built by ConvertPointers
        }
        destAt += size;
    }
}

// Declared ahead because it and ConvertPointers call each other, one level deeper for each
// reference followed.
void* ConvertObjectInTree(conversion_context& C, const data_type_definition* SourceType, const void* Source,
                          const data_type_definition* DestType, u8* Storage, u32 Depth);

void ConvertLegacyCurve(conversion_context& C, const data_type_definition* SourceType, const u8* Source, u8* Dest) {
    // Taken before anything can return, in both passes, so the counted size includes the curve's
    // data.
    u8* data = C.Take(sizeof(curve_data_da_k32f_c32f));
    old_curve old{};
    // A context of its own, because the old fields must really be read into the local struct even
    // while C is only counting. It carries the same ranges, so the source is checked as strictly
    // as elsewhere.
    conversion_context local;
    local.Writing = true;
    local.Ranges = C.Ranges;
    if (C.Ranges) {
        local.Checker.emplace(*C.Ranges);
    }
    ConvertData(local, SourceType, Source, OldCurveType, reinterpret_cast<u8*>(&old), 0);
    // The local failure flag dies with its context and has to be passed on to C.
    if (local.Failed) {
        C.Fail("a legacy curve cannot be read");
        return;
    }
    // A negative count is taken as 0, which also keeps it from turning into a huge unsigned size.
    if (old.Knots && !C.SourceBytes(old.Knots, u64(std::max(old.KnotCount, 0)) * 4)) {
        return;
    }
    if (old.Controls && !C.SourceBytes(old.Controls, u64(std::max(old.ControlCount, 0)) * 4)) {
        return;
    }
    if (C.Writing) {
        s32 knots = std::max(old.KnotCount, 0);
        // Controls are stored per knot, so 10 knots with 40 controls make a curve of dimension 4.
        // Without knots the dimension is 0, which avoids dividing by zero.
        s32 dimension = knots ? std::max(old.ControlCount, 0) / knots : 0;
        CurveMakeStaticDaK32fC32f(reinterpret_cast<curve2*>(Dest), reinterpret_cast<curve_data_da_k32f_c32f*>(data),
                                  knots, old.Degree, dimension, old.Knots, old.Controls);
    }
}

// The second walk over an object, after ConvertData. It gives references, arrays and inline
// members with a differing layout their converted contents; members whose definitions are shared
// keep the pointers already copied.
void ConvertPointers(conversion_context& C, const data_type_definition* SourceType, const u8* Source,
                     const data_type_definition* DestType, u8* Dest, u32 Depth) {
    if (!StartWalk(C, DestType, Depth, "the tree nests too deeply")) {
        return;
    }
    u8* destAt = Dest;
    for (const data_type_definition* d = DestType; d->Type != EndMember && !C.Failed; ++d) {
        const s32 size = GetMemberTypeSize(*d);
        variant match{};
        // A match of another kind counts as none here: ConvertData has already converted or
        // skipped it.
        bool found = FindSourceMember(C, SourceType, Source, d->Name, &match) && match.Type->Type == d->Type;
        if (!found) {
            // FindSourceMember also returns false on a bad name, which must not be mistaken for a
            // legacy curve.
            if (C.Failed) {
                return;
            }
            // The curve takes up the rest of the destination type, so there is nothing left to
            // walk afterwards.
            if (IsCurveFromHere(d)) {
                ConvertLegacyCurve(C, SourceType, Source, destAt);
                return;
            }
            destAt += size;
            continue;
        }
        const data_type_definition& s = *match.Type;
        const u8* sourceAt = static_cast<const u8*>(match.Object);
        if (!C.SourceBytes(sourceAt, u64(GetMemberTypeSize(s)))) {
            return;
        }
        // Variants are not in this list: they carry their own pointer to the source's definition,
        // so their objects stay in the source's layout. The test of the definitions comes last
        // because it is the costly one.
        const bool convert = (d->Type == ReferenceMember || d->Type == ReferenceToArrayMember ||
                              d->Type == ArrayOfReferencesMember || d->Type == InlineMember) &&
                             !SharedUnchanged(C, s.ReferenceType, d->ReferenceType);
        if (convert) {
            switch (d->Type) {
                case ReferenceMember: {
                    void* converted = ConvertObjectInTree(C, s.ReferenceType, ReadPointerSlot(sourceAt),
                                                          d->ReferenceType, nullptr, Depth + 1);
                    // A null source reference comes back as null and is written as such. Out is
                    // needed because destAt is a dummy address while counting.
                    WritePointerSlot(C.Out(destAt), converted);
                    break;
                }
                case ReferenceToArrayMember: {
                    const counted_array array = ReadCountedArray(sourceAt);
                    // The count and pointer that ConvertData copied are kept as they are.
                    if (array.Count <= 0 || !array.Items) {
                        break;
                    }
                    // An element of no bytes still counts one: a file holds
                    // no more elements than bytes.
                    u64 sourceSize = 0;
                    if (!C.SourceType(s.ReferenceType, &sourceSize) ||
                        !C.SourceBytes(array.Items, u64(array.Count) * std::max<u64>(sourceSize, 1))) {
                        return;
                    }
                    const s64 destSize = GetTotalObjectSize(d->ReferenceType);
                    // Computed in 64 bits, so a large count cannot wrap. If Take refuses the size,
                    // Failed is set and the loop below does not start.
                    u8* copy = C.Take(s64(array.Count) * destSize);
                    WriteCountedArray(C, destAt, array.Count, copy);
                    for (s32 i = 0; i < array.Count && !C.Failed; ++i) {
                        // Elements lie side by side in the copy and bypass ObjectMap, so a
                        // separate reference to one element gets a copy of its own.
                        ConvertObjectInTree(C, s.ReferenceType, array.Items + u64(i) * sourceSize, d->ReferenceType,
                                            copy + i * destSize, Depth + 1);
                    }
                    break;
                }
                case ArrayOfReferencesMember: {
                    const counted_array array = ReadCountedArray(sourceAt);
                    if (array.Count <= 0 || !array.Items) {
                        break;
                    }
                    if (!C.SourceBytes(array.Items, u64(array.Count) * HostPointerSize)) {
                        return;
                    }
                    // Only the slots get new storage here. Each object goes through ObjectMap, so
                    // two slots that name the same object also share one converted copy.
                    u8* copy = C.Take(s64(array.Count) * HostPointerSize);
                    WriteCountedArray(C, destAt, array.Count, copy);
                    for (s32 i = 0; i < array.Count && !C.Failed; ++i) {
                        void* converted =
                            ConvertObjectInTree(C, s.ReferenceType, ReadPointerSlot(array.Items + i * HostPointerSize),
                                                d->ReferenceType, nullptr, Depth + 1);
                        WritePointerSlot(C.Out(copy + i * HostPointerSize), converted);
                    }
                    break;
                }
                case InlineMember: {
                    if (!WalkInlineUnits(C, ConvertPointers, s, sourceAt, *d, destAt, Depth)) {
                        return;
                    }
                    break;
                }
                default:
                    break;
            }
        }
        destAt += size;
    }
    // Done last, once the curve's members are in place. A legacy curve does not get here, since
    // ConvertLegacyCurve has already built it.
    if (C.Writing && DestType == Curve2Type) {
        CurveInitializeFormat(reinterpret_cast<curve2*>(Dest));
    }
}

void* ConvertObjectInTree(conversion_context& C, const data_type_definition* SourceType, const void* Source,
                          const data_type_definition* DestType, u8* Storage, u32 Depth) {
    if (!Source || C.Failed) {
        return nullptr;
    }
    // Without Storage this is a referenced object that needs a place, and gets it only once. With
    // Storage it is an array element, whose array has already been checked and given room by the
    // caller.
    if (!Storage) {
        auto known = C.ObjectMap.find({Source, DestType});
        if (known != C.ObjectMap.end()) {
            return known->second;
        }
        u64 sourceSize = 0;
        // The whole object is checked before output is taken for it.
        if (!C.SourceType(SourceType, &sourceSize) || !C.SourceBytes(Source, sourceSize)) {
            return nullptr;
        }
        Storage = C.Take(GetTotalObjectSize(DestType));
        // Entered before the members are walked, so a reference that leads back to this object
        // finds its storage instead of converting it again without end.
        C.ObjectMap.emplace(converted_key{Source, DestType}, Storage);
        if (!C.TableEntry()) {
            return nullptr;
        }
    }
    // The order matters: ConvertData resets members and copies raw source pointers, and run second
    // it would overwrite the converted pointers.
    ConvertData(C, SourceType, static_cast<const u8*>(Source), DestType, Storage, Depth);
    ConvertPointers(C, SourceType, static_cast<const u8*>(Source), DestType, Storage, Depth);
    return Storage;
}

// After the writing pass: pointers still shared with the source that name an
// object converted elsewhere are pointed at the copy. Only the block is
// walked, so the source (a file's sections) is never written.
void Remap(conversion_context& C, const data_type_definition* Type, u8* Object, u32 Depth) {
    // Whole objects and arrays only: a pointer into the block may name a
    // piece too small for the type it is read as.
    auto inBlock = [&](const void* At, s64 Size) {
        // Compares Size with the room left in the block instead of adding it to the address, so a
        // huge size cannot wrap. A size of 0 only asks whether the address lies in the block, its
        // end included.
        const u8* at = static_cast<const u8*>(At);
        return Size >= 0 && at >= C.Memory && at <= C.Memory + C.Used && Size <= C.Memory + C.Used - at;
    };
    if (C.Failed || !Type || !Object || Depth > MaximumDepth || !inBlock(Object, GetTotalObjectSize(Type))) {
        return;
    }
    u8* at = Object;
    for (const data_type_definition* m = Type; m->Type != EndMember; ++m) {
        const s32 size = GetMemberTypeSize(*m);
        const s32 width = GetMemberArrayWidth(*m);
        auto remapSlot = [&](u8* Slot) {
            // Looks up the slot's present target as a source object of the member's type and, if
            // it was converted, stores the copy's address. The walk goes on with whichever address
            // is returned.
            void* target = ReadPointerSlot(Slot);
            auto mapped = C.ObjectMap.find({target, m->ReferenceType});
            if (mapped != C.ObjectMap.end()) {
                WritePointerSlot(Slot, mapped->second);
                return mapped->second;
            }
            return target;
        };
        if (m->Type == InlineMember) {
            const s32 unit = GetMemberUnitSize(*m);
            // Inline members are not entered in Visited: one shares its address with its own first
            // member, which would then be skipped.
            for (s32 i = 0; i < width; ++i) {
                Remap(C, m->ReferenceType, at + i * unit, Depth + 1);
            }
        } else if (IsPointerMember(m->Type) && C.Visited.insert(at).second && C.TableEntry()) {
            // Reached once per slot address, so objects that refer to each other do not keep the
            // walk going.
            switch (m->Type) {
                case ReferenceMember:
                    Remap(C, m->ReferenceType, static_cast<u8*>(remapSlot(at)), Depth + 1);
                    break;
                case VariantReferenceMember:
                    // Left alone: a variant keeps the source's definition, so
                    // its object must stay the source's too.
                    break;
                case ReferenceToArrayMember:
                case ReferenceToVariantArrayMember: {
                    const bool variantArray = m->Type == ReferenceToVariantArrayMember;
                    auto* element = variantArray ? static_cast<const data_type_definition*>(ReadPointerSlot(at))
                                                 : m->ReferenceType;
                    // A variant array starts with its type pointer, then the count and the items;
                    // a plain array starts with the count.
                    const u8* countAt = variantArray ? at + HostPointerSize : at;
                    s32 count = ReadS32(countAt);
                    u8* array = static_cast<u8*>(ReadPointerSlot(countAt + 4));
                    // Arrays shared with the source lie outside the block:
                    // their element definitions are not read here.
                    const s64 stride = array && element && inBlock(array, 0) ? GetTotalObjectSize(element) : 0;
                    if (stride > 0 && count > 0 && inBlock(array, s64(count) * stride) && TypeHasPointers(element)) {
                        for (s32 i = 0; i < count; ++i) {
                            Remap(C, element, array + i * stride, Depth + 1);
                        }
                    }
                    break;
                }
                case ArrayOfReferencesMember: {
                    s32 count = ReadS32(at);
                    u8* array = static_cast<u8*>(ReadPointerSlot(at + 4));
                    // An array still shared with the source lies outside the block and must not be
                    // written, so its slots stay as they are.
                    if (array && count > 0 && inBlock(array, s64(count) * HostPointerSize)) {
                        for (s32 i = 0; i < count; ++i) {
                            Remap(C, m->ReferenceType, static_cast<u8*>(remapSlot(array + i * HostPointerSize)),
                                  Depth + 1);
                        }
                    }
                    break;
                }
                default:
                    break;
            }
        }
        at += size;
    }
}

// Gives -1 on failure, after the reason has been logged. The count holds only for the same source,
// types and ranges.
s32 CountTree(const data_type_definition* SourceType, const void* SourceRoot, const data_type_definition* DestType,
              const memory_ranges* Ranges) {
    conversion_context count;
    count.HasOutput = true;
    count.Ranges = Ranges;
    if (Ranges) {
        count.Checker.emplace(*Ranges);
    }
    count.LimitOutput();
    try {
        ConvertObjectInTree(count, SourceType, SourceRoot, DestType, nullptr, 0);
    } catch (const std::bad_alloc&) {
        count.Fail("no memory for the conversion's tables");
    }
    // The cast cannot lose anything: the limit is at most the int32 maximum, and going past it
    // sets Failed.
    return count.Failed ? -1 : s32(count.Used);
}

void* ConvertInto(const data_type_definition* SourceType, const void* SourceRoot, const data_type_definition* DestType,
                  void* Memory, s32 Size, const memory_ranges* Ranges) {
    conversion_context write;
    write.Writing = true;
    write.HasOutput = true;
    write.Memory = static_cast<u8*>(Memory);
    write.Ranges = Ranges;
    if (Ranges) {
        write.Checker.emplace(*Ranges);
    }
    write.LimitOutput();
    try {
        void* root = ConvertObjectInTree(write, SourceType, SourceRoot, DestType, nullptr, 0);
        // A size that differs from the counted one means the two passes disagreed, and the output
        // is rejected. A negative Size skips the comparison.
        if (write.Failed || (Size >= 0 && write.Used != Size)) {
            return nullptr;
        }
        // Has to wait until the whole tree is converted, because only then does ObjectMap know
        // every copy a shared pointer may need.
        Remap(write, DestType, static_cast<u8*>(root), 0);
        // Remap can still fail on the table limit, after the block has been written; its contents
        // are then to be discarded.
        return write.Failed ? nullptr : root;
    } catch (const std::bad_alloc&) {
        write.Fail("no memory for the conversion's tables");
        return nullptr;
    }
}

void* Convert(const data_type_definition* SourceType, const void* SourceRoot, const data_type_definition* DestType,
              const memory_ranges* Ranges) {
    if (!SourceType || !SourceRoot || !DestType) {
        return nullptr;
    }
    s32 size = CountTree(SourceType, SourceRoot, DestType, Ranges);
    // Covers a failed count as well as a destination type that takes no bytes.
    if (size <= 0) {
        return nullptr;
    }
    void* memory = MarrowAllocateAligned(4, std::size_t(size));
    if (!memory) {
        return nullptr;
    }
    // Gives bytes that no member writes, such as the padding after text, a fixed value.
    std::memset(memory, 0, std::size_t(size));
    void* root = ConvertInto(SourceType, SourceRoot, DestType, memory, size, Ranges);
    if (!root) {
        MarrowDeallocate(memory);
    }
    // The root is the first object taken, so this is also the start of the block. The caller owns
    // it and releases everything converted with one MarrowDeallocate of this pointer.
    return root;
}

void ConvertSingle(const data_type_definition* SourceType, const void* SourceObject,
                   const data_type_definition* DestType, void* DestObject, bool Reset) {
    if (!DestType || !DestObject) {
        return;
    }
    // Without HasOutput and ranges only ConvertData runs: pointers of equal kind are copied and
    // keep naming the source's objects, and numbers do not become text. A null SourceType matches
    // nothing, so without Reset the destination stays as it is.
    conversion_context context;
    context.Writing = true;
    context.Reset = Reset;
    ConvertData(context, SourceType, static_cast<const u8*>(SourceObject), DestType, static_cast<u8*>(DestObject), 0);
}

}  // namespace

bool FindMatchingMember(const data_type_definition* Type, const void* Object, const char* Name, variant* Result) {
    if (!Result) {
        return false;
    }
    Result->Type = nullptr;
    Result->Object = nullptr;
    if (!Type) {
        return false;
    }
    // Counted as an integer so that a null Object works as well: the result is then the member's
    // offset, for example 4 for a member behind one Int32Member.
    std::uintptr_t address = reinterpret_cast<std::uintptr_t>(Object);
    for (const data_type_definition* member = Type; member->Type != EndMember; ++member) {
        if (NamesMatch(member->Name, Name)) {
            Result->Type = member;
            Result->Object = reinterpret_cast<void*>(address);
            return true;
        }
        address += std::uintptr_t(GetMemberTypeSize(*member));
    }
    return false;
}

void ConvertSingleObject(const data_type_definition* SourceType, const void* SourceObject,
                         const data_type_definition* DestType, void* DestObject) {
    ConvertSingle(SourceType, SourceObject, DestType, DestObject, true);
}

// Members the source does not have keep their present values, unlike in ConvertSingleObject, which
// empties them.
void MergeSingleObject(const data_type_definition* SourceType, const void* SourceObject,
                       const data_type_definition* DestType, void* DestObject) {
    ConvertSingle(SourceType, SourceObject, DestType, DestObject, false);
}

// Removes the member from the definition and its bytes from this one object, both in place. Other
// objects described by the same Type are not moved and no longer fit it afterwards.
bool RemoveMember(data_type_definition* Type, void* Object, const char* MemberName) {
    if (!Type || !Object || !MemberName) {
        ConversionError("%s is not allowed to be NULL", !Type ? "Type" : !Object ? "Object" : "MemberName");
        return false;
    }
    variant match{};
    if (!FindMatchingMember(Type, Object, MemberName, &match)) {
        return false;
    }
    auto* member = const_cast<data_type_definition*>(match.Type);
    u8* storage = static_cast<u8*>(match.Object);
    const s64 memberSize = GetMemberTypeSize(*member);
    // Measured before the definition changes, since the total size is read from it. Removing the
    // second of three 4-byte members leaves 12 - 4 - 4 = 4 bytes to move down.
    const s64 remaining = s64(GetTotalObjectSize(Type)) - (storage - static_cast<u8*>(Object)) - memberSize;
    if (remaining < 0 || remaining > std::numeric_limits<s32>::max()) {
        ConversionError("%s %lld is out of range for int%d %s", "RemainingBytes", static_cast<long long>(remaining),
                        32, "RemoveMember");
        return false;
    }
    std::memmove(storage, storage + memberSize, std::size_t(remaining));
    data_type_definition* last = member;
    while (last->Type != EndMember) {
        ++last;
    }
    // Moves the records after the removed one together with the end marker: with the member at
    // index 1 and the marker at index 3, 3 - 1 = 2 records move.
    std::memmove(member, member + 1, std::size_t(last - member) * sizeof(data_type_definition));
    return true;
}

s32 GetConvertedTreeSize(const data_type_definition* SourceType, const void* SourceRoot,
                         const data_type_definition* DestType) {
    if (!SourceType || !SourceRoot || !DestType) {
        return 0;
    }
    // Gives -1 when the tree cannot be converted, as distinct from the 0 for null arguments above.
    return CountTree(SourceType, SourceRoot, DestType, nullptr);
}

void* ConvertTreeInPlace(const data_type_definition* SourceType, const void* SourceRoot,
                         const data_type_definition* DestType, void* Memory) {
    if (!SourceType || !SourceRoot || !DestType || !Memory) {
        return nullptr;
    }
    // The -1 turns off the size comparison, so Memory must hold at least what GetConvertedTreeSize
    // gives for the same arguments. It is not cleared here, and it stays the caller's on failure
    // too.
    return ConvertInto(SourceType, SourceRoot, DestType, Memory, -1, nullptr);
}

void* ConvertTree(const data_type_definition* SourceType, const void* SourceRoot, const data_type_definition* DestType) {
    return Convert(SourceType, SourceRoot, DestType, nullptr);
}

// Ranges must cover the source's objects, strings and definitions, since whatever is read outside
// them fails the conversion. The result may still point into those ranges, so they have to stay
// loaded while it is in use.
void* ConvertTreeInRanges(const data_type_definition* SourceType, const void* SourceRoot,
                          const data_type_definition* DestType, const memory_ranges& Ranges) {
    return Convert(SourceType, SourceRoot, DestType, &Ranges);
}

}  // namespace marrow
