// Rebasing raw images (declared in MarrowTreeConversion.h). The image is
// walked twice in effect: first every stored offset is checked and the slots
// to change are collected, then they are written. A bad image is therefore
// left untouched, and no marks are ever written into it. A written slot
// never shares bytes with a count or a definition's type or width word: the
// walk read those before rebasing, and a reader after it must see the same
// layout (else it follows slots that were never rebased).
//
// The walk's bookkeeping comes from the runtime's allocator; a refused
// request fails the rebasing before anything is written.
#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "animation_format/MarrowTreeConversion.h"
#include "platform/marrow/MarrowAllocator.h"
#include "platform/marrow/MarrowLog.h"

namespace marrow {
namespace {

#define RebaseError(...) MarrowLogError(DataTypeLogMessage, __VA_ARGS__)

constexpr u64 SlotBytes = sizeof(void*);
constexpr u64 ImageRecordSize = sizeof(data_type_definition);
constexpr u32 MaximumInlineDepth = 32;
constexpr u64 MaximumRebasedSize = 0x7FFFFFFF;

template <typename T>
struct runtime_allocator {
    using value_type = T;
    runtime_allocator() = default;
    template <typename U>
    runtime_allocator(const runtime_allocator<U>&) {}
    T* allocate(std::size_t Count) {
        void* memory = Count <= std::size_t(-1) / sizeof(T)
                           ? MarrowAllocateAligned(std::max<std::size_t>(alignof(T), 4), Count * sizeof(T))
                           : nullptr;
        if (!memory) {
            throw std::bad_alloc();
        }
        return static_cast<T*>(memory);
    }
    void deallocate(T* Memory, std::size_t) { MarrowDeallocate(Memory); }
    template <typename U>
    bool operator==(const runtime_allocator<U>&) const {
        return true;
    }
    template <typename U>
    bool operator!=(const runtime_allocator<U>&) const {
        return false;
    }
};

template <typename T>
using runtime_vector = std::vector<T, runtime_allocator<T>>;
template <typename K, typename V>
using runtime_map = std::map<K, V, std::less<K>, runtime_allocator<std::pair<const K, V>>>;

struct type_info;

// Where a definition lives: in the program, or at an offset in the image.
struct type_place {
    const data_type_definition* Program = nullptr;
    u64 ImageOffset = 0;  // 0: none
    bool IsNull() const { return !Program && ImageOffset == 0; }
};

struct record_info {
    s32 Type;
    s32 Width;
    u64 UnitSize;
    type_place Reference;
};

struct type_info {
    runtime_vector<record_info> Records;
    u64 Size = 0;
    // Some member holds a slot this rebasing writes (through inline members
    // too); objects of other types are never walked.
    bool HasSlots = false;
    bool Sized = false;
    bool Sizing = false;
};

enum class write_kind { Add, StringCallback };

struct pending_write {
    u64 Slot;
    write_kind Kind;
    u64 Stored;
};

class rebaser {
public:
    rebaser(u8* Image, u64 ImageSize, std::uintptr_t Offset, bool RebaseStrings, string_rebase_callback* Callback,
            void* UserData)
        : Image(Image), ImageSize(ImageSize), Offset(Offset), RebaseStrings(RebaseStrings), Callback(Callback),
          UserData(UserData) {}

    bool Run(const data_type_definition* Type) {
        type_info* root = Resolve(type_place{Type, 0}, 0);
        if (!root) {
            return Fail("the root type cannot be read");
        }
        if (!Inside(0, root->Size)) {
            return Fail("an object lies outside the image");
        }
        if (root->HasSlots) {
            Queue.push_back({root, 0});
            Visited.insert({0, root});
        }
        while (!Queue.empty() && !Failed) {
            auto [type, at] = Queue.front();
            Queue.pop_front();
            if (!Inside(at, type->Size)) {
                return Fail("an object lies outside the image");
            }
            WalkMembers(type, at, 0);
        }
        if (Failed) {
            return false;
        }
        const runtime_vector<u64> slots = SortedSlots();
        if (!SlotsAreDisjoint(slots) || !LayoutWordsAreUnwritten(slots)) {
            return false;
        }
        for (const pending_write& write : Writes) {
            std::uintptr_t value = write.Kind == write_kind::Add
                                       ? std::uintptr_t(write.Stored) + Offset
                                       : reinterpret_cast<std::uintptr_t>(Callback(UserData, std::uintptr_t(write.Stored)));
            std::memcpy(Image + write.Slot, &value, SlotBytes);
        }
        return true;
    }

private:
    bool Fail(const char* Why) {
        if (!Failed) {
            RebaseError("RebasePointers: %s", Why);
        }
        Failed = true;
        return false;
    }
    bool Inside(u64 At, u64 Size) const { return At <= ImageSize && Size <= ImageSize - At; }
    u64 Slot(u64 At) const {
        u64 value;
        std::memcpy(&value, Image + At, SlotBytes);
        return value;
    }
    s32 Word(u64 At) const {
        s32 value;
        std::memcpy(&value, Image + At, 4);
        return value;
    }
    void Schedule(u64 SlotAt, write_kind Kind, u64 Stored) {
        auto [known, added] = Written.emplace(SlotAt, Kind);
        if (added) {
            Writes.push_back({SlotAt, Kind, Stored});
        } else if (known->second != Kind) {
            Fail("a slot is both a pointer and a string");
        }
    }
    // Bytes reached as two types may overlap unevenly: two slots sharing
    // bytes would corrupt each other when written.
    runtime_vector<u64> SortedSlots() const {
        runtime_vector<u64> slots;
        slots.reserve(Writes.size());
        for (const pending_write& write : Writes) {
            slots.push_back(write.Slot);
        }
        std::sort(slots.begin(), slots.end());
        return slots;
    }
    bool SlotsAreDisjoint(const runtime_vector<u64>& slots) {
        for (std::size_t i = 1; i < slots.size(); ++i) {
            if (slots[i] - slots[i - 1] < SlotBytes) {
                return Fail("two pointer slots overlap");
            }
        }
        return true;
    }
    bool LayoutWordsAreUnwritten(const runtime_vector<u64>& slots) {
        for (u64 word : LayoutWords) {
            // The first slot that ends after the word begins.
            auto slot = std::lower_bound(slots.begin(), slots.end(), word >= SlotBytes ? word - SlotBytes + 1 : 0);
            if (slot != slots.end() && *slot < word + 4) {
                return Fail("a pointer slot overlaps a count or a type definition");
            }
        }
        return true;
    }
    // A 4-byte word the walk's layout depends on.
    s32 LayoutWord(u64 At) {
        LayoutWords.push_back(At);
        return Word(At);
    }
    bool CheckString(u64 At) {
        if (!Inside(At, 1) || !std::memchr(Image + At, 0, std::size_t(ImageSize - At))) {
            return Fail("a string lies outside the image");
        }
        return true;
    }
    void StringSlot(u64 SlotAt) {
        u64 stored = Slot(SlotAt);
        if (stored == 0 || (!RebaseStrings && !Callback) || !CheckString(stored)) {
            return;
        }
        Schedule(SlotAt, RebaseStrings ? write_kind::Add : write_kind::StringCallback, stored);
    }
    // Rebases a stored pointer slot that must designate Size bytes.
    bool PointerSlot(u64 SlotAt, u64 Size) {
        u64 stored = Slot(SlotAt);
        if (stored == 0) {
            return true;
        }
        if (!Inside(stored, Size)) {
            return Fail("a pointer lies outside the image");
        }
        Schedule(SlotAt, write_kind::Add, stored);
        return true;
    }

    type_info* Resolve(type_place Place, u32 Depth);
    type_info* ParseImage(u64 At, u32 Depth);
    type_info* ParseProgram(const data_type_definition* Type, u32 Depth);
    bool Size(type_info* Type, u32 Depth);
    // An object is walked once per type it is reached as: each type has its
    // own pointer slots, and a reader follows whichever it was given.
    void Visit(type_info* Type, u64 At) {
        if (At != 0 && Type->HasSlots && Visited.insert({At, Type}).second) {
            Queue.push_back({Type, At});
        }
    }
    void WalkMembers(type_info* Type, u64 At, u32 Depth);

    u8* Image;
    u64 ImageSize;
    std::uintptr_t Offset;
    bool RebaseStrings;
    string_rebase_callback* Callback;
    void* UserData;
    bool Failed = false;
    std::deque<type_info, runtime_allocator<type_info>> TypeStore;  // never moves its elements
    runtime_map<const data_type_definition*, type_info*> ProgramTypes;
    runtime_map<u64, type_info*> ImageTypes;
    std::deque<std::pair<type_info*, u64>, runtime_allocator<std::pair<type_info*, u64>>> Queue;
    struct visit_hash {
        std::size_t operator()(const std::pair<u64, type_info*>& V) const {
            return std::hash<u64>()(V.first) * 31 + std::hash<type_info*>()(V.second);
        }
    };
    std::unordered_set<std::pair<u64, type_info*>, visit_hash, std::equal_to<std::pair<u64, type_info*>>,
                       runtime_allocator<std::pair<u64, type_info*>>>
        Visited;
    std::unordered_map<u64, write_kind, std::hash<u64>, std::equal_to<u64>,
                       runtime_allocator<std::pair<const u64, write_kind>>>
        Written;
    runtime_vector<pending_write> Writes;
    runtime_vector<u64> LayoutWords;
};

type_info* rebaser::Resolve(type_place Place, u32 Depth) {
    type_info* type = Place.Program ? ParseProgram(Place.Program, Depth) : ParseImage(Place.ImageOffset, Depth);
    return type && Size(type, Depth) ? type : nullptr;
}

type_info* rebaser::ParseProgram(const data_type_definition* Type, u32) {
    auto& slot = ProgramTypes[Type];
    if (!slot) {
        slot = &TypeStore.emplace_back();
        for (const data_type_definition* m = Type; m->Type != EndMember; ++m) {
            record_info r{m->Type, GetMemberArrayWidth(*m), 0, type_place{m->ReferenceType, 0}};
            if (m->Type < 0 || m->Type >= OnePastLastMemberType || r.Width < 0) {
                Fail("a program definition is not valid");
                return nullptr;
            }
            slot->Records.push_back(r);
        }
    }
    return slot;
}

// A definition stored in the image: checked, and its name and reference
// slots scheduled for rebasing, once.
type_info* rebaser::ParseImage(u64 At, u32 Depth) {
    auto known = ImageTypes.find(At);
    if (known != ImageTypes.end()) {
        return known->second;
    }
    type_info* result = &TypeStore.emplace_back();
    ImageTypes.emplace(At, result);
    runtime_vector<u64> references;
    for (u64 record = At;; record += ImageRecordSize) {
        if (!Inside(record, ImageRecordSize)) {
            Fail("a type definition lies outside the image");
            return nullptr;
        }
        s32 memberType = LayoutWord(record);
        if (memberType == EndMember) {
            break;
        }
        s32 stored = LayoutWord(record + offsetof(data_type_definition, ArrayWidth));
        if (memberType < 0 || memberType >= OnePastLastMemberType || stored < 0) {
            Fail("a type definition in the image is not valid");
            return nullptr;
        }
        const u64 nameSlot = record + offsetof(data_type_definition, Name);
        const u64 referenceSlot = record + offsetof(data_type_definition, ReferenceType);
        StringSlot(nameSlot);
        u64 reference = Slot(referenceSlot);
        if (reference != 0) {
            if (!Inside(reference, ImageRecordSize)) {
                Fail("a type definition lies outside the image");
                return nullptr;
            }
            Schedule(referenceSlot, write_kind::Add, reference);
            references.push_back(reference);
        }
        s32 width = IsPointerMemberType(memberType) || stored == 0 ? 1 : stored;
        result->Records.push_back(record_info{memberType, width, 0, type_place{nullptr, reference}});
    }
    for (u64 reference : references) {
        if (Depth > 1024 || !ParseImage(reference, Depth + 1)) {
            Fail("type definitions nest too deeply");
            return nullptr;
        }
    }
    return result;
}

bool rebaser::Size(type_info* Type, u32 Depth) {
    if (Type->Sized) {
        return true;
    }
    if (Type->Sizing || Depth > MaximumInlineDepth) {
        return Fail("inline members are cyclic or nest too deeply");
    }
    Type->Sizing = true;
    u64 size = 0;
    bool hasSlots = false;
    for (record_info& r : Type->Records) {
        switch (r.Type) {
            case ReferenceMember:
            case VariantReferenceMember:
            case ReferenceToArrayMember:
            case ReferenceToVariantArrayMember:
            case ArrayOfReferencesMember:
                hasSlots = true;
                break;
            case StringMember:
                hasSlots = hasSlots || RebaseStrings || Callback;
                break;
            default:
                break;
        }
        if (r.Type == InlineMember) {
            if (r.Reference.IsNull()) {
                return Fail("an inline member has no type");
            }
            type_info* inner = Resolve(r.Reference, Depth + 1);
            if (!inner) {
                return false;
            }
            r.UnitSize = inner->Size;
            hasSlots = hasSlots || (r.Width > 0 && inner->HasSlots);
        } else {
            r.UnitSize = u64(GetMemberUnitSizePlatform(r.Type, 8 * s32(SlotBytes)));
        }
        size += u64(r.Width) * r.UnitSize;
        if (size > MaximumRebasedSize) {
            return Fail("an object is too large");
        }
    }
    Type->Size = size;
    Type->HasSlots = hasSlots;
    Type->Sized = true;
    Type->Sizing = false;
    return true;
}

void rebaser::WalkMembers(type_info* Type, u64 At, u32 Depth) {
    if (Depth > MaximumInlineDepth) {
        Fail("inline members nest too deeply");
        return;
    }
    for (const record_info& r : Type->Records) {
        if (Failed) {
            return;
        }
        auto referenced = [&](type_place Place) -> type_info* {
            return Place.IsNull() ? nullptr : Resolve(Place, 0);
        };
        switch (r.Type) {
            case InlineMember: {
                type_info* inner = Resolve(r.Reference, Depth + 1);
                for (s32 i = 0; inner && i < r.Width; ++i) {
                    WalkMembers(inner, At + u64(i) * r.UnitSize, Depth + 1);
                }
                break;
            }
            case ReferenceMember: {
                type_info* target = referenced(r.Reference);
                if (PointerSlot(At, target ? target->Size : 0) && target) {
                    Visit(target, Slot(At));
                }
                break;
            }
            case VariantReferenceMember: {
                u64 typeAt = Slot(At);
                type_info* target = nullptr;
                if (typeAt != 0) {
                    target = PointerSlot(At, ImageRecordSize) ? Resolve(type_place{nullptr, typeAt}, 0) : nullptr;
                    if (!target) {
                        Fail("a variant's type cannot be read");
                        return;
                    }
                }
                if (PointerSlot(At + SlotBytes, target ? target->Size : 0) && target) {
                    Visit(target, Slot(At + SlotBytes));
                }
                break;
            }
            case ReferenceToArrayMember:
            case ReferenceToVariantArrayMember: {
                type_info* element = nullptr;
                u64 countAt = At;
                if (r.Type == ReferenceToVariantArrayMember) {
                    u64 typeAt = Slot(At);
                    if (typeAt != 0) {
                        element = PointerSlot(At, ImageRecordSize) ? Resolve(type_place{nullptr, typeAt}, 0) : nullptr;
                        if (!element) {
                            Fail("a variant array's type cannot be read");
                            return;
                        }
                    }
                    countAt = At + SlotBytes;
                } else {
                    element = referenced(r.Reference);
                }
                s32 count = LayoutWord(countAt);
                u64 arrayAt = countAt + 4;
                u64 bytes = element && count > 0 ? u64(count) * element->Size : 0;
                if (!PointerSlot(arrayAt, bytes)) {
                    return;
                }
                u64 array = Slot(arrayAt);
                // Plain elements (bytes, floats, vertices) hold nothing to rebase.
                if (array && element && element->Size && element->HasSlots) {
                    for (s32 i = 0; i < count; ++i) {
                        Visit(element, array + u64(i) * element->Size);
                    }
                }
                break;
            }
            case ArrayOfReferencesMember: {
                type_info* element = referenced(r.Reference);
                s32 count = LayoutWord(At);
                u64 bytes = count > 0 ? u64(count) * SlotBytes : 0;
                if (!PointerSlot(At + 4, bytes)) {
                    return;
                }
                u64 array = Slot(At + 4);
                for (s32 i = 0; array && i < count && !Failed; ++i) {
                    u64 slot = array + u64(i) * SlotBytes;
                    if (PointerSlot(slot, element ? element->Size : 0) && element) {
                        Visit(element, Slot(slot));
                    }
                }
                break;
            }
            case StringMember:
                StringSlot(At);
                break;
            default:
                break;
        }
        At += u64(r.Width) * r.UnitSize;
    }
}

bool Rebase(const data_type_definition* Type, void* Image, std::size_t ImageSize, std::uintptr_t Offset,
            bool RebaseStrings, string_rebase_callback* Callback, void* UserData) {
    if (!Type || !Image) {
        RebaseError("%s is not allowed to be NULL", !Type ? "Type" : "Image");
        return false;
    }
    // The walk's bookkeeping grows with the image; running out of memory
    // fails the rebasing before anything is written.
    try {
        rebaser work(static_cast<u8*>(Image), ImageSize, Offset, RebaseStrings, Callback, UserData);
        return work.Run(Type);
    } catch (const std::bad_alloc&) {
        RebaseError("RebasePointers: out of memory");
        return false;
    }
}

}  // namespace

bool RebasePointers(const data_type_definition* Type, void* Image, std::size_t ImageSize, std::uintptr_t Offset,
                    bool RebaseStrings) {
    return Rebase(Type, Image, ImageSize, Offset, RebaseStrings, nullptr, nullptr);
}

bool RebasePointersStringCallback(const data_type_definition* Type, void* Image, std::size_t ImageSize,
                                  std::uintptr_t Offset, string_rebase_callback* Callback, void* UserData) {
    return Rebase(Type, Image, ImageSize, Offset, false, Callback, UserData);
}

}  // namespace marrow
