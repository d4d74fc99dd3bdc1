#include "animation_format/MarrowTreeCheck.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "animation_format/MarrowFile.h"
#include "animation_format/MarrowMemoryRanges.h"
#include "animation_format/MarrowRuntimeAllocator.h"
#include "platform/marrow/MarrowLog.h"

namespace marrow {
namespace {

constexpr u32 PointerBytes = sizeof(void*);
// The walk keeps one entry per (type, object) it reaches and takes a step per
// member record, element and pointer. A file from our writer reaches each
// object as one type or two; a file whose types all walk one shared array
// would make its size squared. Both are bounded by the bytes the file holds.
// The walk's tables (definitions, strings and objects reached, objects
// pending) come from the runtime's allocator, within those bounds: a request
// the heaps refuse throws std::bad_alloc, and the check fails with a line.
constexpr u64 VisitAllowance = 4096;
constexpr u64 FileBytesPerVisit = 4;
constexpr u64 CheckStepAllowance = u64(1) << 20;
constexpr u64 StepsPerFileByte = 16;

u64 Bound(u64 Allowance, u64 Bytes, u64 Per, bool Divide) {
    const u64 scaled = Divide ? Bytes / Per : (Bytes > (~u64(0) - Allowance) / Per ? ~u64(0) - Allowance : Bytes * Per);
    return Allowance + scaled;
}

bool Aligned4(const void* At) { return reinterpret_cast<std::uintptr_t>(At) % 4 == 0; }

struct pair_hash {
    std::size_t operator()(const std::pair<const void*, const void*>& P) const {
        return std::hash<const void*>()(P.first) * 31 + std::hash<const void*>()(P.second);
    }
};

class tree_checker {
public:
    explicit tree_checker(const memory_ranges& Ranges)
        : Ranges(Ranges),
          Types(Ranges),
          VisitLimit(Bound(VisitAllowance, Ranges.TotalBytes(), FileBytesPerVisit, true)),
          StepLimit(Bound(CheckStepAllowance, Ranges.TotalBytes(), StepsPerFileByte, false)) {}

    bool Run(const data_type_definition* Type, const void* Root) {
        if (!Root) {
            return true;
        }
        if (!Push(Type, Root)) {
            return false;
        }
        while (!Pending.empty()) {
            auto [type, object] = Pending.back();
            Pending.pop_back();
            if (!Members(type, static_cast<const u8*>(object), 0)) {
                return false;
            }
        }
        return true;
    }

private:
    // One more step of the walk; false (logged once) past the file's allowance.
    bool Step(u64 Count = 1) {
        Steps += Count;
        return Steps <= StepLimit || OverBudget();
    }
    bool OverBudget() {
        if (!Exceeded) {
            MarrowLogError(FileReadingLogMessage,
                           "The object tree takes more walking than a file of its size can need (%llu objects, %llu "
                           "steps)",
                           static_cast<unsigned long long>(Visited.size()), static_cast<unsigned long long>(Steps));
        }
        Exceeded = true;
        return false;
    }

    // A definition and everything it names: records, names, referenced types.
    bool TypeDeep(const data_type_definition* Type, type_shape* Shape) {
        runtime_vector<const data_type_definition*> pending{Type};
        while (!pending.empty()) {
            const data_type_definition* type = pending.back();
            pending.pop_back();
            if (!type || !DeepChecked.insert(type).second) {
                continue;
            }
            if (!Types.Check(type)) {
                return false;
            }
            for (const data_type_definition* member = type; member->Type != EndMember; ++member) {
                if (!Step() || (member->Name && !String(member->Name))) {
                    return false;
                }
                const data_type_definition* reference = member->ReferenceType;  // a packed field: copy it out
                pending.push_back(reference);
            }
        }
        return Types.Check(Type, Shape);
    }

    // Count objects of Type at Items: inside the ranges, aligned, and queued
    // when they can hold pointers.
    bool Objects(const data_type_definition* Type, const void* Items, u64 Count) {
        if (Count == 0) {
            return true;
        }
        // An object of no bytes still counts one: no file holds more
        // elements than bytes, so no later walk over them outlasts the file.
        type_shape shape{};
        if (!Type || !Items || !Aligned4(Items) || !TypeDeep(Type, &shape) ||
            !Ranges.Contains(Items, Count * std::max<u64>(shape.ObjectSize, 1))) {
            return false;
        }
        if (shape.ObjectSize == 0 || !TypeHasPointers(Type)) {
            return true;
        }
        if (!Step(Count)) {
            return false;
        }
        for (u64 i = 0; i < Count; ++i) {
            const void* item = static_cast<const u8*>(Items) + i * shape.ObjectSize;
            if (Visited.insert({Type, item}).second) {
                if (Visited.size() > VisitLimit) {
                    return OverBudget();
                }
                Pending.emplace_back(Type, item);
            }
        }
        return true;
    }

    // A string inside the ranges, scanned once however many slots name it;
    // its bytes count as steps, so slots into one long text stay bounded.
    bool String(const char* Text) {
        if (CheckedStrings.count(Text)) {
            return true;
        }
        if (!Types.CheckString(Text) || !Step(1 + std::strlen(Text) / 16)) {
            return false;
        }
        CheckedStrings.insert(Text);
        return CheckedStrings.size() <= VisitLimit || OverBudget();
    }

    // A null reference is allowed; a non-null one needs a type.
    bool Push(const data_type_definition* Type, const void* Object) { return !Object || Objects(Type, Object, 1); }

    static s32 CountAt(const u8* At) {
        s32 count;
        std::memcpy(&count, At, 4);
        return count;
    }

    // The members of one object (inline members walked in place; the type
    // check bounds their depth).
    bool Members(const data_type_definition* Type, const u8* Object, u32 Depth) {
        if (Depth > MaximumInlineDepth) {
            return false;
        }
        const u8* at = Object;
        for (const data_type_definition* m = Type; m->Type != EndMember; ++m) {
            if (!Step()) {
                return false;
            }
            type_shape inner{};
            u64 unit = 0;
            if (m->Type == InlineMember) {
                if (!Types.Check(m->ReferenceType, &inner)) {
                    return false;
                }
                unit = inner.ObjectSize;
            } else {
                unit = u64(GetMemberUnitSize(*m));
            }
            const u64 width = IsPointerMemberType(m->Type) || m->ArrayWidth == 0 ? 1 : u64(m->ArrayWidth);
            if (!Member(*m, at, width, unit, Depth)) {
                return false;
            }
            at += width * unit;
        }
        return true;
    }

    bool Member(const data_type_definition& M, const u8* At, u64 Width, u64 Unit, u32 Depth) {
        switch (M.Type) {
            case InlineMember:
                for (u64 i = 0; i < Width; ++i) {
                    if (!Members(M.ReferenceType, At + i * Unit, Depth + 1)) {
                        return false;
                    }
                }
                return true;
            case ReferenceMember:
                return Push(M.ReferenceType, ReadPointerSlot(At));
            case ReferenceToArrayMember: {
                const s32 count = CountAt(At);
                return count >= 0 && Objects(M.ReferenceType, ReadPointerSlot(At + 4), u64(count));
            }
            case ArrayOfReferencesMember: {
                const s32 count = CountAt(At);
                const u8* items = static_cast<const u8*>(ReadPointerSlot(At + 4));
                if (count < 0 || (count > 0 && (!items || !Aligned4(items) ||
                                                !Ranges.Contains(items, u64(count) * PointerBytes)))) {
                    return false;
                }
                if (!Step(u64(count))) {
                    return false;
                }
                for (s32 i = 0; i < count; ++i) {
                    if (!Push(M.ReferenceType, ReadPointerSlot(items + u64(i) * PointerBytes))) {
                        return false;
                    }
                }
                return true;
            }
            case VariantReferenceMember: {
                const auto* type = static_cast<const data_type_definition*>(ReadPointerSlot(At));
                const void* object = ReadPointerSlot(At + PointerBytes);
                type_shape shape{};
                return (!type || TypeDeep(type, &shape)) && Push(type, object);
            }
            case ReferenceToVariantArrayMember: {
                const auto* type = static_cast<const data_type_definition*>(ReadPointerSlot(At));
                const s32 count = CountAt(At + PointerBytes);
                const void* items = ReadPointerSlot(At + PointerBytes + 4);
                type_shape shape{};
                return count >= 0 && (!type || TypeDeep(type, &shape)) && Objects(type, items, u64(count));
            }
            case StringMember:
                for (u64 i = 0; i < Width; ++i) {
                    const char* text = static_cast<const char*>(ReadPointerSlot(At + i * Unit));
                    if (text && !String(text)) {
                        return false;
                    }
                }
                return true;
            default:
                return true;  // values, and removed or empty references that are never followed
        }
    }

    const memory_ranges& Ranges;
    type_checker Types;
    runtime_hash_set<const data_type_definition*> DeepChecked;
    runtime_hash_set<const char*> CheckedStrings;
    runtime_hash_set<std::pair<const void*, const void*>, pair_hash> Visited;
    runtime_vector<std::pair<const data_type_definition*, const void*>> Pending;
    const u64 VisitLimit;
    const u64 StepLimit;
    u64 Steps = 0;
    bool Exceeded = false;
};

}  // namespace

bool CheckTreeInRanges(const data_type_definition* Type, const void* Root, const memory_ranges& Ranges) {
    try {
        return tree_checker(Ranges).Run(Type, Root);
    } catch (const std::bad_alloc&) {
        MarrowLogError(FileReadingLogMessage, "No memory to check the object tree: the file is refused");
        return false;
    }
}

bool CheckFileTree(const file* File) {
    if (!File || !File->Header) {
        MarrowLogError(FileReadingLogMessage, "%s is not allowed to be NULL", "File");
        return false;
    }
    const mrw_section* sections = GetMRWSectionArray(File->Header);
    for (const mrw_reference& stored : {File->Header->RootObject, File->Header->RootObjectTypeDefinition}) {
        if (stored.SectionIndex >= u32(File->SectionCount) ||
            stored.Offset > sections[stored.SectionIndex].ExpandedSize) {
            MarrowLogError(FileReadingLogMessage, "The root reference (%u:%u) lies outside the file",
                           stored.SectionIndex, stored.Offset);
            return false;
        }
    }
    variant root{};
    GetDataTreeFromFile(File, &root);
    if (!CheckTreeInRanges(root.Type, root.Object, memory_ranges::ForFile(*File))) {
        MarrowLogError(FileReadingLogMessage,
                       "The object tree reaches outside the loaded sections (a reference, array, string or type "
                       "definition is out of range, misaligned or miscounted)");
        return false;
    }
    return true;
}

}  // namespace marrow
