/*
 * Interprets type definitions, which are arrays of member records closed by an EndMember record,
 * and derives from them sizes, marshalling classes, equality, byte reversal, empty objects and
 * iteration over stored data. Sizes rest on one table indexed by member type, while inline members
 * recurse into their own definition. Objects are laid out packed, so a member's offset is the sum
 * of the sizes before it, and reversal, emptying and iteration depend on that same sum. An
 * iterator is started on an object or array, advanced while it is valid, and opened into
 * sub-iterators for nested data.
 */
#include "animation_format/MarrowDataType.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <vector>

#include "animation_format/MarrowTypePairWalk.h"
#include "platform/marrow/MarrowLog.h"

namespace marrow {
namespace {

// Sizes are bytes of one unit under 32-bit and 64-bit pointers, with no padding: a count and a
// pointer take 4 + 8 = 12 bytes on 64 bits, not 16. Marshalling is the width of the words that
// byte reversal turns.
struct member_type_info {
    const char* Name;
    s32 Size32;
    s32 Size64;
    u32 Marshalling;
    const char* CTypeName;
};

// Indexed by member_type. Inline members take their size and class from their type.
constexpr member_type_info MemberTypeInfo[OnePastLastMemberType] = {
    {"EndMember", 0, 0, AnyMarshalling, ""},
    {"InlineMember", 0, 0, AnyMarshalling, ""},
    {"ReferenceMember", 4, 8, AnyMarshalling, "void *"},
    {"ReferenceToArrayMember", 8, 12, Int32Marshalling, "void *"},
    {"ArrayOfReferencesMember", 8, 12, Int32Marshalling, "void **"},
    {"VariantReferenceMember", 8, 16, AnyMarshalling, "void *"},
    {"__REMOVED", 0, 0, AnyMarshalling, "unsupported"},
    {"ReferenceToVariantArrayMember", 12, 20, Int32Marshalling, "void *"},
    {"StringMember", 4, 8, Int32Marshalling, "char *"},
    {"TransformMember", 68, 68, Int32Marshalling, "marrow_transform"},
    {"Real32Member", 4, 4, Int32Marshalling, "marrow_real32"},
    {"Int8Member", 1, 1, Int8Marshalling, "marrow_int8"},
    {"UInt8Member", 1, 1, Int8Marshalling, "marrow_uint8"},
    {"BinormalInt8Member", 1, 1, Int8Marshalling, "marrow_int8"},
    {"NormalUInt8Member", 1, 1, Int8Marshalling, "marrow_uint8"},
    {"Int16Member", 2, 2, Int16Marshalling, "marrow_int16"},
    {"UInt16Member", 2, 2, Int16Marshalling, "marrow_uint16"},
    {"BinormalInt16Member", 2, 2, Int16Marshalling, "marrow_int16"},
    {"NormalUInt16Member", 2, 2, Int16Marshalling, "marrow_uint16"},
    {"Int32Member", 4, 4, Int32Marshalling, "marrow_int32"},
    {"UInt32Member", 4, 4, Int32Marshalling, "marrow_uint32"},
    {"Real16Member", 2, 2, Int16Marshalling, "marrow_real16"},
    {"EmptyReferenceMember", 4, 8, AnyMarshalling, "void *"},
};

constexpr s32 ThisPlatformPointerBits = 8 * sizeof(void*);

// Guards the index into MemberTypeInfo, since member types come from data and may hold any number.
bool KnownMemberType(s32 MemberType) { return MemberType >= 0 && MemberType < OnePastLastMemberType; }

}  // namespace

// Members of these types occupy a pointer slot in the object, so GetMemberArrayWidth gives them a
// width of 1 whatever their record says.
bool IsPointerMemberType(s32 MemberType) {
    switch (MemberType) {
        case ReferenceMember:
        case ReferenceToArrayMember:
        case ArrayOfReferencesMember:
        case VariantReferenceMember:
        case ReferenceToVariantArrayMember:
        case StringMember:
        case EmptyReferenceMember:
            return true;
        default:
            return false;
    }
}

namespace {

// Words go through memcpy because packed members need not be aligned. A tail shorter than 4 bytes
// stays as it is.
void Reverse32(u8* Data, s32 Bytes) {
    for (s32 i = 0; i + 4 <= Bytes; i += 4) {
        u32 word;
        std::memcpy(&word, Data + i, 4);
        word = __builtin_bswap32(word);
        std::memcpy(Data + i, &word, 4);
    }
}

void Reverse16(u8* Data, s32 Bytes) {
    for (s32 i = 0; i + 2 <= Bytes; i += 2) {
        u8 first = Data[i];
        Data[i] = Data[i + 1];
        Data[i + 1] = first;
    }
}

// One walk over the pairs both definitions reach, each pair compared once (in
// either order): the types are equal unless some pair differs in its records.
// This is the answer of comparing member by member recursively with a chain of
// the pairs being compared, without a call per level of nesting.
bool TypesEqual(const data_type_definition* A, const data_type_definition* B, name_compare_callback* Compare,
                const data_type_definition* Excluded) {
    type_pair_walk walk;
    walk.Push(A, B);
    const data_type_definition* a = nullptr;
    const data_type_definition* b = nullptr;
    while (walk.Pop(&a, &b)) {
        // Tested before the shortcut for identical pointers, so a pair with Excluded on both sides
        // still fails.
        if (Excluded && b == Excluded) {
            return false;
        }
        if (a == b) {
            continue;
        }
        if (!a || !b) {
            return false;
        }
        // Take turns down a pair that was compared before, which is also what ends the walk on
        // types that refer to themselves. If the walk itself has refused, the types count as
        // unequal.
        if (!walk.Take(a, b)) {
            if (walk.Refused()) {
                return false;
            }
            continue;
        }
        while (a->Type != EndMember && b->Type != EndMember) {
            if (a->Type != b->Type || a->ArrayWidth != b->ArrayWidth) {
                return false;
            }
            if (Compare && Compare(a->Name, b->Name) != 0) {
                return false;
            }
            // Identical reference types need no visit, except when they are Excluded: that pair is
            // pushed so that the test after Pop rejects it.
            if (a->Type == RemovedMember) {
                MarrowLogWarning(DataTypeLogMessage, "Switchable types no longer supported in Marrow 2.7+");
            } else if ((a->ReferenceType != b->ReferenceType || (Excluded && b->ReferenceType == Excluded)) &&
                       !walk.Push(a->ReferenceType, b->ReferenceType)) {
                return false;
            }
            ++a;
            ++b;
        }
        // The loop stops at the shorter list, so both sides must be at their end here; a type that
        // merely begins like the other is not equal.
        if (a->Type != EndMember || b->Type != EndMember) {
            return false;
        }
    }
    return !walk.Refused();
}

// Names may be null, which strcmp cannot take: two null names match, and a null name differs from
// any other.
s32 CompareNamesExactly(const char* A, const char* B) {
    if (!A || !B) {
        return A == B ? 0 : 1;
    }
    return std::strcmp(A, B);
}

// A zeroed iterator has a null Type, so MemberIteratorIsValid is false for it; requests that
// cannot be met return one.
void ClearIterator(member_iterator* Iterator) { std::memset(Iterator, 0, sizeof *Iterator); }

// Loads the current record and aims the count, type and object pointers either into the stored
// object or at holders inside the iterator. Readers can then follow the same pointers whether a
// value lies in the data or comes from the definition.
void PrepareIterator(member_iterator* It) {
    It->CountPointer = &It->CountHolder;
    It->TypePointer = &It->ReferenceTypeHolder;
    It->ObjectPointer = &It->NullHolder;
    It->ArrayPointer = nullptr;
    // The pointers were set to the holders first, so an iterator that has run out does not point
    // into storage past its end.
    if (!MemberIteratorIsValid(*It)) {
        return;
    }
    const data_type_definition& record = *It->Type;
    // Reading EndMember stores 0 here, and that is what makes a member list invalid at its end.
    It->MemberType = record.Type;
    // A member list steps by the size of its current member; an array keeps the element stride
    // that IterateOverArray set.
    if (It->IteratorType == MemberListIterator) {
        It->Stride = GetMemberTypeSize(record);
    }
    It->ReferenceTypeHolder = record.ReferenceType;
    It->CountHolder = 1;
    It->NullHolder = nullptr;
    u8* storage = static_cast<u8*>(It->Object);
    constexpr s32 P = sizeof(void*);
    if (It->IteratorType == ReferenceArrayIterator) {
        It->ObjectPointer = reinterpret_cast<void**>(storage);
    } else {
        // The offsets must agree with the packed sizes in MemberTypeInfo. With 8-byte pointers a
        // variant array has its type at 0, its count at 8 and its array pointer at 12, 20 bytes in
        // all.
        switch (It->MemberType) {
            case ReferenceMember:
            case StringMember:
            case EmptyReferenceMember:
                It->ObjectPointer = reinterpret_cast<void**>(storage);
                break;
            case ReferenceToArrayMember:
            case ArrayOfReferencesMember:
                It->CountPointer = reinterpret_cast<s32*>(storage);
                It->ArrayPointer = reinterpret_cast<void**>(storage + 4);
                break;
            case VariantReferenceMember:
                It->TypePointer = reinterpret_cast<const data_type_definition**>(storage);
                It->ObjectPointer = reinterpret_cast<void**>(storage + P);
                break;
            case ReferenceToVariantArrayMember:
                It->TypePointer = reinterpret_cast<const data_type_definition**>(storage);
                It->CountPointer = reinterpret_cast<s32*>(storage + P);
                It->ArrayPointer = reinterpret_cast<void**>(storage + P + 4);
                break;
            default:
                break;
        }
    }
    // Pointer members report width 1, so what gets scaled here is CountHolder and not a count
    // stored in the object. A Real32Member of width 3 ends with a count of 3.
    s32 width = GetMemberArrayWidth(record);
    if (width != 1) {
        s32 count;
        std::memcpy(&count, It->CountPointer, sizeof count);
        count *= width;
        std::memcpy(It->CountPointer, &count, sizeof count);
    }
}

// A packed count can lie at an address not aligned for s32, hence the copy.
s32 ReadCount(const s32* Pointer) {
    s32 value;
    std::memcpy(&value, Pointer, sizeof value);
    return value;
}

}  // namespace

// Bytes of one unit, before the array width is applied. An inline member has no size of its own
// and takes the total of its definition.
s32 GetMemberUnitSize(const data_type_definition& Member) {
    if (Member.Type == InlineMember) {
        if (!Member.ReferenceType) {
            MarrowLogError(DataTypeLogMessage, "%s is not allowed to be NULL", "Member.ReferenceType");
            return 0;
        }
        return GetTotalObjectSize(Member.ReferenceType);
    }
    return GetMemberUnitSizePlatform(Member.Type, ThisPlatformPointerBits);
}

// Works from the type number alone, so it cannot size an inline member, which needs its
// definition. Pointer sizes other than 32 and 64 bits give 0 without a log entry.
s32 GetMemberUnitSizePlatform(s32 MemberType, s32 PointerSizeInBits) {
    if (MemberType == InlineMember) {
        MarrowLogError(DataTypeLogMessage, "%s was not true", "MemberType != InlineMember");
        return 0;
    }
    if (!KnownMemberType(MemberType)) {
        MarrowLogError(DataTypeLogMessage, "Unknown member type %d", MemberType);
        return 0;
    }
    if (PointerSizeInBits == 32) {
        return MemberTypeInfo[MemberType].Size32;
    }
    if (PointerSizeInBits == 64) {
        return MemberTypeInfo[MemberType].Size64;
    }
    return 0;
}

// A stored width of 0 means a single unit. A width on a pointer member is logged and ignored, and
// a negative width on other members is passed on unchanged.
s32 GetMemberArrayWidth(const data_type_definition& Member) {
    if (IsPointerMemberType(Member.Type)) {
        if (Member.ArrayWidth != 0) {
            MarrowLogError(DataTypeLogMessage, "%s was not true", "Member.ArrayWidth == 0");
        }
        return 1;
    }
    return Member.ArrayWidth == 0 ? 1 : Member.ArrayWidth;
}

namespace {

// A size that an s32 cannot hold is logged and read as 0: no caller strides,
// allocates or copies by a wrapped value.
s32 NarrowSize(s64 Size, const char* What) {
    if (Size < 0 || Size > s64(std::numeric_limits<s32>::max())) {
        MarrowLogError(DataTypeLogMessage, "%s %lld is out of range for int%d %s", What, static_cast<long long>(Size), 32,
                       "GetTotalObjectSize");
        return 0;
    }
    return s32(Size);
}

}  // namespace

// Multiplied in 64 bits, where two s32 factors cannot overflow, and narrowed afterwards: 65536
// units of 65536 bytes are logged and read as 0 instead of wrapping.
s32 GetMemberTypeSize(const data_type_definition& Member) {
    return NarrowSize(s64(GetMemberUnitSize(Member)) * GetMemberArrayWidth(Member), "MemberSize");
}

s64 GetTotalObjectSizeWide(const data_type_definition* Type) {
    // Saturates: nested inline widths can multiply past 64 bits.
    constexpr s64 Limit = s64(1) << 62;
    s64 size = 0;
    for (; Type && Type->Type != EndMember; ++Type) {
        // Inline types recurse through the wide form, because GetMemberUnitSize would already have
        // narrowed an oversized nested type to 0 and hidden it from the sum.
        const s64 unit = Type->Type == InlineMember ? (Type->ReferenceType ? GetTotalObjectSizeWide(Type->ReferenceType) : 0)
                                                    : s64(GetMemberUnitSize(*Type));
        const s64 width = std::max<s64>(GetMemberArrayWidth(*Type), 0);
        // This is size + unit * width > Limit, rearranged so that the test itself cannot overflow.
        // The unit > 0 check also keeps the division from dividing by zero.
        if (unit > 0 && width > (Limit - size) / unit) {
            return Limit;
        }
        size += unit * width;
    }
    return size;
}

// A saturated total of 2^62 lies outside s32 as well, so it ends as a logged 0.
s32 GetTotalObjectSize(const data_type_definition* Type) { return NarrowSize(GetTotalObjectSizeWide(Type), "ObjectSize"); }

// Sizes the type for a platform other than the running one. A ReferenceMember followed by an
// Int32Member gives 4 + 4 = 8 bytes with 32-bit pointers and 8 + 4 = 12 with 64-bit ones.
s32 GetTotalObjectSizePlatform(const data_type_definition* Type, s32 PointerSizeInBits) {
    s32 size = 0;
    for (; Type && Type->Type != EndMember; ++Type) {
        s32 unit = Type->Type == InlineMember ? GetTotalObjectSizePlatform(Type->ReferenceType, PointerSizeInBits)
                                              : GetMemberUnitSizePlatform(Type->Type, PointerSizeInBits);
        size += unit * GetMemberArrayWidth(*Type);
    }
    return size;
}

// Size of the definition, not of an object it describes. The count starts at 1 for the EndMember
// record, so three members give four records; definitions they refer to are not included.
s32 GetTotalTypeSize(const data_type_definition* Type) {
    if (!Type) {
        return 0;
    }
    s32 records = 1;
    for (; Type->Type != EndMember; ++Type) {
        ++records;
    }
    return records * static_cast<s32>(sizeof(data_type_definition));
}

const char* GetMemberTypeName(s32 MemberType) {
    return KnownMemberType(MemberType) ? MemberTypeInfo[MemberType].Name : "(unknown member type)";
}

const char* GetMemberCTypeName(s32 MemberType) {
    return KnownMemberType(MemberType) ? MemberTypeInfo[MemberType].CTypeName : "(unknown member type)";
}

// A plain reference counts only if its record names a type. Variants keep their type in the
// object, so the record alone cannot rule a pointer out. EmptyReferenceMember falls to the default
// and does not count, although IsPointerMemberType accepts it.
bool MemberHasPointers(const data_type_definition& Member) {
    switch (Member.Type) {
        case InlineMember:
            return TypeHasPointers(Member.ReferenceType);
        case VariantReferenceMember:
        case ReferenceToVariantArrayMember:
        case StringMember:
            return true;
        case ReferenceMember:
        case ReferenceToArrayMember:
        case ArrayOfReferencesMember:
            return Member.ReferenceType != nullptr;
        default:
            return false;
    }
}

bool TypeHasPointers(const data_type_definition* Type) {
    for (; Type && Type->Type != EndMember; ++Type) {
        if (MemberHasPointers(*Type)) {
            return true;
        }
    }
    return false;
}

u32 GetMemberMarshalling(const data_type_definition& Member) {
    if (Member.Type == InlineMember) {
        return GetObjectMarshalling(Member.ReferenceType);
    }
    return KnownMemberType(Member.Type) ? MemberTypeInfo[Member.Type].Marshalling : AnyMarshalling;
}

// Combines the classes of the members, looking through inline ones; a null or empty type gives 0.
// IsMixedMarshalling tells from the result whether more than one class is involved.
u32 GetObjectMarshalling(const data_type_definition* Type) {
    u32 flags = 0;
    for (; Type && Type->Type != EndMember; ++Type) {
        flags |= GetMemberMarshalling(*Type);
    }
    return flags;
}

// Subtracting 1 and masking clears the lowest set bit, so something remains only if a second one
// was set: 6 & 5 = 4 is mixed, 4 & 3 = 0 is not, and 0 is not either.
bool IsMixedMarshalling(u32 Marshalling) { return (Marshalling & (Marshalling - 1)) != 0; }

namespace {

// One run of bytes to reverse in every object of a type.
struct reverse_step {
    // Counted from the start of the outermost object, also for steps that come from nested inline
    // members.
    s32 Offset;
    s32 Bytes;
    u32 Marshalling;
};

// Flattens a type (inline members expanded) into runs; returns the object size.
s32 PlanReversal(const data_type_definition* Type, s32 Base, std::vector<reverse_step>* Plan) {
    s32 offset = Base;
    for (const data_type_definition* member = Type; member && member->Type != EndMember; ++member) {
        s32 size = GetMemberTypeSize(*member);
        if (member->Type == InlineMember) {
            s32 width = GetMemberArrayWidth(*member);
            // The member size covers all the inline elements, so dividing by the width gives back
            // the distance between two of them.
            s32 unit = width > 0 ? size / width : 0;
            for (s32 i = 0; i < width; ++i) {
                PlanReversal(member->ReferenceType, offset + i * unit, Plan);
            }
        } else {
            u32 marshalling = GetMemberMarshalling(*member);
            // Other classes, such as single bytes, add no step but still move the offset. Three
            // Real32Members in a row become one step of 12 bytes; a byte member between them
            // leaves a gap that starts a new step.
            if ((marshalling == Int32Marshalling || marshalling == Int16Marshalling) && size > 0) {
                if (!Plan->empty() && Plan->back().Marshalling == marshalling &&
                    Plan->back().Offset + Plan->back().Bytes == offset) {
                    Plan->back().Bytes += size;  // adjacent runs of one class reverse as one
                } else {
                    Plan->push_back({offset, size, marshalling});
                }
            }
        }
        offset += size;
    }
    // Base is taken off again so that the result is a size, which ReverseTypeArray uses as the
    // distance between objects.
    return offset - Base;
}

}  // namespace

// Reverses Count packed objects in place. The type is flattened once and the plan is replayed on
// each object, so the definition is not walked again per object. Data behind pointers is not
// followed, and a second call restores the bytes.
void ReverseTypeArray(const data_type_definition* Type, s32 Count, void* Data) {
    if (!Type || Count <= 0) {
        return;
    }
    std::vector<reverse_step> plan;
    s32 size = PlanReversal(Type, 0, &plan);
    if (plan.empty()) {
        return;  // nothing to turn in any object: a claimed count costs nothing
    }
    u8* data = static_cast<u8*>(Data);
    for (s32 object = 0; object < Count; ++object, data += size) {
        for (const reverse_step& step : plan) {
            if (step.Marshalling == Int32Marshalling) {
                Reverse32(data + step.Offset, step.Bytes);
            } else {
                Reverse16(data + step.Offset, step.Bytes);
            }
        }
    }
}

// Returns the bytes it wrote, which MakeEmptyDataTypeObject adds to find the next member. Storage
// must have room for the member's full size.
s32 MakeEmptyDataTypeMember(const data_type_definition& Member, void* Storage) {
    u8* storage = static_cast<u8*>(Storage);
    s32 width = GetMemberArrayWidth(Member);
    if (Member.Type == InlineMember) {
        s32 unit = GetMemberUnitSize(Member);
        s32 written = 0;
        for (s32 i = 0; i < width; ++i) {
            // Inline objects are emptied member by member and not zeroed as a block, because a
            // transform inside them needs its identity.
            written += MakeEmptyDataTypeObject(Member.ReferenceType, storage + i * unit);
        }
        return written;
    }
    if (Member.Type == TransformMember) {
        // Every unit gets the identity, so the next member starts where the layout says.
        transform identity{};
        // Component 3 is the quaternion's real part, so 0, 0, 0, 1 is no rotation. With the unit
        // diagonal below, the transform leaves points unchanged, where all zeros would collapse
        // them.
        identity.Orientation[3] = 1.0f;
        identity.ScaleShear[0][0] = identity.ScaleShear[1][1] = identity.ScaleShear[2][2] = 1.0f;
        for (s32 i = 0; i < width; ++i) {
            std::memcpy(storage + i * sizeof(transform), &identity, sizeof identity);
        }
        return width * static_cast<s32>(sizeof(transform));
    }
    s32 size = GetMemberTypeSize(Member);
    // Leaves numbers and counts at 0 and pointers null, so an empty array member has neither
    // elements nor storage.
    std::memset(storage, 0, static_cast<std::size_t>(size));
    return size;
}

s32 MakeEmptyDataTypeObject(const data_type_definition* Type, void* Storage) {
    u8* storage = static_cast<u8*>(Storage);
    s32 offset = 0;
    for (; Type && Type->Type != EndMember; ++Type) {
        offset += MakeEmptyDataTypeMember(*Type, storage + offset);
    }
    return offset;
}

// Compares member types, array widths and referenced types; member names play no part.
bool DataTypesAreEqual(const data_type_definition* A, const data_type_definition* B) {
    return TypesEqual(A, B, nullptr, nullptr);
}

bool DataTypesAreEqualWithNames(const data_type_definition* A, const data_type_definition* B) {
    return TypesEqual(A, B, CompareNamesExactly, nullptr);
}

// Compare returns 0 for names that match, like strcmp, and is handed the names as the records hold
// them, null included.
bool DataTypesAreEqualWithNameCallback(const data_type_definition* A, const data_type_definition* B,
                                       name_compare_callback* Compare) {
    return TypesEqual(A, B, Compare, nullptr);
}

// Fails as soon as Excluded turns up as B's side of a pair being compared, even if A has the same
// type there. A null Excluded leaves a plain comparison.
bool DataTypesAreEqualAndBDoesntInclude(const data_type_definition* A, const data_type_definition* B,
                                        const data_type_definition* Excluded) {
    return TypesEqual(A, B, nullptr, Excluded);
}

// Returns the record in Type just after the prefix, or null if there is no match. A matching
// prefix of two members gives Type's third record, which is its EndMember if Type has only those
// two. Names are not compared.
const data_type_definition* DataTypeBeginsWith(const data_type_definition* Type,
                                               const data_type_definition* Prefix) {
    if (!Type || !Prefix) {
        return nullptr;
    }
    while (Type->Type != EndMember && Prefix->Type != EndMember) {
        if (Type->Type != Prefix->Type || Type->ArrayWidth != Prefix->ArrayWidth) {
            return nullptr;
        }
        if (Type->Type == RemovedMember) {
            MarrowLogWarning(DataTypeLogMessage, "Switchable types no longer supported in Marrow 2.7+");
        } else if (!DataTypesAreEqual(Type->ReferenceType, Prefix->ReferenceType)) {
            return nullptr;
        }
        ++Type;
        ++Prefix;
    }
    return Prefix->Type == EndMember ? Type : nullptr;
}

f32 Real16ToReal32(u16 Value) {
    u32 sign = u32(Value & 0x8000u) << 16;
    s32 exponent = (Value >> 10) & 0x1F;
    u32 mantissa = Value & 0x3FFu;
    u32 bits;
    if (exponent == 0) {
        if (mantissa == 0) {
            bits = sign;
        } else {
            // Subnormal: normalise into a single's exponent.
            exponent = 1;
            // Shifts until the leading one reaches bit 10, lowering the exponent each time. For
            // 0x0001 that is ten shifts and an exponent of -9, stored as -9 + 112 = 103, which is
            // 2^-24.
            while (!(mantissa & 0x400u)) {
                mantissa <<= 1;
                --exponent;
            }
            mantissa &= 0x3FFu;
            bits = sign | u32(exponent + 127 - 15) << 23 | mantissa << 13;
        }
    } else if (exponent == 31) {
        // Infinity and NaN keep an exponent of all ones; the mantissa moves along, so a NaN stays
        // a NaN.
        bits = sign | 0x7F800000u | mantissa << 13;
    } else {
        // Moves the exponent from bias 15 to bias 127 and widens the mantissa from 10 to 23 bits.
        // 0x3C00 has exponent 15, which becomes 127 and reads as 1.0.
        bits = sign | u32(exponent + 127 - 15) << 23 | mantissa << 13;
    }
    return std::bit_cast<f32>(bits);
}

// Rounds to the nearest half, with ties going away from zero. Too large values become infinity and
// too small ones zero, both keeping their sign.
u16 Real32ToReal16(f32 Value) {
    u32 bits = std::bit_cast<u32>(Value);
    u32 sign = (bits >> 16) & 0x8000u;
    s32 exponent = s32((bits >> 23) & 0xFF) - 127;
    u32 mantissa = bits & 0x7FFFFFu;
    if (exponent == 128) {
        if (mantissa == 0) {
            return u16(sign | 0x7C00u);
        }
        // A NaN whose upper ten mantissa bits are 0 would turn into infinity, so the mantissa is
        // forced to at least 1.
        u32 nan = mantissa >> 13;
        return u16(sign | 0x7C00u | (nan ? nan : 1u));
    }
    if (exponent > 15) {
        return u16(sign | 0x7C00u);
    }
    // The limit is -25 and not -24 because 2^-25 is half of the smallest subnormal and still
    // rounds up to 0x0001.
    if (exponent < -25) {
        return u16(sign);
    }
    if (exponent < -14) {
        // Makes the leading one explicit and shifts it to its subnormal place. 2^-15 shifts by 1
        // to 0x400000 and ends as 0x0200. Rounding may carry into bit 10, which is correctly the
        // smallest normal value.
        u32 shifted = (mantissa | 0x800000u) >> (-14 - exponent);
        return u16(sign | ((shifted + 0x1000u) >> 13));
    }
    // Adding 0x1000, half of the last bit kept, does the rounding. Exponent and mantissa are
    // joined first so that a carry runs into the exponent: 65520 carries to exponent 31 with
    // mantissa 0, which is infinity.
    u32 combined = (u32(exponent + 15) << 23 | mantissa) + 0x1000u;
    return u16(sign | (combined >> 13));
}

void IterateOverMembers(const data_type_definition* Type, void* Object, member_iterator* Iterator) {
    ClearIterator(Iterator);
    Iterator->IteratorType = MemberListIterator;
    Iterator->Type = Type;
    Iterator->Object = Object;
    Iterator->Count = 1;
    // A type of -1 means no record has been read yet. It passes the validity test, so
    // PrepareIterator goes on to load the first record; 0 for a null Type stops it there.
    Iterator->MemberType = Type ? -1 : 0;
    PrepareIterator(Iterator);
}

void IterateOverArray(member_iterator_type IteratorType, const data_type_definition* Type, s32 Count, void* Data,
                      member_iterator* Iterator) {
    ClearIterator(Iterator);
    Iterator->IteratorType = IteratorType;
    Iterator->Type = Type;
    Iterator->Object = Data;
    Iterator->Count = Count;
    // With no elements or no type, MemberType stays 0 and the iterator starts out invalid. An
    // element type without members does the same, since its first record is EndMember.
    if (Count != 0 && Type) {
        Iterator->Stride = GetTotalObjectSize(Type);
        Iterator->MemberType = Type->Type;
    }
    PrepareIterator(Iterator);
}

// A member list ends when MemberType reads EndMember, its Count staying at 1; an array ends when
// Count reaches 0. A null Object ends either kind before anything is read from it.
bool MemberIteratorIsValid(const member_iterator& Iterator) {
    return Iterator.Type && Iterator.MemberType != 0 && Iterator.Object && Iterator.Count != 0;
}

// Arrays keep Type on the element's first record and count down, while a member list moves on to
// the next record. PrepareIterator must follow, as the pointers still refer to the previous
// position.
void AdvanceMemberIterator(member_iterator* Iterator) {
    switch (Iterator->IteratorType) {
        case ReferenceArrayIterator:
            // Steps by one pointer slot; Stride here holds the size of the objects pointed to.
            Iterator->Object = static_cast<u8*>(Iterator->Object) + sizeof(void*);
            --Iterator->Count;
            break;
        case InlineArrayIterator:
            Iterator->Object = static_cast<u8*>(Iterator->Object) + Iterator->Stride;
            --Iterator->Count;
            break;
        case MemberListIterator:
            Iterator->Object = static_cast<u8*>(Iterator->Object) + Iterator->Stride;
            ++Iterator->Type;
            break;
    }
    PrepareIterator(Iterator);
}

// Opens what the current member holds: an inline object or the object behind a reference. Members
// with neither, such as numbers, lead to NullHolder and so give an invalid sub-iterator.
void IterateOverSubMembers(const member_iterator& Iterator, member_iterator* SubIterator) {
    if (Iterator.IteratorType != MemberListIterator) {
        MarrowLogError(DataTypeLogMessage, "Illegal iterator type (%d) in IterateOverSubMembers",
                       Iterator.IteratorType);
        ClearIterator(SubIterator);
        return;
    }
    if (Iterator.MemberType == InlineMember) {
        s32 width = GetMemberArrayWidth(*Iterator.Type);
        if (width == 1) {
            IterateOverMembers(Iterator.Type->ReferenceType, Iterator.Object, SubIterator);
        } else {
            // Several inline objects open as an array, and the caller uses IterateOverElement to
            // reach the members of each.
            IterateOverArray(InlineArrayIterator, Iterator.Type->ReferenceType, width, Iterator.Object, SubIterator);
        }
        return;
    }
    // PrepareIterator has aimed TypePointer at the record's type for plain references and at the
    // object's own slot for variants, so both are read alike.
    const auto* type = static_cast<const data_type_definition*>(ReadPointerSlot(Iterator.TypePointer));
    IterateOverMembers(type, ReadPointerSlot(Iterator.ObjectPointer), SubIterator);
}

void IterateOverSubArray(const member_iterator& Iterator, member_iterator* SubIterator) {
    // The current member of a member list, or the first member of an inline
    // array's current element; a pointer array's slot holds no array.
    const bool inlineArray =
        Iterator.MemberType == ReferenceToArrayMember || Iterator.MemberType == ReferenceToVariantArrayMember;
    // ArrayPointer is null for an iterator that has run out and for one over an array of pointers,
    // so both end in the error branch.
    if (Iterator.ArrayPointer && (inlineArray || Iterator.MemberType == ArrayOfReferencesMember)) {
        IterateOverArray(inlineArray ? InlineArrayIterator : ReferenceArrayIterator,
                         static_cast<const data_type_definition*>(ReadPointerSlot(Iterator.TypePointer)),
                         ReadCount(Iterator.CountPointer), ReadPointerSlot(Iterator.ArrayPointer), SubIterator);
    } else {
        MarrowLogError(DataTypeLogMessage, "Illegal iterator type (%d) in IterateOverSubMembers",
                       Iterator.IteratorType);
        ClearIterator(SubIterator);
    }
}

// Opens the members of an array's current element. In an inline array Object is the element
// itself; in a pointer array it is a slot to be read first, and a null pointer there gives an
// invalid sub-iterator. A member list has no elements and clears the result.
void IterateOverElement(const member_iterator& Iterator, member_iterator* SubIterator) {
    switch (Iterator.IteratorType) {
        case InlineArrayIterator:
            IterateOverMembers(Iterator.Type, Iterator.Object, SubIterator);
            break;
        case ReferenceArrayIterator:
            IterateOverMembers(Iterator.Type, ReadPointerSlot(Iterator.Object), SubIterator);
            break;
        case MemberListIterator:
            ClearIterator(SubIterator);
            break;
    }
}

}  // namespace marrow
