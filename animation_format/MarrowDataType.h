#pragma once
// Type definitions: every stored structure is described by an array of
// member records closed by an end record. Walkers never hard-code where a
// pointer or a 16-bit field lies; they read these definitions.
//
// Host layout: this platform has 64-bit pointers, and stored structures are
// packed with no gaps, so a pointer may sit at any 4-byte offset. Code that
// reads a pointer slot through a computed address uses ReadPointerSlot /
// WritePointerSlot (memcpy), never a plain dereference.
#include <cstddef>
#include <cstring>

#include "platform/os/OSTypes.h"

namespace marrow {

enum member_type : s32 {
    EndMember = 0,
    InlineMember = 1,
    ReferenceMember = 2,
    ReferenceToArrayMember = 3,
    ArrayOfReferencesMember = 4,
    VariantReferenceMember = 5,
    RemovedMember = 6,  // listed as "__REMOVED": no longer supported, never followed
    ReferenceToVariantArrayMember = 7,
    StringMember = 8,
    TransformMember = 9,
    Real32Member = 10,
    Int8Member = 11,
    UInt8Member = 12,
    BinormalInt8Member = 13,
    NormalUInt8Member = 14,
    Int16Member = 15,
    UInt16Member = 16,
    BinormalInt16Member = 17,
    NormalUInt16Member = 18,
    Int32Member = 19,
    UInt32Member = 20,
    Real16Member = 21,
    EmptyReferenceMember = 22,
    OnePastLastMemberType = 23,
};

// Marshalling classes, used as a bit set per object.
enum marshalling_type : u32 {
    AnyMarshalling = 0,     // pointers: the fix-up pass replaces them
    Int8Marshalling = 1,    // bytes
    Int16Marshalling = 2,   // 16-bit units
    Int32Marshalling = 4,   // 32-bit units
    MarshallingMask = 7,
};

#pragma pack(push, 4)
// One member record; a type is an array of them read up to the first EndMember.
struct data_type_definition {
    member_type Type;
    const char* Name;
    const data_type_definition* ReferenceType;
    s32 ArrayWidth;
    s32 ExtraWords[3];
    std::intptr_t IgnoredWord;
};
#pragma pack(pop)
static_assert(sizeof(data_type_definition) == 44, "a 64-bit member record is 44 bytes with no gaps");

// Builds one record of a static definition table.
constexpr data_type_definition DefineMember(member_type Type, const char* Name,
                                            const data_type_definition* ReferenceType = nullptr, s32 ArrayWidth = 0) {
    return data_type_definition{Type, Name, ReferenceType, ArrayWidth, {0, 0, 0}, 0};
}
constexpr data_type_definition EndOfDefinition() { return DefineMember(EndMember, nullptr); }

// The stored form of a TransformMember: 68 bytes of 32-bit fields.
struct transform {
    u32 Flags;  // bit 0 position, bit 1 orientation, bit 2 scale/shear present
    f32 Position[3];
    f32 Orientation[4];
    f32 ScaleShear[3][3];
};
static_assert(sizeof(transform) == 68);

enum transform_flags : u32 {
    HasPosition = 0x1,
    HasOrientation = 0x2,
    HasScaleShear = 0x4,
};

#pragma pack(push, 4)
// { definition, object }: the stored form of a VariantReferenceMember.
struct variant {
    const data_type_definition* Type;
    void* Object;
};
#pragma pack(pop)

enum member_iterator_type : s32 {
    ReferenceArrayIterator = 0,
    MemberListIterator = 1,
    InlineArrayIterator = 2,
};

// Cursor of a tree walk. The *Pointer fields give a uniform view of the
// current member; they may point at 4-byte aligned pointer slots.
struct member_iterator {
    member_iterator_type IteratorType;
    const data_type_definition* Type;
    void* Object;
    s32 Count;
    s32 MemberType;
    s32 Stride;
    void* NullHolder;
    const data_type_definition* ReferenceTypeHolder;
    s32 CountHolder;
    s32* CountPointer;
    const data_type_definition** TypePointer;
    void** ObjectPointer;
    void** ArrayPointer;
};

using name_compare_callback = s32(const char* A, const char* B);

// Pointer slots of stored structures may be only 4-byte aligned.
inline void* ReadPointerSlot(const void* Slot) {
    void* value;
    std::memcpy(&value, Slot, sizeof value);
    return value;
}
inline void WritePointerSlot(void* Slot, const void* Value) { std::memcpy(Slot, &Value, sizeof Value); }

// Member types whose unit is a pointer slot (width always 1).
bool IsPointerMemberType(s32 MemberType);

// Sizes, for this platform's pointers.
s32 GetMemberUnitSize(const data_type_definition& Member);
s32 GetMemberUnitSizePlatform(s32 MemberType, s32 PointerSizeInBits);
s32 GetMemberArrayWidth(const data_type_definition& Member);
s32 GetMemberTypeSize(const data_type_definition& Member);
// 0, with an error logged, for a size beyond an s32.
s32 GetTotalObjectSize(const data_type_definition* Type);
// The same in 64 bits: an inline member's width times its type's size, summed.
s64 GetTotalObjectSizeWide(const data_type_definition* Type);
s32 GetTotalTypeSize(const data_type_definition* Type);
// Object size in a file of the given pointer size (inline members included).
s32 GetTotalObjectSizePlatform(const data_type_definition* Type, s32 PointerSizeInBits);

// Names.
const char* GetMemberTypeName(s32 MemberType);
const char* GetMemberCTypeName(s32 MemberType);

// Pointers and byte order.
bool MemberHasPointers(const data_type_definition& Member);
bool TypeHasPointers(const data_type_definition* Type);
u32 GetMemberMarshalling(const data_type_definition& Member);
u32 GetObjectMarshalling(const data_type_definition* Type);
bool IsMixedMarshalling(u32 Marshalling);
void ReverseTypeArray(const data_type_definition* Type, s32 Count, void* Data);

// Construction: fill storage with the empty value; return the bytes written.
s32 MakeEmptyDataTypeMember(const data_type_definition& Member, void* Storage);
s32 MakeEmptyDataTypeObject(const data_type_definition* Type, void* Storage);

// Comparison. Definitions that reach each other (a cycle included) are
// walked pair by pair without recursion; each pair of definitions is compared
// once. Where the runtime's allocator cannot hold the walk the answer is false.
bool DataTypesAreEqual(const data_type_definition* A, const data_type_definition* B);
bool DataTypesAreEqualWithNames(const data_type_definition* A, const data_type_definition* B);
bool DataTypesAreEqualWithNameCallback(const data_type_definition* A, const data_type_definition* B,
                                       name_compare_callback* Compare);
bool DataTypesAreEqualAndBDoesntInclude(const data_type_definition* A, const data_type_definition* B,
                                        const data_type_definition* Excluded);
// The first record of Type after a matching Prefix, or null.
const data_type_definition* DataTypeBeginsWith(const data_type_definition* Type,
                                               const data_type_definition* Prefix);

// Half-precision values of Real16Member.
f32 Real16ToReal32(u16 Value);
u16 Real32ToReal16(f32 Value);

// Member iteration: start, then while valid look at the member and advance.
void IterateOverMembers(const data_type_definition* Type, void* Object, member_iterator* Iterator);
void IterateOverArray(member_iterator_type IteratorType, const data_type_definition* Type, s32 Count, void* Data,
                      member_iterator* Iterator);
bool MemberIteratorIsValid(const member_iterator& Iterator);
void AdvanceMemberIterator(member_iterator* Iterator);
void IterateOverSubMembers(const member_iterator& Iterator, member_iterator* SubIterator);
void IterateOverSubArray(const member_iterator& Iterator, member_iterator* SubIterator);
void IterateOverElement(const member_iterator& Iterator, member_iterator* SubIterator);

}  // namespace marrow

using marrow_member_type = marrow::member_type;
using marrow_data_type_definition = marrow::data_type_definition;
using marrow_transform = marrow::transform;
