/*
 * Allocates zeroed storage for objects, pointer arrays and strings, and fills in object members
 * found by name. New, NewPointerArray and String each append a block to Blocks, which keeps the
 * storage alive as long as the builder. The setters find a member's address through Member and
 * write there directly. They store the pointers they are given without copying what those point
 * to, except SetString, which first copies its text into a block.
 */
#include "animation_format/writer/MarrowTreeBuilder.h"

#include <stdexcept>
#include <string>

namespace marrow {
namespace {

// A negative count is treated as zero, so it can't turn into a huge unsigned size.
std::size_t HostSize(const data_type_definition* Type, s32 Count) {
    return std::size_t(GetTotalObjectSize(Type)) * std::size_t(Count > 0 ? Count : 0);
}

}  // namespace

void* tree_builder::New(const data_type_definition* Type, s32 Count) {
    std::size_t size = HostSize(Type, Count);
    // At least one byte is allocated, so an empty request still gets its own non-null address.
    // Growing Blocks moves only the owning pointers, so addresses handed out earlier stay valid.
    Blocks.push_back(std::make_unique<u8[]>(size ? size : 1));
    std::memset(Blocks.back().get(), 0, size ? size : 1);
    return Blocks.back().get();
}

void* tree_builder::NewPointerArray(s32 Count) {
    std::size_t size = sizeof(void*) * std::size_t(Count > 0 ? Count : 1);
    Blocks.push_back(std::make_unique<u8[]>(size));
    std::memset(Blocks.back().get(), 0, size);
    return Blocks.back().get();
}

const char* tree_builder::String(const char* Text) {
    std::size_t size = std::strlen(Text) + 1;
    Blocks.push_back(std::make_unique<u8[]>(size));
    std::memcpy(Blocks.back().get(), Text, size);
    return reinterpret_cast<const char*>(Blocks.back().get());
}

const data_type_definition& tree_builder::MemberRecord(const data_type_definition* Type, const char* Name) {
    for (const data_type_definition* member = Type; member && member->Type != EndMember; ++member) {
        if (member->Name && std::strcmp(member->Name, Name) == 0) {
            return *member;
        }
    }
    throw std::invalid_argument(std::string("no member named ") + Name);
}

u8* tree_builder::Member(const data_type_definition* Type, void* Object, const char* Name) {
    u8* at = static_cast<u8*>(Object);
    for (const data_type_definition* member = Type; member && member->Type != EndMember; ++member) {
        if (member->Name && std::strcmp(member->Name, Name) == 0) {
            return at;
        }
        // Sizes of the members passed over add up to the offset. With Real32 members X, Y and Z,
        // asking for Z skips 4 + 4 bytes and returns Object + 8.
        at += GetMemberTypeSize(*member);
    }
    throw std::invalid_argument(std::string("no member named ") + Name);
}

void tree_builder::SetReference(const data_type_definition* Type, void* Object, const char* Name,
                                const void* Target) {
    WritePointerSlot(Member(Type, Object, Name), Target);
}

void tree_builder::SetString(const data_type_definition* Type, void* Object, const char* Name, const char* Text) {
    WritePointerSlot(Member(Type, Object, Name), Text ? String(Text) : nullptr);
}

void tree_builder::SetArray(const data_type_definition* Type, void* Object, const char* Name, s32 Count,
                            const void* Array) {
    u8* at = Member(Type, Object, Name);
    std::memcpy(at, &Count, 4);
    // The pointer follows the 4-byte count with no padding, so its slot may be unaligned and is
    // written through WritePointerSlot.
    WritePointerSlot(at + 4, Array);
}

void tree_builder::SetVariant(const data_type_definition* Type, void* Object, const char* Name,
                              const data_type_definition* VariantType, const void* Target) {
    u8* at = Member(Type, Object, Name);
    WritePointerSlot(at, VariantType);
    WritePointerSlot(at + sizeof(void*), Target);
}

void tree_builder::SetVariantArray(const data_type_definition* Type, void* Object, const char* Name,
                                   const data_type_definition* VariantType, s32 Count, const void* Array) {
    u8* at = Member(Type, Object, Name);
    WritePointerSlot(at, VariantType);
    std::memcpy(at + sizeof(void*), &Count, 4);
    // With 8-byte pointers the type is at 0, the count at 8 and the array pointer at 12.
    WritePointerSlot(at + sizeof(void*) + 4, Array);
}

void tree_builder::SetSlot(void* PointerArray, s32 Index, const void* Target) {
    // Index is not checked; it must lie within the count given to NewPointerArray.
    WritePointerSlot(static_cast<u8*>(PointerArray) + std::size_t(Index) * sizeof(void*), Target);
}

}  // namespace marrow
