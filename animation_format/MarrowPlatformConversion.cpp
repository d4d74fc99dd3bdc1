/*
 * Rewrites a loaded file's sections for another pointer size and byte order. The converter's
 * constructor sorts the fix-ups and sets its budgets; Run then loads type definitions, walks the
 * tree from the root through the Pending queue and makes a block for each piece it reaches. Layout
 * may run once the queue is empty, because counts can grow until then; it gives the blocks their
 * places, and Emit fills freshly allocated sections. File, its header and the caller's fix-up
 * arrays are changed at the very end, after the last step that can fail.
 */
#include "animation_format/MarrowPlatformConversion.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <vector>

#include "animation_format/MarrowBlockLayout.h"
#include "platform/marrow/MarrowAllocator.h"
#include "platform/marrow/MarrowLog.h"

namespace marrow {
namespace {

#define ConversionError(...) MarrowLogError(DataTypeLogMessage, __VA_ARGS__)

// Also what stops a definition that holds itself inline: LoadType registers a type after its last
// record, so the inner call would not find it and would recurse on.
constexpr u32 MaximumInlineNesting = 32;
// Applied to objects, blocks, region ends and whole sections, so a size or offset that passed it
// fits u32.
constexpr u64 MaximumObjectSize = u64(std::numeric_limits<s32>::max());
// Steps of the walk per byte of the loaded file: a tree from our writer
// takes a few; counts taken from a damaged file must not take hours.
constexpr u64 WorkPerFileByte = 16;
// Room for small files: with 1,000 file bytes the limit is 1,048,576 + 16 * 1,000 = 1,064,576
// steps.
constexpr u64 WorkAllowance = u64(1) << 20;
// What the conversion keeps and makes is bounded by what the file holds: a
// block per place a stored pointer (or the root) names, so no more blocks
// than fix-ups and roots; definition records no more than fit the sections;
// and rebuilt sections at most a multiple of the sections read (pointers
// double from 32 to 64 bits, and places are aligned). Each place is copied
// once: as the type that reaches it first, with the most elements any
// holder of that type asks for; a holder of another type points at that
// copy (the load's tree check then reads it as its own type).
constexpr u64 RootBlocks = 2;
constexpr u64 RecordAllowance = 1024;
constexpr u64 OutputAllowance = u64(64) << 10;
constexpr u64 OutputPerFileByte = 8;

// A position in the loaded file. The default ordering, section first and then offset, lets it
// serve as a map key.
struct source_place {
    u32 Section;
    u32 Offset;
    auto operator<=>(const source_place&) const = default;
};

// A source type definition, read once and checked.
struct source_type {
    struct record {
        s32 Type;
        s32 Width;  // units, pointer members 1
        // The width word as the file has it, copied into the new definition, while sizes are
        // worked out with Width.
        s32 StoredWidth;
        bool HasName;
        source_place Name;
        bool HasReference;
        source_place Reference;
        s32 Inline;  // index of the inline member's type, or -1
    };
    source_place Place;
    std::vector<record> Records;  // without the end record
    u64 SourceSize = 0;
    u64 DestSize = 0;
    // The members' flags or-ed together; they choose the region of an object block and tell
    // whether its marshalling is mixed.
    u32 Marshalling = 0;
    bool Follows = false;  // holds a member that leads to other blocks
};

enum class block_kind { Object, PointerArray, String, TypeDefinition };

// One contiguous piece of output. Source, Type and Count say what to read; Section and Region are
// chosen when the block is made, Offset by Layout.
struct block {
    block_kind Kind;
    source_place Source;
    s32 Type;  // source_type index (objects and pointer arrays)
    u32 Count;
    u32 Section;
    // 0 for definitions and for objects of Int32Marshalling or AnyMarshalling, 1 for those of
    // Int16Marshalling, 2 for the rest. The regions follow one another in the section.
    u32 Region;
    u32 Offset;
    u32 Size;
    u32 Alignment;
    // Index of the block whose copy already contains this one, or -1. An alias takes no space and
    // is not emitted.
    s64 AliasOf;
    // Elements whose sub-objects are discovered, and whether the block waits
    // in Pending: an array reached again with more elements grows in place.
    u32 Discovered = 0;
    bool Queued = false;
    // The member that made an object block: an array member's elements fail
    // with a message of their own.
    s32 MadeBy = EndMember;
};

// Size grows as a cursor while Layout places blocks, one entry per region; Start and Total follow
// once all sizes are known. Fixups and Marshalls collect the records that replace the file's.
struct section_out {
    u32 Size[3] = {0, 0, 0};
    u32 Start[3] = {0, 0, 0};
    u32 Total = 0;
    u8* Block = nullptr;  // the flattened section, written in place
    std::vector<mrw_pointer_fixup> Fixups;
    std::vector<mrw_mixed_marshalling_fixup> Marshalls;
};

// Good for one Run. Types and Blocks grow during the walk, so code that may add to them holds
// indices or copies, not references.
class converter {
public:
    converter(file& File, s32 SourcePointerSize, bool SourceIsByteReversed, s32 DestPointerSize,
              bool DestIsByteReversed, mrw_pointer_fixup** FixupArrays)
        : File(File),
          SourcePointer(u32(SourcePointerSize / 8)),
          Reversed(SourceIsByteReversed),
          DestPointerBytes(u32(DestPointerSize / 8)),
          DestTypeRecordSize(DestPointerSize == 32 ? 32 : 44),
          DestReversed(DestIsByteReversed),
          SourceRecordSize(SourcePointerSize == 32 ? 32 : 44),
          Records(GetMRWSectionArray(File.Header)) {
        u64 fileBytes = 0;
        u64 fixups = 0;
        for (s32 i = 0; i < File.SectionCount; ++i) {
            fileBytes += u64(Records[i].ExpandedSize) + u64(Records[i].PointerFixupArrayCount) * 12;
            SectionBytes += Records[i].ExpandedSize;
            fixups += FixupArrays[i] ? Records[i].PointerFixupArrayCount : 0;
        }
        WorkLimit = WorkAllowance + WorkPerFileByte * fileBytes;
        BlockLimit = RootBlocks + fixups;
        RecordLimit = RecordAllowance + SectionBytes / SourceRecordSize;
        Sorted.resize(std::size_t(File.SectionCount));
        Out.resize(std::size_t(File.SectionCount));
        for (s32 i = 0; i < File.SectionCount; ++i) {
            const mrw_pointer_fixup* fixups = FixupArrays[i];
            // A null array becomes an empty list. The sort works on this copy, and Target needs
            // the order for its binary search.
            Sorted[std::size_t(i)].assign(fixups, fixups + (fixups ? Records[i].PointerFixupArrayCount : 0));
            std::sort(Sorted[std::size_t(i)].begin(), Sorted[std::size_t(i)].end(),
                      [](const mrw_pointer_fixup& A, const mrw_pointer_fixup& B) { return A.FromOffset < B.FromOffset; });
        }
    }

    ~converter() {
        // Frees what was not handed over: Run sets Block to null once the file owns the section.
        for (section_out& s : Out) {
            MarrowDeallocate(s.Block);
        }
    }

    bool Run(mrw_pointer_fixup** FixupArrays, mrw_mixed_marshalling_fixup** MarshallArrays);
    conversion_counts Counts() const;

private:
    // Every step of the walk is charged: the work stays bounded by the
    // file's size whatever counts it stores.
    bool Charge(u64 Steps) const {
        // Work and OverBudget are mutable so const lookups like Find can be charged. Once over the
        // limit, each later call fails as well but logs nothing more.
        Work += Steps;
        if (Work > WorkLimit) {
            if (!OverBudget) {
                ConversionError("PlatformConversion: the tree takes more work than a file of its size can need");
            }
            OverBudget = true;
            return false;
        }
        return true;
    }

    // False, logged once, when the file asks for more than it holds.
    bool Refuse(const char* What) const {
        if (!OverBudget) {
            ConversionError("PlatformConversion: the tree needs more %s than a file of its size can hold", What);
        }
        OverBudget = true;
        return false;
    }

    // Source access; every read is checked against the loaded section.
    bool Inside(source_place Place, u64 Size) const {
        // The section must be loaded even for Size 0. Count times an object size stays below 2^63,
        // so adding the offset in u64 cannot wrap.
        return Place.Section < u32(File.SectionCount) && File.Sections[Place.Section] &&
               u64(Place.Offset) + Size <= Records[Place.Section].ExpandedSize;
    }
    // No check here: Place must have passed Inside.
    const u8* At(source_place Place) const { return static_cast<const u8*>(File.Sections[Place.Section]) + Place.Offset; }
    u32 Read32(source_place Place) const {
        u32 value;
        std::memcpy(&value, At(Place), 4);
        return Reversed ? __builtin_bswap32(value) : value;
    }
    // The target of the pointer slot at Place; false for a slot without a fix-up.
    bool Target(source_place Place, source_place* To) const {
        // A slot is known as a pointer by its fix-up, not by its stored bytes; without one it
        // counts as null.
        const auto& fixups = Sorted[Place.Section];
        auto it = std::lower_bound(fixups.begin(), fixups.end(), Place.Offset,
                                   [](const mrw_pointer_fixup& F, u32 Offset) { return F.FromOffset < Offset; });
        if (it == fixups.end() || it->FromOffset != Place.Offset) {
            return false;
        }
        *To = source_place{it->To.SectionIndex, it->To.Offset};
        // Size 0 lets a target sit at the very end of its section; Ensure checks the bytes the
        // block needs.
        return Inside(*To, 0);
    }

    // Every source fix-up writes a whole pointer slot inside its section and
    // targets a place inside a loaded section, as on the native path.
    bool FixupsAreValid() const {
        for (s32 i = 0; i < File.SectionCount; ++i) {
            for (const mrw_pointer_fixup& f : Sorted[std::size_t(i)]) {
                if (!Inside({u32(i), f.FromOffset}, SourcePointer) || !Inside({f.To.SectionIndex, f.To.Offset}, 0)) {
                    ConversionError("PlatformConversion: pointer fix-up of section %d (%u -> %d:%u) is out of range", i,
                                    f.FromOffset, s32(f.To.SectionIndex), f.To.Offset);
                    return false;
                }
            }
        }
        return true;
    }

    s32 LoadType(source_place Place, u32 Depth);
    // A definition that objects or records refer to; logged when unusable.
    s32 CopyType(source_place Place) {
        s32 type = LoadType(Place, 0);
        if (type < 0) {
            ConversionError("PlatformConversion::TraverseTree: Failed to copy type");
        }
        return type;
    }
    s32 KnownType(source_place Place) const {
        auto it = TypeIndex.find(Place);
        return it == TypeIndex.end() ? -1 : it->second;
    }
    bool Ensure(block_kind Kind, source_place Source, s32 Type, u32 Count, u32* Index);
    // Every holder gets a pointer array of its own, even over a shared source
    // array: keyed by the holder's slot, not by the array.
    bool EnsurePointerArray(source_place Holder, source_place Source, s32 Type, u32 Count, u32* Index);
    bool FindPointerArray(source_place Holder, s32 Type, u32* Index) const {
        auto it = PointerArrays.find({Holder, Type});
        if (it == PointerArrays.end()) {
            return false;
        }
        *Index = it->second;
        return true;
    }
    // The block copied for a place (of any type and count).
    bool Find(block_kind Kind, source_place Source, u32* Index) const;
    bool Grow(u32 Index, u32 Count);
    bool Discover(u32 Index);
    bool DiscoverObject(s32 Type, source_place Object, u32 Depth);
    bool Layout();
    bool AllocateSections();
    bool Emit(const block& Block);
    bool EmitObject(const block& Block, s32 Type, source_place Object, u32 Dest);
    // A fix-up from a slot of From to the block copied for Target.
    bool AddFixup(const block& From, u32 FromOffset, block_kind Kind, source_place Target);
    // Valid after Layout has set Start and Offset. For an alias it leads into the containing
    // block.
    u32 Flat(const block& Block) const { return Out[Block.Section].Start[Block.Region] + Block.Offset; }
    u32 SectionAlignment(u32 Section) const {
        // A stored 0 becomes 4; a value that is no power of two is rounded up to the next one.
        u32 alignment = std::clamp<u32>(Records[Section].Alignment, 4, u32(MaximumAllocationAlignment));
        return std::bit_ceil(alignment);
    }

    // Destination words in the destination's byte order.
    void Put32(u8* At, u32 Value) const {
        // Reversed means opposite to the running machine, so a word that Read32 brought into
        // native order is swapped here for a reversed destination.
        if (DestReversed) {
            Value = __builtin_bswap32(Value);
        }
        std::memcpy(At, &Value, 4);
    }
    void Put16(u8* At, u16 Value) const {
        if (DestReversed) {
            Value = u16(Value << 8 | Value >> 8);
        }
        std::memcpy(At, &Value, 2);
    }

    file& File;
    // In bytes, 4 or 8, although the constructor takes bits.
    u32 SourcePointer;
    bool Reversed;
    u32 DestPointerBytes;
    u32 DestTypeRecordSize;
    bool DestReversed;
    u32 SourceRecordSize;
    mrw_section* Records;
    std::vector<std::vector<mrw_pointer_fixup>> Sorted;
    std::vector<source_type> Types;
    std::map<source_place, s32> TypeIndex;
    std::vector<block> Blocks;
    // One block per kind and place. Pointer arrays are kept out and live in PointerArrays under
    // their holder's slot and element type.
    std::map<std::pair<int, source_place>, u32> Index;
    std::map<std::pair<source_place, s32>, u32> PointerArrays;
    std::deque<u32> Pending;
    std::vector<section_out> Out;
    mutable u64 Work = 0;
    mutable bool OverBudget = false;
    u64 WorkLimit = 0;
    u64 SectionBytes = 0;
    u64 BlockLimit = 0;
    u64 RecordLimit = 0;
    u64 LoadedRecords = 0;
};

// Returns the index of the checked definition at Place, or -1. Inline types are loaded by
// recursion before their holder is complete, so their sizes are final when they are added up.
s32 converter::LoadType(source_place Place, u32 Depth) {
    auto known = TypeIndex.find(Place);
    if (known != TypeIndex.end()) {
        return known->second;
    }
    if (Depth > MaximumInlineNesting || !Charge(1)) {
        return -1;
    }
    source_type type;
    type.Place = Place;
    for (u32 i = 0;; ++i) {
        source_place record{Place.Section, u32(u64(Place.Offset) + u64(i) * SourceRecordSize)};
        // The place above is cut to 32 bits, so the full offset is tested too; otherwise a long
        // definition could wrap round to the section's start.
        if (!Inside(record, SourceRecordSize) || u64(Place.Offset) + u64(i) * SourceRecordSize > 0xFFFFFFFFu) {
            return -1;
        }
        s32 memberType = s32(Read32(record));
        if (memberType == EndMember) {
            break;
        }
        if (memberType < 0 || memberType >= OnePastLastMemberType) {
            return -1;
        }
        if (++LoadedRecords > RecordLimit) {
            Refuse("type definition records");
            return -1;
        }
        source_type::record r{};
        r.Type = memberType;
        // The width follows the type word and two pointers: offset 4 + 2 * 4 = 12 in a 32-bit
        // record, 4 + 2 * 8 = 20 in a 64-bit one.
        r.StoredWidth = s32(Read32({record.Section, record.Offset + 4 + 2 * SourcePointer}));
        if (r.StoredWidth < 0) {
            return -1;
        }
        // A stored width of 0 counts as one unit.
        r.Width = IsPointerMemberType(memberType) || r.StoredWidth == 0 ? 1 : r.StoredWidth;
        r.HasName = Target({record.Section, record.Offset + 4}, &r.Name);
        r.HasReference = Target({record.Section, record.Offset + 4 + SourcePointer}, &r.Reference);
        r.Inline = -1;
        u64 sourceUnit = u64(GetMemberUnitSizePlatform(memberType == InlineMember ? EndMember : memberType,
                                                       s32(SourcePointer * 8)));
        u64 destUnit = u64(GetMemberUnitSizePlatform(memberType == InlineMember ? EndMember : memberType,
                                                     s32(DestPointerBytes * 8)));
        u32 marshalling = GetMemberMarshalling(DefineMember(member_type(memberType), nullptr));
        if (memberType == InlineMember) {
            if (!r.HasReference) {
                return -1;
            }
            r.Inline = LoadType(r.Reference, Depth + 1);
            if (r.Inline < 0 || Types[std::size_t(r.Inline)].DestSize == 0) {
                return -1;
            }
            sourceUnit = Types[std::size_t(r.Inline)].SourceSize;
            destUnit = Types[std::size_t(r.Inline)].DestSize;
            marshalling = Types[std::size_t(r.Inline)].Marshalling;
        }
        // An inline type passes its Follows on, so Discover can skip whole arrays of plain values.
        type.Follows = type.Follows || IsPointerMemberType(memberType) || memberType == StringMember ||
                       (memberType == InlineMember && Types[std::size_t(r.Inline)].Follows);
        // Width and unit are each below 2^31, so the product fits u64, and the limit below is
        // tested before the next record adds to it.
        type.SourceSize += u64(r.Width) * sourceUnit;
        type.DestSize += u64(r.Width) * destUnit;
        type.Marshalling |= marshalling;
        if (type.SourceSize > MaximumObjectSize || type.DestSize > MaximumObjectSize) {
            return -1;
        }
        type.Records.push_back(r);
    }
    s32 index = s32(Types.size());
    Types.push_back(std::move(type));
    // Registered once complete, so a failed definition leaves no entry.
    TypeIndex.emplace(Place, index);
    return index;
}

// False for a missing block and for an exhausted budget alike; Ensure tells them apart by
// OverBudget.
bool converter::Find(block_kind Kind, source_place Source, u32* Found) const {
    if (!Charge(1)) {
        return false;
    }
    auto known = Index.find({int(Kind), Source});
    if (known == Index.end()) {
        return false;
    }
    *Found = known->second;
    return true;
}

// More elements of an array already laid out for the same type: the block
// takes them and its new elements are discovered in turn.
bool converter::Grow(u32 BlockIndex, u32 Count) {
    block& b = Blocks[BlockIndex];
    const source_type& type = Types[std::size_t(b.Type)];
    u64 size = u64(Count) * type.DestSize;
    if (!Inside(b.Source, u64(Count) * type.SourceSize) || size > MaximumObjectSize) {
        return false;
    }
    b.Count = Count;
    b.Size = u32(size);
    // A block still waiting picks up the new count when its turn comes. One already walked is
    // queued again: with 3 of 5 elements discovered, Discover starts at element 3.
    if (!b.Queued) {
        b.Queued = true;
        Pending.push_back(BlockIndex);
    }
    return true;
}

// Finds or makes the block for a source place and queues a new one for Discover. Found is set to
// the block; false ends the conversion. The source bytes are checked here for the whole count,
// which is why DiscoverObject and EmitObject read slots without further checks.
bool converter::Ensure(block_kind Kind, source_place Source, s32 Type, u32 Count, u32* Found) {
    if (Kind == block_kind::String || Kind == block_kind::TypeDefinition) {
        Type = -1;
    }
    if (Kind != block_kind::PointerArray && Find(Kind, Source, Found)) {
        const block& known = Blocks[*Found];
        // A known object is enough when its type differs or it has the elements asked for. With 4
        // copied, a request for 2 succeeds at once and one for 6 goes to Grow.
        return Kind != block_kind::Object || known.Type != Type || Count <= known.Count || Grow(*Found, Count);
    }
    if (OverBudget) {
        return false;  // the lookup was refused, not missed
    }
    // Region 0 and alignment 4 are what type definitions keep; the other kinds set their own.
    block b{Kind, Source, Type, Count, Source.Section, 0, 0, 0, 4, -1};
    u64 size = 0;
    switch (Kind) {
        case block_kind::Object: {
            const source_type& type = Types[std::size_t(Type)];
            if (!Inside(Source, u64(Count) * type.SourceSize)) {
                return false;
            }
            size = u64(Count) * type.DestSize;
            b.Region = type.Marshalling == Int32Marshalling || type.Marshalling == AnyMarshalling ? 0
                       : type.Marshalling == Int16Marshalling                                      ? 1
                                                                                                   : 2;
            // Every object block starts on the section's alignment, even where its members would
            // need less.
            b.Alignment = SectionAlignment(Source.Section);
            break;
        }
        case block_kind::PointerArray:
            if (!Inside(Source, u64(Count) * SourcePointer)) {
                return false;
            }
            // The array is resized by slot: three references take 12 bytes with 32-bit pointers
            // and 24 with 64-bit ones.
            size = u64(Count) * DestPointerBytes;
            b.Region = 2;
            b.Alignment = DestPointerBytes;
            break;
        case block_kind::String: {
            if (!Inside(Source, 1)) {
                return false;
            }
            // At least 1, as Inside has just shown; the search ends at the section's end and a
            // string without a terminator is refused.
            u64 available = Records[Source.Section].ExpandedSize - Source.Offset;
            const void* end = std::memchr(At(Source), 0, std::size_t(available));
            if (!end) {
                return false;
            }
            size = u64(static_cast<const u8*>(end) - At(Source)) + 1;
            b.Region = 2;
            b.Alignment = 1;
            break;
        }
        case block_kind::TypeDefinition: {
            s32 type = CopyType(Source);
            if (type < 0) {
                return false;
            }
            // One record more than the members. Emit writes nothing into that last one, so it
            // stays the zeros of AllocateSections.
            size = u64(Types[std::size_t(type)].Records.size() + 1) * DestTypeRecordSize;
            b.Type = type;
            break;
        }
    }
    if (size > MaximumObjectSize) {
        return false;
    }
    if (Blocks.size() >= BlockLimit) {
        return Refuse("places");
    }
    b.Size = u32(size);
    b.Queued = true;
    *Found = u32(Blocks.size());
    Blocks.push_back(b);
    if (Kind != block_kind::PointerArray) {
        Index.emplace(std::make_pair(int(Kind), Source), *Found);
    }
    Pending.push_back(*Found);
    // Emit adds a marshalling record for such an object and the record points to the definition,
    // so the definition must become a block even if no member names it.
    if (Kind == block_kind::Object && IsMixedMarshalling(Types[std::size_t(Type)].Marshalling)) {
        u32 ignored;
        return Ensure(block_kind::TypeDefinition, Types[std::size_t(Type)].Place, -1, 1, &ignored);
    }
    return true;
}

bool converter::EnsurePointerArray(source_place Holder, source_place Source, s32 Type, u32 Count, u32* Found) {
    if (FindPointerArray(Holder, Type, Found)) {
        return true;
    }
    if (!Ensure(block_kind::PointerArray, Source, Type, Count, Found)) {
        return false;
    }
    // EmitObject looks the array up under this same pair of slot and element type.
    PointerArrays.emplace(std::make_pair(Holder, Type), *Found);
    return true;
}

// Steps through one object in the source layout and ensures a block for whatever its members point
// to; nothing is written yet. h is the source offset of the current member.
bool converter::DiscoverObject(s32 Type, source_place Object, u32 Depth) {
    if (Depth > MaximumInlineNesting || !Charge(1 + Types[std::size_t(Type)].Records.size())) {
        return false;
    }
    u32 ignored;
    u32 h = Object.Offset;
    const std::size_t records = Types[std::size_t(Type)].Records.size();
    for (std::size_t k = 0; k < records; ++k) {
        // A copy: loading a type may move the table.
        const source_type::record r = Types[std::size_t(Type)].Records[k];
        source_place slot{Object.Section, h};
        source_place target{};
        // The referenced type must be there whether or not the slot is null.
        auto referenced = [&](s32* Index) {
            if (!r.HasReference) {
                return false;
            }
            *Index = CopyType(r.Reference);
            return *Index >= 0;
        };
        s32 refType = -1;
        switch (r.Type) {
            case InlineMember:
                // Inline elements are part of this block and get none of their own; the walk goes
                // on inside them.
                for (s32 i = 0; i < r.Width; ++i) {
                    source_place element{Object.Section,
                                         u32(h + u64(i) * Types[std::size_t(r.Inline)].SourceSize)};
                    if (!DiscoverObject(r.Inline, element, Depth + 1)) {
                        return false;
                    }
                }
                break;
            case ReferenceMember:
                if (!referenced(&refType) ||
                    (Target(slot, &target) && !Ensure(block_kind::Object, target, refType, 1, &ignored))) {
                    return false;
                }
                break;
            case ReferenceToArrayMember:
            case ArrayOfReferencesMember: {
                if (!referenced(&refType)) {
                    return false;
                }
                // A stored place is an array even when empty; a negative count is none.
                s32 count = s32(Read32(slot));
                // The pointer follows the 4-byte count directly in both pointer sizes, without
                // padding.
                source_place holder{slot.Section, slot.Offset + 4};
                if (count >= 0 && Target(holder, &target)) {
                    u32 array;
                    // An array of references becomes two levels: the pointer array is ensured
                    // here, its targets when Discover reaches that block.
                    if (r.Type == ArrayOfReferencesMember) {
                        if (!EnsurePointerArray(holder, target, refType, u32(count), &array)) {
                            return false;
                        }
                    } else if (!Ensure(block_kind::Object, target, refType, u32(count), &array)) {
                        return false;
                    } else if (Blocks[array].MadeBy == EndMember) {
                        // Set by the first array member to reach the block; it chooses the extra
                        // failure message in Discover and nothing else.
                        Blocks[array].MadeBy = ReferenceToArrayMember;
                    }
                }
                break;
            }
            case VariantReferenceMember: {
                source_place object{};
                // The type slot comes first and the object slot one pointer later. Unless both are
                // set the member is passed over, and EmitObject tests the same pair.
                if (Target(slot, &target) && Target({slot.Section, slot.Offset + SourcePointer}, &object)) {
                    s32 variantType = CopyType(target);
                    if (variantType < 0 || !Ensure(block_kind::TypeDefinition, target, -1, 1, &ignored) ||
                        !Ensure(block_kind::Object, object, variantType, 1, &ignored)) {
                        return false;
                    }
                }
                break;
            }
            case ReferenceToVariantArrayMember: {
                if (Target(slot, &target)) {
                    s32 variantType = CopyType(target);
                    if (variantType < 0 || !Ensure(block_kind::TypeDefinition, target, -1, 1, &ignored)) {
                        return false;
                    }
                    // Type pointer, count, array pointer: offsets 0, 4 and 8 in a 32-bit file, 0,
                    // 8 and 12 in a 64-bit one.
                    s32 count = s32(Read32({slot.Section, slot.Offset + SourcePointer}));
                    source_place array{};
                    u32 elements;
                    if (count >= 0 && Target({slot.Section, slot.Offset + SourcePointer + 4}, &array)) {
                        if (!Ensure(block_kind::Object, array, variantType, u32(count), &elements)) {
                            return false;
                        }
                        if (Blocks[elements].MadeBy == EndMember) {
                            Blocks[elements].MadeBy = ReferenceToVariantArrayMember;
                        }
                    }
                }
                break;
            }
            case StringMember:
                // A slot without a fix-up is no failure: EmitObject copies its value as a number.
                if (Target(slot, &target) && !Ensure(block_kind::String, target, -1, 1, &ignored)) {
                    return false;
                }
                break;
            default:
                break;
        }
        u64 unit = r.Type == InlineMember ? Types[std::size_t(r.Inline)].SourceSize
                                          : u64(GetMemberUnitSizePlatform(r.Type, s32(SourcePointer * 8)));
        // The step uses source sizes; EmitObject must advance in the same way or its lookups would
        // miss the blocks made here.
        h = u32(h + u64(r.Width) * unit);
    }
    return true;
}

bool converter::Discover(u32 BlockIndex) {
    // The elements not yet discovered; the block may grow meanwhile and is
    // then queued again for the rest.
    const block b = Blocks[BlockIndex];
    // Cleared before the walk: an element that points back to this array with a larger count can
    // then queue the block again.
    Blocks[BlockIndex].Queued = false;
    Blocks[BlockIndex].Discovered = b.Count;
    u32 ignored;
    switch (b.Kind) {
        case block_kind::Object: {
            u64 size = Types[std::size_t(b.Type)].SourceSize;
            if (!Types[std::size_t(b.Type)].Follows) {
                return true;  // plain values: nothing to discover
            }
            for (u32 i = b.Discovered; i < b.Count; ++i) {
                if (!DiscoverObject(b.Type, {b.Source.Section, u32(b.Source.Offset + i * size)}, 0)) {
                    if (b.MadeBy == ReferenceToArrayMember) {
                        ConversionError(
                            "PlatformConversion::CopySubObjects: Failed to copy ReferenceToArrayMember SubObjects");
                    } else if (b.MadeBy == ReferenceToVariantArrayMember) {
                        ConversionError("PlatformConversion::CopySubObjects: Failed to copy "
                                        "ReferenceToVariantArrayMember SubObjects");
                    }
                    ConversionError("PlatformConversion::TraverseTree: Failed to CopySubObjects");
                    return false;
                }
            }
            return true;
        }
        case block_kind::PointerArray:
            // Null slots cost a step as well, so a large array of them is still bounded.
            if (!Charge(b.Count)) {
                return false;
            }
            for (u32 i = 0; i < b.Count; ++i) {
                // Each target is a block of one object. Those that lie on an element of a larger
                // array of the same type are folded into it by Layout.
                source_place target{};
                if (Target({b.Source.Section, b.Source.Offset + i * SourcePointer}, &target) &&
                    !Ensure(block_kind::Object, target, b.Type, 1, &ignored)) {
                    ConversionError("PlatformConversion::TraverseTree: Failed to CopySubObjects");
                    return false;
                }
            }
            return true;
        case block_kind::String:
            return true;
        case block_kind::TypeDefinition: {
            // A copy, because Ensure may load further definitions and move Types.
            const source_type type = Types[std::size_t(b.Type)];
            for (const source_type::record& r : type.Records) {
                // The range relies on the order of the member type constants. A reference slot of
                // a member outside it is dropped and stays zero in the copy.
                if ((r.HasName && !Ensure(block_kind::String, r.Name, -1, 1, &ignored)) ||
                    (r.Type >= InlineMember && r.Type <= ArrayOfReferencesMember && r.HasReference &&
                     !Ensure(block_kind::TypeDefinition, r.Reference, -1, 1, &ignored))) {
                    ConversionError("PlatformConversion::TraverseTree: Failed to copy type");
                    return false;
                }
            }
            return true;
        }
    }
    return true;
}

bool converter::Layout() {
    // A reference into an array already copied points into that copy.
    std::map<std::pair<s32, u32>, std::vector<u32>> groups;
    // Blocks of one type in one section are compared with each other; those of size 0 cover
    // nothing and are left out.
    for (u32 i = 0; i < Blocks.size(); ++i) {
        if (Blocks[i].Kind == block_kind::Object && Blocks[i].Size != 0) {
            groups[{Blocks[i].Type, Blocks[i].Source.Section}].push_back(i);
        }
    }
    for (auto& [key, indices] : groups) {
        u64 size = Types[std::size_t(key.first)].SourceSize;
        // By start, the larger first, so a block comes after any that could contain it.
        std::sort(indices.begin(), indices.end(), [&](u32 A, u32 B) {
            return Blocks[A].Source.Offset != Blocks[B].Source.Offset ? Blocks[A].Source.Offset < Blocks[B].Source.Offset
                                                                      : Blocks[A].Size > Blocks[B].Size;
        });
        s64 container = -1;
        for (u32 index : indices) {
            block& b = Blocks[index];
            if (container >= 0) {
                const block& outer = Blocks[u32(container)];
                u64 outerEnd = outer.Source.Offset + outer.Count * size;
                // An alias must end inside the container and start on an element. With 20-byte
                // elements and a container of 4 at offset 100, ending at 180, a single object at
                // 140 qualifies: 40 % 20 is 0 and 160 <= 180.
                if (b.Source.Offset + b.Count * size <= outerEnd && size != 0 &&
                    (b.Source.Offset - outer.Source.Offset) % size == 0) {
                    b.AliasOf = container;
                    continue;
                }
                // Partly overlapping or off an element boundary: the block keeps its own copy and
                // the container stays in force for those that follow.
                if (b.Source.Offset < outerEnd) {
                    continue;
                }
            }
            container = index;
        }
    }
    // In the order the blocks were made, each region filled by its own cursor. The end is tested
    // in u64 before it goes into the 32-bit cursor.
    for (block& b : Blocks) {
        if (b.AliasOf < 0) {
            u32& cursor = Out[b.Section].Size[b.Region];
            b.Offset = AlignUp(cursor, b.Alignment);
            if (u64(b.Offset) + b.Size > MaximumObjectSize) {
                return false;
            }
            cursor = b.Offset + b.Size;
        }
    }
    // A second pass, as a container may come later in Blocks than its alias. Containers are not
    // aliases themselves, so one step finds the final place.
    for (block& b : Blocks) {
        if (b.AliasOf >= 0) {
            const block& outer = Blocks[u32(b.AliasOf)];
            const source_type& type = Types[std::size_t(b.Type)];
            // The object at 140 above is element (140 - 100) / 20 = 2; with 32 destination bytes
            // per element it lands 64 bytes into the container.
            u64 element = (b.Source.Offset - outer.Source.Offset) / type.SourceSize;
            b.Section = outer.Section;
            b.Region = outer.Region;
            b.Offset = u32(outer.Offset + element * type.DestSize);
        }
    }
    u64 made = 0;
    for (u32 i = 0; i < Out.size(); ++i) {
        section_out& s = Out[i];
        u32 alignment = SectionAlignment(i);
        // Regions start on the section's alignment: sizes 20, 6 and 3 at alignment 16 give starts
        // 0, 32 and 48 and a total of 51 rounded up to 64.
        s.Start[1] = AlignUp(s.Size[0], alignment);
        s.Start[2] = AlignUp(u64(s.Start[1]) + s.Size[1], alignment);
        u64 total = AlignUp(u64(s.Start[2]) + s.Size[2], alignment);
        if (total > MaximumObjectSize) {
            return false;
        }
        s.Total = u32(total);
        made += total;
    }
    // Alignment and pointer growth count too: 1,000 source bytes allow 65,536 + 8 * 1,000 = 73,536
    // output bytes. The test comes before any section is allocated.
    return made <= OutputAllowance + OutputPerFileByte * SectionBytes || Refuse("bytes");
}

// The flattened sections, zeroed: the walk writes into them in place.
bool converter::AllocateSections() {
    for (u32 i = 0; i < Out.size(); ++i) {
        section_out& s = Out[i];
        if (s.Total != 0) {
            // The 16 bytes past Total are allocated and zeroed but belong to no size the file
            // records.
            s.Block = static_cast<u8*>(MarrowAllocateAligned(SectionAlignment(i), std::size_t(s.Total) + 16));
            if (!s.Block) {
                ConversionError("WriteFixupsAndFlattenSections: Failed to create flattened array (attempting: %d",
                                s32(s.Total + 16));
                return false;
            }
            // Emit relies on the zeros: null references, padding and the end record of a
            // definition are never written.
            std::memset(s.Block, 0, std::size_t(s.Total) + 16);
        }
    }
    return true;
}

bool converter::AddFixup(const block& From, u32 FromOffset, block_kind Kind, source_place Target) {
    u32 found;
    // A target without a block fails the conversion: discovery and emission have to follow the
    // same members.
    if (!Find(Kind, Target, &found)) {
        return false;
    }
    const block& to = Blocks[found];
    // The slot itself keeps its zeros; the pointer exists as this record alone, with both offsets
    // counted from the start of their sections.
    Out[From.Section].Fixups.push_back(mrw_pointer_fixup{Flat(From) + FromOffset, mrw_reference{to.Section, Flat(to)}});
    return true;
}

// Writes one object at Dest, an offset from the block's start. h walks the source layout and d the
// destination layout side by side: from 32 to 64 bits, a reference followed by an Int32 moves h
// through 0, 4, 8 and d through 0, 8, 12.
bool converter::EmitObject(const block& Block, s32 Type, source_place Object, u32 Dest) {
    if (!Charge(1 + Types[std::size_t(Type)].Records.size())) {
        return false;
    }
    u8* data = Out[Block.Section].Block + Flat(Block);
    u32 h = Object.Offset;
    u32 d = Dest;
    const u32 P = DestPointerBytes;
    const std::size_t records = Types[std::size_t(Type)].Records.size();
    for (std::size_t k = 0; k < records; ++k) {
        const source_type::record r = Types[std::size_t(Type)].Records[k];
        source_place slot{Object.Section, h};
        source_place target{};
        // Only followed slots need their type; discovery loaded all of those.
        s32 refType = r.HasReference && IsPointerMemberType(r.Type) ? KnownType(r.Reference) : -1;
        u64 sourceUnit = r.Type == InlineMember ? Types[std::size_t(r.Inline)].SourceSize
                                                : u64(GetMemberUnitSizePlatform(r.Type, s32(SourcePointer * 8)));
        u64 destUnit = r.Type == InlineMember ? Types[std::size_t(r.Inline)].DestSize
                                              : u64(GetMemberUnitSizePlatform(r.Type, s32(P * 8)));
        switch (r.Type) {
            case InlineMember:
                for (s32 i = 0; i < r.Width; ++i) {
                    // The same Block is passed on, so nested offsets stay relative to the outer
                    // block.
                    if (!EmitObject(Block, r.Inline, {Object.Section, u32(h + i * sourceUnit)},
                                    u32(d + i * destUnit))) {
                        return false;
                    }
                }
                break;
            case ReferenceMember:
                if (Target(slot, &target) && !AddFixup(Block, d, block_kind::Object, target)) {
                    return false;
                }
                break;
            case ReferenceToArrayMember:
            case ArrayOfReferencesMember: {
                u32 count = Read32(slot);
                // The count is kept as stored, even when it is negative or the array slot is null.
                Put32(data + d, count);
                source_place holder{slot.Section, slot.Offset + 4};
                if (s32(count) < 0 || !Target(holder, &target)) {
                    break;
                }
                if (r.Type == ReferenceToArrayMember) {
                    if (!AddFixup(Block, d + 4, block_kind::Object, target)) {
                        return false;
                    }
                } else {
                    u32 array;
                    // Index has no pointer arrays, so AddFixup cannot serve here and the record is
                    // built by hand.
                    if (!FindPointerArray(holder, refType, &array)) {
                        return false;
                    }
                    const block& to = Blocks[array];
                    Out[Block.Section].Fixups.push_back(
                        mrw_pointer_fixup{Flat(Block) + d + 4, mrw_reference{to.Section, Flat(to)}});
                }
                break;
            }
            case VariantReferenceMember: {
                source_place object{};
                if (Target(slot, &target) && Target({slot.Section, slot.Offset + SourcePointer}, &object)) {
                    if (!AddFixup(Block, d, block_kind::TypeDefinition, target) ||
                        !AddFixup(Block, d + P, block_kind::Object, object)) {
                        return false;
                    }
                }
                break;
            }
            case ReferenceToVariantArrayMember: {
                u32 count = Read32({slot.Section, slot.Offset + SourcePointer});
                Put32(data + d + P, count);
                // The type slot is set only together with the array slot.
                source_place array{};
                if (Target(slot, &target) && s32(count) >= 0 &&
                    Target({slot.Section, slot.Offset + SourcePointer + 4}, &array) &&
                    (!AddFixup(Block, d, block_kind::TypeDefinition, target) ||
                     !AddFixup(Block, d + P + 4, block_kind::Object, array))) {
                    return false;
                }
                break;
            }
            case StringMember:
                if (Target(slot, &target)) {
                    if (!AddFixup(Block, d, block_kind::String, target)) {
                        return false;
                    }
                } else {
                    // A string hash: the 32-bit value of the slot (its low half in a 64-bit file).
                    u32 low = SourcePointer == 8 && Reversed ? Read32({slot.Section, slot.Offset + 4}) : Read32(slot);
                    // Stored as a pointer-wide integer: the high half of a 64-bit slot is 0.
                    u32 at = P == 8 && DestReversed ? 4 : 0;
                    Put32(data + d + at, low);
                }
                break;
            case TransformMember:
            case Real32Member:
            case Int32Member:
            case UInt32Member:
                // Handled as 32-bit words, each put in native order by Read32 and in the
                // destination's by Put32; floats are moved as bits.
                for (u64 i = 0; i < u64(r.Width) * sourceUnit; i += 4) {
                    Put32(data + d + i, Read32({slot.Section, u32(slot.Offset + i)}));
                }
                break;
            case Int16Member:
            case UInt16Member:
            case BinormalInt16Member:
            case NormalUInt16Member:
            case Real16Member:
                // Swapped per 16-bit unit: as a 32-bit word, two neighbours would change places.
                for (u64 i = 0; i < u64(r.Width) * 2; i += 2) {
                    u16 unit;
                    std::memcpy(&unit, At(slot) + i, 2);
                    if (Reversed) {
                        unit = u16(unit << 8 | unit >> 8);
                    }
                    Put16(data + d + i, unit);
                }
                break;
            case Int8Member:
            case UInt8Member:
            case BinormalInt8Member:
            case NormalUInt8Member:
                std::memcpy(data + d, At(slot), std::size_t(r.Width));
                break;
            default:
                break;
        }
        h = u32(h + u64(r.Width) * sourceUnit);
        d = u32(d + u64(r.Width) * destUnit);
    }
    return true;
}

// Writes one placed block into its section; it needs Layout and AllocateSections to have run, and
// a block for each target.
bool converter::Emit(const block& Block) {
    section_out& out = Out[Block.Section];
    u8* data = out.Block + Flat(Block);
    switch (Block.Kind) {
        case block_kind::Object: {
            const source_type type{Types[std::size_t(Block.Type)].Place, {}, Types[std::size_t(Block.Type)].SourceSize,
                                   Types[std::size_t(Block.Type)].DestSize, Types[std::size_t(Block.Type)].Marshalling,
                                   Types[std::size_t(Block.Type)].Follows};
            // Objects of no size hold nothing to copy, however many.
            for (u32 i = 0; i < Block.Count && type.SourceSize != 0; ++i) {
                if (!EmitObject(Block, Block.Type, {Block.Source.Section, u32(Block.Source.Offset + i * type.SourceSize)},
                                u32(i * type.DestSize))) {
                    return false;
                }
            }
            if (IsMixedMarshalling(type.Marshalling)) {
                u32 typeBlock;
                if (!Find(block_kind::TypeDefinition, type.Place, &typeBlock)) {
                    return false;
                }
                // One record covers the whole array: its element count, where it starts and the
                // definition that describes its elements.
                out.Marshalls.push_back(mrw_mixed_marshalling_fixup{
                    Block.Count, Flat(Block), mrw_reference{Blocks[typeBlock].Section, Flat(Blocks[typeBlock])}});
            }
            return true;
        }
        case block_kind::PointerArray:
            if (!Charge(Block.Count)) {
                return false;
            }
            for (u32 i = 0; i < Block.Count; ++i) {
                source_place target{};
                // Slot 3 is read 12 bytes in from a 32-bit source and gets its fix-up 24 bytes in
                // at a 64-bit destination.
                if (Target({Block.Source.Section, Block.Source.Offset + i * SourcePointer}, &target) &&
                    !AddFixup(Block, i * DestPointerBytes, block_kind::Object, target)) {
                    return false;
                }
            }
            return true;
        case block_kind::String:
            std::memcpy(data, At(Block.Source), Block.Size);
            return true;
        case block_kind::TypeDefinition: {
            const source_type& type = Types[std::size_t(Block.Type)];
            for (u32 i = 0; i < type.Records.size(); ++i) {
                const source_type::record& r = type.Records[i];
                // Type, then the name and reference slots (fixed up), then
                // ArrayWidth; the extra words stay zero.
                Put32(data + i * DestTypeRecordSize, u32(r.Type));
                // With 64-bit pointers a record has 44 bytes: record 2 starts at 88, its name slot
                // is at 92, its reference slot at 100 and its width at 108.
                Put32(data + i * DestTypeRecordSize + 4 + 2 * DestPointerBytes, u32(r.StoredWidth));
                if (r.HasName && !AddFixup(Block, i * DestTypeRecordSize + 4, block_kind::String, r.Name)) {
                    return false;
                }
                // The same test as in Discover, which ensured blocks for these references; a wider
                // test here could fail in AddFixup.
                if (r.Type >= InlineMember && r.Type <= ArrayOfReferencesMember && r.HasReference &&
                    !AddFixup(Block, i * DestTypeRecordSize + 4 + DestPointerBytes, block_kind::TypeDefinition,
                              r.Reference)) {
                    return false;
                }
            }
            return true;
        }
    }
    return true;
}

conversion_counts converter::Counts() const {
    conversion_counts counts;
    std::map<source_place, u64> copies;
    for (const block& b : Blocks) {
        // Aliases share another block's copy and are not counted.
        if (b.Kind == block_kind::Object && b.AliasOf < 0) {
            ++counts.Objects;
            counts.MostCopiesOfAPlace = std::max(counts.MostCopiesOfAPlace, ++copies[b.Source]);
        }
    }
    return counts;
}

bool converter::Run(mrw_pointer_fixup** FixupArrays, mrw_mixed_marshalling_fixup** MarshallArrays) {
    mrw_file_header& header = *File.Header;
    source_place rootType{header.RootObjectTypeDefinition.SectionIndex, header.RootObjectTypeDefinition.Offset};
    source_place rootObject{header.RootObject.SectionIndex, header.RootObject.Offset};
    // Four bytes suffice for the type word; an end record here means a root type without members.
    if (!Inside(rootType, 4) || Read32(rootType) == EndMember) {
        ConversionError("PlatformConversion: Cannot convert Raw File types (empty type as root object type detected)");
        return false;
    }
    if (!FixupsAreValid()) {
        return false;
    }
    u32 rootTypeBlock = 0;
    u32 rootObjectBlock = 0;
    s32 type = CopyType(rootType);
    // The root definition becomes a block in any case, since the header refers to it below.
    bool walked = type >= 0 && Ensure(block_kind::TypeDefinition, rootType, -1, 1, &rootTypeBlock) &&
                  Ensure(block_kind::Object, rootObject, type, 1, &rootObjectBlock);
    // Discover may append blocks or queue one again; the work and block limits make the loop end.
    while (walked && !Pending.empty()) {
        u32 next = Pending.front();
        Pending.pop_front();
        walked = Discover(next);
    }
    if (!walked || !Layout()) {
        ConversionError("PlatformConversion: Initial tree traversal failed");
        return false;
    }
    if (!AllocateSections()) {
        ConversionError("PlatformConversion: Failed to write flattened sections and fixups");
        return false;
    }
    for (const block& b : Blocks) {
        // An alias is written as part of its container.
        if (b.AliasOf < 0 && !Emit(b)) {
            ConversionError("PlatformConversion: Secondary tree traversal failed");
            return false;
        }
    }
    // The record arrays first, so a failure changes nothing in the file.
    std::vector<mrw_pointer_fixup*> fixups(Out.size(), nullptr);
    std::vector<mrw_mixed_marshalling_fixup*> marshalls(Out.size(), nullptr);
    bool allocated = true;
    // Entries not reached after a failure stay null, and the cleanup below goes over all of them.
    for (u32 i = 0; i < Out.size() && allocated; ++i) {
        section_out& s = Out[i];
        if (!s.Fixups.empty()) {
            fixups[i] = static_cast<mrw_pointer_fixup*>(
                MarrowAllocateAligned(4, s.Fixups.size() * sizeof(mrw_pointer_fixup)));
            allocated = fixups[i] != nullptr;
            if (allocated) {
                std::memcpy(fixups[i], s.Fixups.data(), s.Fixups.size() * sizeof(mrw_pointer_fixup));
            }
        }
        if (allocated && !s.Marshalls.empty()) {
            marshalls[i] = static_cast<mrw_mixed_marshalling_fixup*>(
                MarrowAllocateAligned(4, s.Marshalls.size() * sizeof(mrw_mixed_marshalling_fixup)));
            allocated = marshalls[i] != nullptr;
            if (allocated) {
                std::memcpy(marshalls[i], s.Marshalls.data(),
                            s.Marshalls.size() * sizeof(mrw_mixed_marshalling_fixup));
            }
        }
    }
    if (!allocated) {
        for (u32 i = 0; i < Out.size(); ++i) {
            MarrowDeallocate(fixups[i]);
            MarrowDeallocate(marshalls[i]);
        }
        ConversionError("PlatformConversion: Failed to write flattened sections and fixups");
        return false;
    }
    // Nothing below can fail, so the file goes from its old state to the new one without a
    // half-converted result.
    for (u32 i = 0; i < Out.size(); ++i) {
        mrw_section& record = Records[i];
        record.ExpandedSize = Out[i].Total;
        record.Start16Bit = Out[i].Start[1];
        record.Start8Bit = Out[i].Start[2];
        record.PointerFixupArrayCount = u32(Out[i].Fixups.size());
        record.MarshallFixupArrayCount = u32(Out[i].Marshalls.size());
        // User memory belongs to the caller; it is replaced but not freed.
        if (File.Sections[i] && !File.IsUserMemory[i]) {
            MarrowDeallocate(File.Sections[i]);
        }
        File.Sections[i] = Out[i].Block;
        // Ownership passes to the file, and the destructor must not free the block too.
        Out[i].Block = nullptr;
        File.IsUserMemory[i] = false;
        // Output in the machine's own byte order counts as marshalled already; a reversed one does
        // not.
        File.Marshalled[i] = !DestReversed;
        // The old array is freed through the same allocator that makes the new one, so the caller
        // must have got it there. The caller's entry becomes null when the section has no records.
        MarrowDeallocate(FixupArrays[i]);
        FixupArrays[i] = fixups[i];
        MarrowDeallocate(MarshallArrays[i]);
        MarshallArrays[i] = marshalls[i];
    }
    const block& typeBlock = Blocks[rootTypeBlock];
    const block& objectBlock = Blocks[rootObjectBlock];
    header.RootObjectTypeDefinition = mrw_reference{typeBlock.Section, Flat(typeBlock)};
    header.RootObject = mrw_reference{objectBlock.Section, Flat(objectBlock)};
    File.IsByteReversed = DestReversed;
    return true;
}

}  // namespace

// On failure returns false and leaves File and both arrays as they were. Counts is filled on
// failure too, from the blocks made so far, but not when the arguments are refused.
bool PlatformConversion(s32 SourcePointerSize, bool SourceIsByteReversed, s32 DestPointerSize,
                        bool DestIsByteReversed, file* File, mrw_pointer_fixup** FixupArrays,
                        mrw_mixed_marshalling_fixup** MarshallArrays, conversion_counts* Counts) {
    // Any of the two pointer sizes to any, in either byte order.
    if (!File || !File->Header || !FixupArrays || !MarshallArrays || (DestPointerSize != 32 && DestPointerSize != 64) ||
        (SourcePointerSize != 32 && SourcePointerSize != 64)) {
        ConversionError("PlatformConversion unable to initialize conversion state");
        return false;
    }
    converter conversion(*File, SourcePointerSize, SourceIsByteReversed, DestPointerSize, DestIsByteReversed,
                         FixupArrays);
    bool converted = conversion.Run(FixupArrays, MarshallArrays);
    if (Counts) {
        *Counts = conversion.Counts();
    }
    return converted;
}

}  // namespace marrow
