/*
 * Turns a tree of typed in-memory objects into one binary file image, with 32-bit or 64-bit
 * pointers and either byte order. Ensure registers blocks and queues them, and Discover walks each
 * queued block for further references until the queue is empty. Layout then fixes section offsets,
 * Emit converts the contents and records pointers as fixups, and Assemble joins headers, section
 * data, fixup arrays and checksum. The order is binding: fixups need final offsets, and offsets
 * need the complete block list. Blocks keep raw pointers into the source tree, so it must stay
 * alive and unchanged throughout.
 */
#include "animation_format/writer/MarrowFileWriter.h"

#include <zlib.h>

#include "animation_format/MarrowBlockLayout.h"
#include "animation_format/MarrowKompa0.h"
#include "animation_format/MarrowKompa1.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <tuple>

namespace marrow {
namespace {

// One contiguous piece of the source tree and the place it gets in the file. Ensure fills in all
// but Offset and AliasOf, which Layout decides; for an alias Layout also replaces Section and
// Region with those of the enclosing block.
struct stored_block {
    stored_block_kind Kind;
    // Points into the caller's memory in the platform's own layout, whereas Size below counts
    // bytes in the file's layout.
    const u8* Source;
    const data_type_definition* Type;
    u32 Count;
    u32 Section;
    u32 Region;  // 0: 32-bit, 1: 16-bit, 2: bytes and mixed objects
    u32 Offset;  // inside the region
    u32 Size;
    u32 Alignment;
    // An index into Blocks, or -1 for a block with storage of its own.
    s64 AliasOf;  // an object block that lies inside another one is stored there
};

// Layout sums the region sizes, derives the starts from them and allocates Data; Emit then fills
// Data and appends to the two fixup lists. Offsets kept in the fixups count from the start of the
// section, not of a region.
struct section_state {
    u32 RegionSize[3] = {0, 0, 0};
    u32 RegionStart[3] = {0, 0, 0};
    u32 ExpandedSize = 0;
    std::vector<u8> Data;
    std::vector<mrw_pointer_fixup> Fixups;
    std::vector<mrw_mixed_marshalling_fixup> Marshalls;
};

class tree_writer {
public:
    // Options is kept by reference, so it has to outlive the writer. The derived values are
    // computed before Write has checked the pointer size, and they mean something only once that
    // check passes.
    tree_writer(const file_writer_options& Options) : Options(Options) {
        PointerBytes = u32(Options.PointerSize / 8);
        Big = Options.ByteOrder == file_byte_order::Big;
        // A section alignment of zero selects the pointer size, so 4 or 8 bytes.
        Alignment = Options.SectionAlignment ? Options.SectionAlignment : PointerBytes;
        // A record is a type word, two pointers, a width word, three extra words and one more
        // pointer-sized slot that stays zero: 4 + 16 + 4 + 12 + 8 = 44 bytes with 64-bit pointers,
        // 4 + 8 + 4 + 12 + 4 = 32 with 32-bit ones.
        TypeRecordSize = Options.PointerSize == 64 ? 44 : 32;
    }

    bool Write(const variant& Root, std::vector<u8>* Result);
    std::string Error;

private:
    // Discovery: every block reachable from the root, each once.
    bool Ensure(stored_block_kind Kind, const void* Source, const data_type_definition* Type, u32 Count,
                u32 ReferrerSection, u32* Index);
    bool Discover(u32 Index);
    bool DiscoverObject(const data_type_definition* Type, const u8* Source, u32 Section, u32 Depth);
    bool Find(stored_block_kind Kind, const void* Source, const data_type_definition* Type, u32 Count,
              u32* Index) const;

    // Emission into the section buffers.
    bool Layout();
    bool Emit(const stored_block& Block);
    bool EmitObject(const stored_block& Block, const data_type_definition* Type, const u8* Source, u32 Dest,
                    u32 Depth);
    bool AddFixup(const stored_block& From, u32 FromOffset, stored_block_kind Kind, const void* Target,
                  const data_type_definition* Type, u32 Count);
    mrw_reference PlaceOf(const stored_block& Block) const;
    // Meaningful only after Layout, which sets both terms of the sum.
    u32 FlatOffset(const stored_block& Block) const {
        return Sections[Block.Section].RegionStart[Block.Region] + Block.Offset;
    }
    void Put32(u8* At, u32 Value) const;
    void Put16(u8* At, u16 Value) const;
    void Assemble(const variant& Root, std::vector<u8>* Result);

    const file_writer_options& Options;
    u32 PointerBytes;
    bool Big;
    u32 Alignment;
    u32 TypeRecordSize;
    std::vector<stored_block> Blocks;
    // One key can hold several blocks, because the same address and type may be referenced with
    // different counts.
    std::map<std::tuple<int, const void*, const void*>, std::vector<u32>> Index;
    // Indices of blocks whose contents have not been walked yet. Following references through this
    // queue instead of by recursion keeps long chains of objects off the call stack.
    std::deque<u32> Pending;
    std::vector<section_state> Sections;
    u32 RootTypeBlock = 0;
    u32 RootObjectBlock = 0;
};

// Limits recursion through inline members only; references start again at depth 0 in a block of
// their own. Depth begins at 0 and fails when greater than 64, so 65 levels pass.
constexpr u32 MaximumNesting = 64;

// Whatever is neither purely 32-bit nor purely 16-bit lands in region 2, including objects that
// mix widths.
u32 RegionOfClass(u32 Marshalling) {
    if (Marshalling == Int32Marshalling || Marshalling == AnyMarshalling) {
        return 0;
    }
    return Marshalling == Int16Marshalling ? 1 : 2;
}

// The in-memory side is measured with 64-bit pointers whatever the file uses. An inline member
// needs a ReferenceType here, which DiscoverObject checks before it asks for the size.
u64 HostUnitSize(const data_type_definition& Member) {
    return Member.Type == InlineMember ? u64(GetTotalObjectSize(Member.ReferenceType))
                                       : u64(GetMemberUnitSizePlatform(Member.Type, 64));
}

// Members are packed without padding, so a count may sit at an unaligned address; memcpy reads it
// without an aligned load.
s32 ReadS32(const u8* At) {
    s32 value;
    std::memcpy(&value, At, 4);
    return value;
}

// Type definitions are keyed by address alone, with a null type in the key. Ensure builds its key
// the same way, and the two must stay in step or blocks would be stored twice or not be found.
bool tree_writer::Find(stored_block_kind Kind, const void* Source, const data_type_definition* Type, u32 Count,
                       u32* Found) const {
    const void* type = Kind == stored_block_kind::TypeDefinition ? nullptr : Type;
    return FindBlockHolding(Index, std::make_tuple(int(Kind), Source, type), Blocks, Count, Found);
}

// Returns the index of a block that already covers the request, or registers a new one and queues
// it for Discover. A new block goes to the section of whoever referred to it first, unless
// SectionFor picks another.
bool tree_writer::Ensure(stored_block_kind Kind, const void* Source, const data_type_definition* Type, u32 Count,
                         u32 ReferrerSection, u32* Found) {
    if (Find(Kind, Source, Type, Count, Found)) {
        return true;
    }
    stored_block block{Kind, static_cast<const u8*>(Source), Type, Count, ReferrerSection, 0, 0, 0, 4, -1};
    u64 size = 0;
    // Blocks other than strings start on a 4-byte boundary, also when they hold 8-byte pointers.
    u32 alignment = 4;
    switch (Kind) {
        case stored_block_kind::Object: {
            if (!Type) {
                Error = "a reference without a type definition";
                return false;
            }
            u32 marshalling = GetObjectMarshalling(Type);
            block.Region = RegionOfClass(marshalling);
            size = u64(Count) * u64(GetTotalObjectSizePlatform(Type, Options.PointerSize));
            break;
        }
        case stored_block_kind::PointerArray:
            if (!Type) {
                Error = "an array of references without a type definition";
                return false;
            }
            // Type is what the elements point to; the array itself consists only of pointer slots
            // of the file's width.
            size = u64(Count) * PointerBytes;
            break;
        case stored_block_kind::String:
            block.Region = 2;
            // The terminating zero is counted, so Emit copies it along with the text.
            size = std::strlen(static_cast<const char*>(Source)) + 1;
            alignment = 1;
            break;
        case stored_block_kind::TypeDefinition: {
            // Starts at 1 for the closing EndMember record. A type with three members takes 4
            // records, so 128 bytes for 32-bit pointers and 176 for 64-bit ones.
            u64 records = 1;
            for (auto* member = static_cast<const data_type_definition*>(Source); member->Type != EndMember;
                 ++member) {
                if (member->Type < 0 || member->Type >= OnePastLastMemberType) {
                    Error = "unknown member type " + std::to_string(member->Type);
                    return false;
                }
                ++records;
            }
            size = records * TypeRecordSize;
            break;
        }
    }
    if (Options.SectionFor) {
        // Asked only when a block is created; later references to the same block take the section
        // chosen here.
        block.Section = Options.SectionFor(stored_block_query{Kind, Type, Source, Count, ReferrerSection});
    }
    // Sections is resized up to the index, so this bound also limits how many empty entries one
    // large answer can create.
    if (block.Section >= 0x10000) {
        Error = "section index " + std::to_string(block.Section) + " is too large";
        return false;
    }
    if (Sections.size() <= block.Section) {
        Sections.resize(block.Section + 1);
    }
    // Tested on the 64-bit value, before the cast to u32 below could cut it off.
    if (size > 0x7FFFFFFF) {
        Error = "the tree is too large";
        return false;
    }
    block.Size = u32(size);
    block.Alignment = alignment;
    *Found = u32(Blocks.size());
    Blocks.push_back(block);
    // The block is registered before its contents are walked, so a cycle in the tree finds the
    // existing entry and ends.
    Index[{int(Kind), Source, Kind == stored_block_kind::TypeDefinition ? nullptr : Type}].push_back(*Found);
    Pending.push_back(*Found);
    // Emit writes a marshalling fixup for an object of mixed widths, and that fixup points at the
    // type definition, so the definition has to be in the file even if nothing else refers to it.
    // The separate variable keeps the object's own index in Found.
    if (Kind == stored_block_kind::Object && IsMixedMarshalling(GetObjectMarshalling(Type))) {
        u32 ignored;
        return Ensure(stored_block_kind::TypeDefinition, Type, Type, 1, block.Section, &ignored);
    }
    return true;
}

// Walks the member list and the object's bytes side by side and calls Ensure for whatever the
// members point to. EmitObject follows the same members under the same conditions, so a change to
// which references count must be made in both.
bool tree_writer::DiscoverObject(const data_type_definition* Type, const u8* Source, u32 Section, u32 Depth) {
    if (Depth > MaximumNesting) {
        Error = "inline members nest too deeply";
        return false;
    }
    u32 ignored;
    const u8* at = Source;
    for (const data_type_definition* member = Type; member->Type != EndMember; ++member) {
        if (member->Type < 0 || member->Type >= OnePastLastMemberType) {
            Error = "unknown member type " + std::to_string(member->Type);
            return false;
        }
        s32 width = GetMemberArrayWidth(*member);
        switch (member->Type) {
            case InlineMember: {
                if (!member->ReferenceType) {
                    Error = "an inline member without a type definition";
                    return false;
                }
                u64 unit = HostUnitSize(*member);
                for (s32 i = 0; i < width; ++i) {
                    // An inline object is part of the enclosing block, so it is walked in place
                    // and not registered by itself.
                    if (!DiscoverObject(member->ReferenceType, at + i * unit, Section, Depth + 1)) {
                        return false;
                    }
                }
                break;
            }
            case ReferenceMember:
                // A null pointer registers nothing, and its slot in the file stays zero.
                if (void* target = ReadPointerSlot(at);
                    target && !Ensure(stored_block_kind::Object, target, member->ReferenceType, 1, Section, &ignored)) {
                    return false;
                }
                break;
            case ReferenceToArrayMember:
            case ArrayOfReferencesMember: {
                // In memory this is a 4-byte count directly followed by the pointer, 12 bytes
                // without padding. With a count of zero or less the pointer is not followed.
                s32 count = ReadS32(at);
                void* target = ReadPointerSlot(at + 4);
                auto kind = member->Type == ReferenceToArrayMember ? stored_block_kind::Object
                                                                   : stored_block_kind::PointerArray;
                if (target && count > 0 && !Ensure(kind, target, member->ReferenceType, u32(count), Section, &ignored)) {
                    return false;
                }
                break;
            }
            case VariantReferenceMember: {
                // The type pointer comes first and the object pointer 8 bytes later. An object
                // whose type is null can't be measured, so it is left out.
                auto* type = static_cast<const data_type_definition*>(ReadPointerSlot(at));
                void* object = ReadPointerSlot(at + 8);
                if (type && !Ensure(stored_block_kind::TypeDefinition, type, type, 1, Section, &ignored)) {
                    return false;
                }
                if (type && object && !Ensure(stored_block_kind::Object, object, type, 1, Section, &ignored)) {
                    return false;
                }
                break;
            }
            case ReferenceToVariantArrayMember: {
                // Type pointer at 0, count at 8 and array pointer at 12, packed to 20 bytes.
                auto* type = static_cast<const data_type_definition*>(ReadPointerSlot(at));
                s32 count = ReadS32(at + 8);
                void* array = ReadPointerSlot(at + 12);
                if (type && !Ensure(stored_block_kind::TypeDefinition, type, type, 1, Section, &ignored)) {
                    return false;
                }
                if (type && array && count > 0 &&
                    !Ensure(stored_block_kind::Object, array, type, u32(count), Section, &ignored)) {
                    return false;
                }
                break;
            }
            case StringMember:
                if (void* text = ReadPointerSlot(at);
                    text && !Ensure(stored_block_kind::String, text, nullptr, 1, Section, &ignored)) {
                    return false;
                }
                break;
            default:
                break;
        }
        // Steps over the whole member whether or not it was a reference; three 32-bit integers,
        // for example, move it by 12.
        at += u64(width) * HostUnitSize(*member);
    }
    return true;
}

// Walks one queued block and registers what it refers to, passing its own section on as the
// default for the new blocks.
bool tree_writer::Discover(u32 BlockIndex) {
    // A copy, because Ensure appends to Blocks and may reallocate it, which would leave a
    // reference dangling.
    stored_block block = Blocks[BlockIndex];
    u32 ignored;
    switch (block.Kind) {
        case stored_block_kind::Object: {
            u64 hostSize = u64(GetTotalObjectSize(block.Type));
            for (u32 i = 0; i < block.Count; ++i) {
                if (!DiscoverObject(block.Type, block.Source + i * hostSize, block.Section, 0)) {
                    return false;
                }
            }
            return true;
        }
        case stored_block_kind::PointerArray:
            for (u32 i = 0; i < block.Count; ++i) {
                // The source array holds the platform's pointers, so the step is sizeof(void*) and
                // not PointerBytes. Null elements are skipped here but keep their place in the
                // file.
                void* target = ReadPointerSlot(block.Source + i * sizeof(void*));
                if (target && !Ensure(stored_block_kind::Object, target, block.Type, 1, block.Section, &ignored)) {
                    return false;
                }
            }
            return true;
        case stored_block_kind::String:
            return true;
        case stored_block_kind::TypeDefinition:
            // Names and nested types become blocks of their own. A type that refers to itself is
            // found again by Ensure, so this ends.
            for (auto* member = reinterpret_cast<const data_type_definition*>(block.Source);
                 member->Type != EndMember; ++member) {
                if (member->Name &&
                    !Ensure(stored_block_kind::String, member->Name, nullptr, 1, block.Section, &ignored)) {
                    return false;
                }
                if (member->ReferenceType && !Ensure(stored_block_kind::TypeDefinition, member->ReferenceType,
                                                     member->ReferenceType, 1, block.Section, &ignored)) {
                    return false;
                }
            }
            return true;
    }
    return true;
}

// Works in passes: find aliases, place the blocks that own storage, derive the aliases' places
// from those, then fix the region starts and allocate the buffers.
bool tree_writer::Layout() {
    // References into the middle of an array share the array's storage: an
    // object block inside another of the same type, on an element boundary,
    // becomes an alias of the enclosing block.
    std::map<const data_type_definition*, std::vector<u32>> byType;
    for (u32 i = 0; i < Blocks.size(); ++i) {
        // Empty blocks take no part, so they become neither an alias nor an enclosing block.
        if (Blocks[i].Kind == stored_block_kind::Object && Blocks[i].Size != 0) {
            byType[Blocks[i].Type].push_back(i);
        }
    }
    for (auto& [type, indices] : byType) {
        // At equal addresses the larger block comes first, so an enclosing array is met before
        // anything inside it. Of a 10-element and a 1-element block at one address, the first
        // becomes the container and the second its alias.
        std::sort(indices.begin(), indices.end(), [&](u32 A, u32 B) {
            return Blocks[A].Source != Blocks[B].Source ? Blocks[A].Source < Blocks[B].Source
                                                        : Blocks[A].Size > Blocks[B].Size;
        });
        u64 hostSize = u64(GetTotalObjectSize(type));
        s64 container = -1;
        for (u32 index : indices) {
            stored_block& block = Blocks[index];
            if (container >= 0) {
                // With 16-byte elements, a 10-element outer block at 0x1000 ends at 0x10A0. A
                // 2-element block at 0x1030 ends at 0x1050 and lies 0x30 bytes in, a multiple of
                // 16, so it is an alias that begins at element 3.
                const stored_block& outer = Blocks[u32(container)];
                const u8* outerEnd = outer.Source + outer.Count * hostSize;
                if (block.Source + block.Count * hostSize <= outerEnd && hostSize != 0 &&
                    u64(block.Source - outer.Source) % hostSize == 0) {
                    block.AliasOf = container;
                    continue;
                }
                if (block.Source < outerEnd) {
                    continue;  // overlaps without fitting: stored as a copy
                }
            }
            // Only a block that is not an alias gets here, so aliases point straight at a block
            // with storage and don't form chains.
            container = index;
        }
    }
    for (stored_block& block : Blocks) {
        if (block.AliasOf >= 0) {
            continue;
        }
        u32& cursor = Sections[block.Section].RegionSize[block.Region];
        // With 13 bytes used and an alignment of 4, a block of 8 bytes goes to offset 16 and
        // leaves the cursor at 24.
        block.Offset = AlignUp(cursor, block.Alignment);
        if (u64(block.Offset) + block.Size > 0x7FFFFFFF) {
            Error = "the tree is too large";
            return false;
        }
        cursor = block.Offset + block.Size;
    }
    // Needs a pass of its own, since the enclosing block may come later in Blocks and has no
    // offset until the loop above is done.
    for (stored_block& block : Blocks) {
        if (block.AliasOf >= 0) {
            const stored_block& outer = Blocks[u32(block.AliasOf)];
            u64 element = u64(block.Source - outer.Source) / u64(GetTotalObjectSize(block.Type));
            block.Section = outer.Section;
            block.Region = outer.Region;
            // The element number is found with the in-memory size and scaled with the file's size.
            // For a type of one pointer and two integers, 16 bytes in memory and 12 in a 32-bit
            // file, element 3 lies 48 bytes in at the source but 36 in the file.
            block.Offset = outer.Offset + u32(element * u64(GetTotalObjectSizePlatform(block.Type, Options.PointerSize)));
        }
    }
    for (section_state& section : Sections) {
        section.RegionStart[0] = 0;
        // Region sizes of 20, 6 and 5 bytes with an alignment of 8 give starts at 0, 24 and 32 and
        // an expanded size of 40.
        section.RegionStart[1] = AlignUp(section.RegionSize[0], Alignment);
        section.RegionStart[2] = AlignUp(u64(section.RegionStart[1]) + section.RegionSize[1], Alignment);
        section.ExpandedSize = AlignUp(u64(section.RegionStart[2]) + section.RegionSize[2], Alignment);
        // Emission relies on the zero fill: null pointers, padding and the unused part of type
        // records are not written explicitly.
        section.Data.assign(section.ExpandedSize, 0);
    }
    return true;
}

// Converts from this little-endian platform to the file's byte order; the destination needs no
// alignment.
void tree_writer::Put32(u8* At, u32 Value) const {
    if (Big) {
        Value = __builtin_bswap32(Value);
    }
    std::memcpy(At, &Value, 4);
}

void tree_writer::Put16(u8* At, u16 Value) const {
    if (Big) {
        // The operands are promoted to int, and the cast drops the excess: 0x1234 gives 0x123412,
        // which becomes 0x3412.
        Value = u16(Value << 8 | Value >> 8);
    }
    std::memcpy(At, &Value, 2);
}

mrw_reference tree_writer::PlaceOf(const stored_block& Block) const {
    return mrw_reference{Block.Section, FlatOffset(Block)};
}

// Leaves the pointer slot itself zero and records where it lies and what it should point to. The
// arguments must match those discovery passed to Ensure; the internal error reports a target that
// was not registered.
bool tree_writer::AddFixup(const stored_block& From, u32 FromOffset, stored_block_kind Kind, const void* Target,
                           const data_type_definition* Type, u32 Count) {
    u32 found;
    if (!Find(Kind, Target, Type, Count, &found)) {
        Error = "internal: a block was not laid out";
        return false;
    }
    Sections[From.Section].Fixups.push_back(mrw_pointer_fixup{FlatOffset(From) + FromOffset, PlaceOf(Blocks[found])});
    return true;
}

// Converts one object with two cursors, one through memory and one through the file layout. They
// drift apart at members that contain pointers, where a reference advances 8 bytes in memory but 4
// in a 32-bit file.
bool tree_writer::EmitObject(const stored_block& Block, const data_type_definition* Type, const u8* Source, u32 Dest,
                             u32 Depth) {
    if (Depth > MaximumNesting) {
        Error = "inline members nest too deeply";
        return false;
    }
    // Start of the whole block, while Dest and the member offsets count from there. Data keeps its
    // size during emission, so the pointer stays valid.
    u8* data = Sections[Block.Section].Data.data() + FlatOffset(Block);
    const u8* at = Source;
    u32 to = Dest;
    for (const data_type_definition* member = Type; member->Type != EndMember; ++member) {
        s32 width = GetMemberArrayWidth(*member);
        u64 hostUnit = HostUnitSize(*member);
        u32 destUnit = member->Type == InlineMember
                           ? u32(GetTotalObjectSizePlatform(member->ReferenceType, Options.PointerSize))
                           : u32(GetMemberUnitSizePlatform(member->Type, Options.PointerSize));
        switch (member->Type) {
            case InlineMember:
                for (s32 i = 0; i < width; ++i) {
                    if (!EmitObject(Block, member->ReferenceType, at + i * hostUnit, to + i * destUnit, Depth + 1)) {
                        return false;
                    }
                }
                break;
            case ReferenceMember:
                if (void* target = ReadPointerSlot(at);
                    target && !AddFixup(Block, to, stored_block_kind::Object, target, member->ReferenceType, 1)) {
                    return false;
                }
                break;
            case ReferenceToArrayMember:
            case ArrayOfReferencesMember: {
                s32 count = ReadS32(at);
                // The count is written even if the pointer is null and gets no fixup.
                Put32(data + to, u32(count));
                void* target = ReadPointerSlot(at + 4);
                auto kind = member->Type == ReferenceToArrayMember ? stored_block_kind::Object
                                                                   : stored_block_kind::PointerArray;
                if (target && count > 0 && !AddFixup(Block, to + 4, kind, target, member->ReferenceType, u32(count))) {
                    return false;
                }
                break;
            }
            case VariantReferenceMember: {
                auto* type = static_cast<const data_type_definition*>(ReadPointerSlot(at));
                void* object = ReadPointerSlot(at + 8);
                if (type && !AddFixup(Block, to, stored_block_kind::TypeDefinition, type, type, 1)) {
                    return false;
                }
                if (type && object && !AddFixup(Block, to + PointerBytes, stored_block_kind::Object, object, type, 1)) {
                    return false;
                }
                break;
            }
            case ReferenceToVariantArrayMember: {
                auto* type = static_cast<const data_type_definition*>(ReadPointerSlot(at));
                s32 count = ReadS32(at + 8);
                void* array = ReadPointerSlot(at + 12);
                // The count follows the type pointer, so it lies at 4 in a 32-bit file and at 8 in
                // a 64-bit one, with the array pointer right behind it at 8 or 12.
                Put32(data + to + PointerBytes, u32(count));
                if (type && !AddFixup(Block, to, stored_block_kind::TypeDefinition, type, type, 1)) {
                    return false;
                }
                if (type && array && count > 0 &&
                    !AddFixup(Block, to + PointerBytes + 4, stored_block_kind::Object, array, type, u32(count))) {
                    return false;
                }
                break;
            }
            case StringMember:
                if (void* text = ReadPointerSlot(at);
                    text && !AddFixup(Block, to, stored_block_kind::String, text, nullptr, 1)) {
                    return false;
                }
                break;
            case TransformMember:
            case Real32Member:
            case Int32Member:
            case UInt32Member:
                // These members consist of 4-byte units without pointers, so they are equally
                // large in memory and in the file and can be swapped word by word.
                for (u64 i = 0; i < u64(width) * hostUnit; i += 4) {
                    u32 word;
                    std::memcpy(&word, at + i, 4);
                    Put32(data + to + i, word);
                }
                break;
            case Int16Member:
            case UInt16Member:
            case BinormalInt16Member:
            case NormalUInt16Member:
            case Real16Member:
                // Swapped in units of 2 bytes; going by words would exchange neighbouring values
                // in a big-endian file.
                for (u64 i = 0; i < u64(width) * 2; i += 2) {
                    u16 unit;
                    std::memcpy(&unit, at + i, 2);
                    Put16(data + to + i, unit);
                }
                break;
            case Int8Member:
            case UInt8Member:
            case BinormalInt8Member:
            case NormalUInt8Member:
                std::memcpy(data + to, at, size_t(width));
                break;
            default:  // empty references and removed members store nothing
                break;
        }
        at += u64(width) * hostUnit;
        to += u32(width) * destUnit;
    }
    return true;
}

// Writes a block that owns its storage; Write leaves aliases out, as the enclosing block already
// provides their bytes and fixups.
bool tree_writer::Emit(const stored_block& Block) {
    section_state& section = Sections[Block.Section];
    u8* data = section.Data.data() + FlatOffset(Block);
    switch (Block.Kind) {
        case stored_block_kind::Object: {
            u64 hostSize = u64(GetTotalObjectSize(Block.Type));
            u32 destSize = u32(GetTotalObjectSizePlatform(Block.Type, Options.PointerSize));
            for (u32 i = 0; i < Block.Count; ++i) {
                if (!EmitObject(Block, Block.Type, Block.Source + i * hostSize, i * destSize, 0)) {
                    return false;
                }
            }
            // Region boundaries can't describe the widths inside a mixed object, so the section
            // also lists the element count, the place and the type definition to interpret them
            // by.
            if (IsMixedMarshalling(GetObjectMarshalling(Block.Type))) {
                u32 type;
                if (!Find(stored_block_kind::TypeDefinition, Block.Type, Block.Type, 1, &type)) {
                    Error = "internal: a type definition was not laid out";
                    return false;
                }
                section.Marshalls.push_back(mrw_mixed_marshalling_fixup{Block.Count, FlatOffset(Block),
                                                                        PlaceOf(Blocks[type])});
            }
            return true;
        }
        case stored_block_kind::PointerArray:
            // Only fixups are produced here; a null element remains a zero slot.
            for (u32 i = 0; i < Block.Count; ++i) {
                void* target = ReadPointerSlot(Block.Source + i * sizeof(void*));
                if (target && !AddFixup(Block, i * PointerBytes, stored_block_kind::Object, target, Block.Type, 1)) {
                    return false;
                }
            }
            return true;
        case stored_block_kind::String:
            std::memcpy(data, Block.Source, Block.Size);
            return true;
        case stored_block_kind::TypeDefinition: {
            auto* member = reinterpret_cast<const data_type_definition*>(Block.Source);
            // The closing record gets its type word and nothing more; its other bytes stay zero.
            for (u32 record = 0;; ++record, ++member) {
                u32 at = record * TypeRecordSize;
                Put32(data + at, u32(member->Type));
                if (member->Type == EndMember) {
                    break;
                }
                if (member->Name && !AddFixup(Block, at + 4, stored_block_kind::String, member->Name, nullptr, 1)) {
                    return false;
                }
                if (member->ReferenceType && !AddFixup(Block, at + 4 + PointerBytes, stored_block_kind::TypeDefinition,
                                                       member->ReferenceType, member->ReferenceType, 1)) {
                    return false;
                }
                // With 32-bit pointers the width lies at 12 and the extra words at 16 to 27; with
                // 64-bit pointers they lie at 20 and at 24 to 35.
                u32 widthAt = at + 4 + 2 * PointerBytes;
                Put32(data + widthAt, u32(member->ArrayWidth));
                for (u32 i = 0; i < 3; ++i) {
                    Put32(data + widthAt + 4 + 4 * i, u32(member->ExtraWords[i]));
                }
            }
            return true;
        }
    }
    return true;
}

// Computes all offsets first, then allocates the image and fills it. The order in the file is
// magic record, header, section records, section data, pointer fixups and marshalling fixups.
void tree_writer::Assemble(const variant& Root, std::vector<u8>* Result) {
    (void)Root;
    // SectionCount is a minimum. Sections added here have no data and no fixups, but still get a
    // record.
    u32 sectionCount = std::max<u32>(Options.SectionCount, u32(Sections.size()));
    Sections.resize(sectionCount);
    u32 headerLength = Options.SectionArrayOffset;
    // Covers the section records too, so it is also the position where the checksummed payload
    // starts.
    u32 headerSize = u32(sizeof(mrw_file_magic_value)) + headerLength + sectionCount * u32(sizeof(mrw_section));
    std::vector<mrw_section> records(sectionCount);
    std::vector<section_compression_result> stored(sectionCount);
    u32 cursor = AlignUp(headerSize, Options.DiskAlignment);
    for (u32 i = 0; i < sectionCount; ++i) {
        section_state& section = Sections[i];
        mrw_section& record = records[i];
        record.Alignment = Alignment;
        record.ExpandedSize = section.ExpandedSize;
        record.Start16Bit = section.RegionStart[1];
        record.Start8Bit = section.RegionStart[2];
        // The uncompressed bytes are the fallback when there is no compressor or it returns false.
        // It writes to a separate result, so a failed attempt leaves nothing behind.
        stored[i].StoredBytes = section.Data;
        if (Options.CompressSection && !section.Data.empty()) {
            section_compression_result compressed;
            if (Options.CompressSection(i, section.Data, record.Start16Bit, record.Start8Bit, &compressed)) {
                stored[i] = std::move(compressed);
            }
        }
        record.Compression = stored[i].Compression;
        record.DataOffset = cursor;
        record.DataSize = u32(stored[i].StoredBytes.size());
        cursor = AlignUp(u64(cursor) + record.DataSize, Options.DiskAlignment);
    }
    // Starts after the data of all sections, and the marshalling arrays follow after all pointer
    // arrays. An empty array still gets an offset, with a count of zero.
    for (u32 i = 0; i < sectionCount; ++i) {
        records[i].PointerFixupArrayOffset = cursor;
        records[i].PointerFixupArrayCount = u32(Sections[i].Fixups.size());
        cursor = AlignUp(u64(cursor) + Sections[i].Fixups.size() * sizeof(mrw_pointer_fixup), Options.DiskAlignment);
    }
    for (u32 i = 0; i < sectionCount; ++i) {
        records[i].MarshallFixupArrayOffset = cursor;
        records[i].MarshallFixupArrayCount = u32(Sections[i].Marshalls.size());
        cursor = AlignUp(u64(cursor) + Sections[i].Marshalls.size() * sizeof(mrw_mixed_marshalling_fixup),
                         Options.DiskAlignment);
    }
    std::vector<u8>& out = *Result;
    // Zero fill makes the alignment gaps well defined, which matters because the checksum includes
    // them.
    out.assign(cursor, 0);
    // Copies a structure as 32-bit words in the file's byte order. It suits only data made up
    // entirely of such words, with a length that is a multiple of 4.
    auto words = [&](u32 At, const void* Words, std::size_t Bytes) {
        const u8* source = static_cast<const u8*>(Words);
        for (std::size_t i = 0; i < Bytes && !source; ++i) {
            return;
        }
        for (std::size_t i = 0; i < Bytes; i += 4) {
            u32 word;
            std::memcpy(&word, source + i, 4);
            Put32(out.data() + At + i, word);
        }
    };
    // Magic record: the listed words, stored in the file's byte order.
    mrw_file_magic_value magic{};
    bool reversed = Big;  // relative to this (little-endian) platform
    if (Options.OldMagic) {
        magic = MRWFileMV_Old;
        if (!Big) {
            for (u32& word : magic.MagicValue) {
                word = __builtin_bswap32(word);
            }
        }
    } else {
        GetMagicValueForPlatform(Options.PointerSize, reversed, &magic);
        if (!Big) {
            for (u32& word : magic.MagicValue) {
                word = __builtin_bswap32(word);
            }
        }
    }
    // Copied as raw bytes and not through Put32, which is why the words were already brought into
    // their final order above.
    std::memcpy(out.data(), magic.MagicValue, sizeof magic.MagicValue);
    Put32(out.data() + 16, headerSize);
    mrw_file_header header{};
    header.Version = Options.Version;
    header.TotalSize = cursor;
    header.SectionArrayOffset = headerLength;
    header.SectionArrayCount = sectionCount;
    // Both places are final after Layout, also if the root object turned out to be an alias inside
    // a larger array.
    header.RootObjectTypeDefinition = PlaceOf(Blocks[RootTypeBlock]);
    header.RootObject = PlaceOf(Blocks[RootObjectBlock]);
    header.TypeTag = Options.TypeTag;
    std::memcpy(header.ExtraTags, Options.ExtraTags, sizeof header.ExtraTags);
    header.StringDatabaseCRC = Options.StringDatabaseCRC;
    u32 headerAt = sizeof(mrw_file_magic_value);
    u32 arrayAt = headerAt + headerLength;
    words(arrayAt, records.data(), records.size() * sizeof(mrw_section));
    for (u32 i = 0; i < sectionCount; ++i) {
        // Skips the copy for an empty section, whose data pointer may be null.
        if (records[i].DataSize != 0) {
            std::memcpy(out.data() + records[i].DataOffset, stored[i].StoredBytes.data(), records[i].DataSize);
        }
        words(records[i].PointerFixupArrayOffset, Sections[i].Fixups.data(),
              Sections[i].Fixups.size() * sizeof(mrw_pointer_fixup));
        words(records[i].MarshallFixupArrayOffset, Sections[i].Marshalls.data(),
              Sections[i].Marshalls.size() * sizeof(mrw_mixed_marshalling_fixup));
    }
    // Comes after the section records, data and fixups are in place, because it reads them from
    // the finished image. The header lies outside the checksummed range, so it can be written
    // afterwards with the result in it.
    header.CRC = ComputeMarrowFileCRC(out.data(), out.size(), headerSize, arrayAt, sectionCount);
    // A section array offset below the full header size cuts the header short; with 40, only its
    // first 40 bytes are stored.
    words(headerAt, &header, std::min<u32>(headerLength, sizeof header));
}

// Meant for one call per writer, since the block lists are not cleared. Result is touched only by
// Assemble, so a failure leaves the caller's buffer as it was.
bool tree_writer::Write(const variant& Root, std::vector<u8>* Result) {
    if (Options.PointerSize != 32 && Options.PointerSize != 64) {
        Error = "the pointer size must be 32 or 64";
        return false;
    }
    if (Options.OldMagic && Options.PointerSize != 32) {
        Error = "the old magic value describes 32-bit files only";
        return false;
    }
    // The offset is also the stored header length, which may not exceed the structure it is copied
    // from and has to be a whole number of words.
    if (Options.SectionArrayOffset > sizeof(mrw_file_header) || Options.SectionArrayOffset < 40 ||
        Options.SectionArrayOffset % 4 != 0) {
        Error = "the section array offset must be a multiple of 4 from 40 to 72";
        return false;
    }
    if (Options.DiskAlignment == 0 || Options.DiskAlignment % 4 != 0 || Alignment == 0) {
        Error = "alignments must be non-zero multiples of 4";
        return false;
    }
    if (!Root.Type || !Root.Object) {
        Error = "the root needs a type and an object";
        return false;
    }
    // The type goes first, so the object finds it already registered. Both start with section 0 as
    // their default.
    if (!Ensure(stored_block_kind::TypeDefinition, Root.Type, Root.Type, 1, 0, &RootTypeBlock) ||
        !Ensure(stored_block_kind::Object, Root.Object, Root.Type, 1, 0, &RootObjectBlock)) {
        return false;
    }
    // Discover adds to the queue while it is drained. Each block is queued once, when it is
    // created, so the loop ends even for a tree with cycles.
    while (!Pending.empty()) {
        u32 next = Pending.front();
        Pending.pop_front();
        if (!Discover(next)) {
            return false;
        }
    }
    if (!Layout()) {
        return false;
    }
    for (const stored_block& block : Blocks) {
        if (block.AliasOf < 0 && !Emit(block)) {
            return false;
        }
    }
    Assemble(Root, Result);
    return true;
}

}  // namespace

// Chains two ranges into one CRC-32, as if the section records and everything after the header
// area were adjacent. The magic record and the file header, which holds the result, are not
// included.
u32 ComputeMarrowFileCRC(const u8* File, std::size_t Size, u32 HeaderSize, u32 SectionArrayFileOffset,
                         u32 SectionCount) {
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, File + SectionArrayFileOffset, SectionCount * u32(sizeof(mrw_section)));
    // Without a payload the checksum covers the section records alone.
    if (HeaderSize < Size) {
        crc = crc32(crc, File + HeaderSize, uInt(Size - HeaderSize));
    }
    return u32(crc);
}

// Makes a callback of the form that CompressSection takes. ByteOrder should be the one the file is
// written with, because the section bytes it receives are already in that order.
std::function<bool(u32, const std::vector<u8>&, u32, u32, section_compression_result*)> KompaSectionCompressor(
    u32 Compression, file_byte_order ByteOrder) {
    if (Compression != Kompa0Compression && Compression != Kompa1Compression) {
        // An empty function tests as false, so Assemble stores the sections uncompressed.
        return nullptr;
    }
    const bool reversed = ByteOrder == file_byte_order::Big;
    // Captures by value, so the callback stays usable after this function has returned.
    return [Compression, reversed](u32, const std::vector<u8>& Expanded, u32 Start16Bit, u32 Start8Bit,
                                   section_compression_result* Result) {
        auto compress = Compression == Kompa0Compression ? Kompa0Compress : Kompa1Compress;
        Result->Compression = Compression;
        return compress(reversed, Expanded.data(), s32(Expanded.size()), s32(Start16Bit), s32(Start8Bit),
                        &Result->StoredBytes);
    };
}

// Creates a new writer for each call. Error may be null if only the success of the write matters,
// and it is set only on failure.
bool WriteMarrowFile(const variant& Root, const file_writer_options& Options, std::vector<u8>* Result,
                     std::string* Error) {
    tree_writer writer(Options);
    bool written = writer.Write(Root, Result);
    if (!written && Error) {
        *Error = writer.Error;
    }
    return written;
}

}  // namespace marrow
