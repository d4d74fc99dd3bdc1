// Rebasing raw images (declared in MarrowTreeConversion.h). The image is
// walked twice in effect: first every stored offset is checked and the slots
// to change are collected, then they are written. A bad image is therefore
// left untouched, and no marks are ever written into it. A written slot
// never shares bytes with a count or a definition's type or width word: the
// walk read those before rebasing, and a reader after it must see the same
// layout (else it follows slots that were never rebased).
//
// The walk's bookkeeping comes from the runtime's allocator and is bounded by
// the image: three bits per image byte (slot starts, their kind, the layout
// words read; in pages made where bits are set) and about 32 bytes per
// object or array reached through a pointer, at most BookkeepingAllowance +
// BookkeepingPerImageByte bytes per image byte in all, the definitions read
// from the image included; the steps of the walk (elements, inline elements,
// pointers, definition records) are bounded the same way. Definitions are read
// with a list of their own, never by recursion, so nesting costs no stack. An image that needs more, or a
// refused request, fails the rebasing before anything is written.
#include <algorithm>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <vector>

#include "animation_format/MarrowRuntimeAllocator.h"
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
constexpr u64 BookkeepingAllowance = u64(1) << 20;
constexpr u64 BookkeepingPerImageByte = 3;
constexpr u64 StepAllowance = u64(1) << 20;
constexpr u64 StepsPerImageByte = 4;
// A definition's entry in the table of image types: about a map node.
constexpr u64 TypeEntryBytes = 64;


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
    u32 Number = 0;  // from 1, in the order the types were made
    u64 Size = 0;
    // Some member holds a slot this rebasing writes (through inline members
    // too); objects of other types are never walked.
    bool HasSlots = false;
    bool Sized = false;
    bool Sizing = false;
};

enum class write_kind { Add, StringCallback };

// One bit per image byte, kept in pages of 4096 bits made on their first
// set bit: an image whose bits lie in few places costs little more than its
// page index.
class image_bits {
public:
    void Resize(u64 Bits) {
        Size = Bits;
        PageOf.assign(std::size_t((Bits + PageBits - 1) / PageBits), 0);
        Words.clear();
    }
    u64 Bytes() const { return u64(PageOf.capacity()) * sizeof(u32) + u64(Words.capacity()) * sizeof(u64); }
    bool Test(u64 Bit) const {
        const u32 page = PageOf[std::size_t(Bit / PageBits)];
        return page != 0 && (Word(page, Bit) >> (Bit % 64)) & 1;
    }
    void Set(u64 Bit) {
        u32& page = PageOf[std::size_t(Bit / PageBits)];
        if (page == 0) {
            Words.resize(Words.size() + PageWords, 0);
            page = u32(Words.size() / PageWords);
        }
        Words[WordIndex(page, Bit)] |= u64(1) << (Bit % 64);
    }
    // Some bit of [From, To] is set (To clipped to the last bit).
    bool AnyIn(u64 From, u64 To) const {
        for (u64 bit = From; bit <= To && bit < Size; ++bit) {
            if (Test(bit)) {
                return true;
            }
        }
        return false;
    }
    // The first set bit at or after From; the bit count when none.
    u64 Next(u64 From) const {
        while (From < Size) {
            const u32 page = PageOf[std::size_t(From / PageBits)];
            if (page == 0) {
                From = (From / PageBits + 1) * PageBits;
                continue;
            }
            const u64 word = Word(page, From) >> (From % 64);
            if (word) {
                return std::min(Size, From + u64(__builtin_ctzll(word)));
            }
            From = (From / 64 + 1) * 64;
        }
        return Size;
    }

private:
    static constexpr u64 PageBits = 4096;
    static constexpr std::size_t PageWords = PageBits / 64;
    static std::size_t WordIndex(u32 Page, u64 Bit) { return (Page - 1) * PageWords + std::size_t(Bit % PageBits / 64); }
    u64 Word(u32 Page, u64 Bit) const { return Words[WordIndex(Page, Bit)]; }
    u64 Size = 0;
    runtime_vector<u32> PageOf;  // 0: no page yet, else its number from 1
    runtime_vector<u64> Words;
};

// Objects and arrays reached through pointers, per type: how many elements
// from that place have been queued. An open-addressed table of 12-byte
// entries (images are below 4 GB).
class visit_table {
public:
    struct entry {
        u32 Type;  // its number; 0 for a free entry
        u32 At;
        u32 Queued;
    };
    u64 Bytes() const { return u64(Entries.capacity()) * sizeof(entry); }
    // The entry of (Type, At), made when missing; null when the table would
    // outgrow Limit bytes.
    entry* Find(u32 Type, u32 At, u64 Limit) {
        if (4 * (Used + 1) > 3 * Entries.size()) {
            const std::size_t size = std::max<std::size_t>(64, Entries.size() * 2);
            if (u64(size) * sizeof(entry) > Limit) {
                return nullptr;
            }
            runtime_vector<entry> old(size, entry{0, 0, 0});
            old.swap(Entries);
            for (const entry& e : old) {
                if (e.Type) {
                    *Slot(e.Type, e.At) = e;
                }
            }
        }
        entry* e = Slot(Type, At);
        if (!e->Type) {
            *e = entry{Type, At, 0};
            ++Used;
        }
        return e;
    }

private:
    entry* Slot(u32 Type, u32 At) {
        const std::size_t mask = Entries.size() - 1;
        std::size_t i = std::size_t(((u64(At) << 20 ^ Type) * 0x9E3779B97F4A7C15ull) >> 20) & mask;
        while (Entries[i].Type && (Entries[i].Type != Type || Entries[i].At != At)) {
            i = (i + 1) & mask;
        }
        return &Entries[i];
    }
    runtime_vector<entry> Entries;
    u64 Used = 0;
};

// Elements [From, To) of the array at At of the type numbered Type, still to walk.
struct pending_walk {
    u32 Type;
    u32 At;
    u32 From;
    u32 To;
};

class rebaser {
public:
    rebaser(u8* Image, u64 ImageSize, std::uintptr_t Offset, bool RebaseStrings, string_rebase_callback* Callback,
            void* UserData)
        : Image(Image), ImageSize(ImageSize), Offset(Offset), RebaseStrings(RebaseStrings), Callback(Callback),
          UserData(UserData) {}

    bool Run(const data_type_definition* Type) {
        if (ImageSize > u64(std::numeric_limits<u32>::max())) {
            return Fail("the image is larger than 4 GB");
        }
        BookkeepingLimit = BookkeepingAllowance + BookkeepingPerImageByte * ImageSize;
        StepLimit = StepAllowance + StepsPerImageByte * ImageSize;
        SlotStarts.Resize(ImageSize);
        CallbackSlots.Resize(ImageSize);
        LayoutStarts.Resize(ImageSize);
        type_info* root = Resolve(type_place{Type, 0}, 0);
        if (!root) {
            return Fail("the root type cannot be read");
        }
        if (!Inside(0, root->Size)) {
            return Fail("an object lies outside the image");
        }
        if (root->HasSlots) {
            Pending.push_back({root->Number, 0, 0, 1});
        }
        while (!Pending.empty() && !Failed) {
            const pending_walk walk = Pending.back();
            Pending.pop_back();
            type_info* type = &TypeStore[walk.Type - 1];
            for (u64 i = walk.From; i < walk.To && !Failed; ++i) {
                const u64 at = walk.At + i * type->Size;
                if (!Step()) {
                    return false;
                }
                if (!Inside(at, type->Size)) {
                    return Fail("an object lies outside the image");
                }
                WalkMembers(type, at, 0);
            }
        }
        if (Failed || !LayoutWordsAreUnwritten()) {
            return false;
        }
        for (u64 slot = SlotStarts.Next(0); slot < ImageSize; slot = SlotStarts.Next(slot + 1)) {
            const u64 stored = Slot(slot);
            std::uintptr_t value = CallbackSlots.Test(slot)
                                       ? reinterpret_cast<std::uintptr_t>(Callback(UserData, std::uintptr_t(stored)))
                                       : std::uintptr_t(stored) + Offset;
            std::memcpy(Image + slot, &value, SlotBytes);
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
    // A slot is scheduled once; slots never share bytes (written, two
    // would corrupt each other), so at most one starts in any 8 bytes.
    void Schedule(u64 SlotAt, write_kind Kind, u64) {
        const bool callback = Kind == write_kind::StringCallback;
        if (SlotStarts.Test(SlotAt)) {
            if (CallbackSlots.Test(SlotAt) != callback) {
                Fail("a slot is both a pointer and a string");
            }
            return;
        }
        if (SlotStarts.AnyIn(SlotAt >= SlotBytes ? SlotAt - SlotBytes + 1 : 0, SlotAt + SlotBytes - 1)) {
            Fail("two pointer slots overlap");
            return;
        }
        SlotStarts.Set(SlotAt);
        if (callback) {
            CallbackSlots.Set(SlotAt);
        }
    }
    // No slot shares bytes with a word the walk's layout was read from.
    bool LayoutWordsAreUnwritten() {
        for (u64 slot = SlotStarts.Next(0); slot < ImageSize; slot = SlotStarts.Next(slot + 1)) {
            if (LayoutStarts.AnyIn(slot >= 3 ? slot - 3 : 0, slot + SlotBytes - 1)) {
                return Fail("a pointer slot overlaps a count or a type definition");
            }
        }
        return true;
    }
    // A 4-byte word the walk's layout depends on.
    s32 LayoutWord(u64 At) {
        LayoutStarts.Set(At);
        return Word(At);
    }
    // One more element or pointer walked; false past the image's allowance.
    bool Step() { return ++Steps <= StepLimit || Fail("walking the image takes more steps than its size allows"); }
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
    // Rebases a stored pointer slot that must designate Size bytes. Objects,
    // arrays and definitions start on a 4-byte boundary (the image's own
    // start is aligned): the readers use them in place, as their structures.
    bool PointerSlot(u64 SlotAt, u64 Size) {
        u64 stored = Slot(SlotAt);
        if (stored == 0) {
            return true;
        }
        if (!Inside(stored, Size)) {
            return Fail("a pointer lies outside the image");
        }
        if (stored % 4 != 0) {
            return Fail("a pointer is not 4-byte aligned");
        }
        Schedule(SlotAt, write_kind::Add, stored);
        return true;
    }

    type_info* Resolve(type_place Place, u32 Depth);
    type_info* ParseImage(u64 At, u32 Depth);
    bool ParseOneImageType(u64 At, runtime_vector<u64>* Unread);
    // Definitions read from the image cost bookkeeping like the walk's own.
    bool ChargeTypes(u64 Bytes) {
        TypeBytes += Bytes;
        return TypeBytes <= BookkeepingLimit || Fail("the image needs more bookkeeping than its size allows");
    }
    type_info* ParseProgram(const data_type_definition* Type, u32 Depth);
    bool Size(type_info* Type, u32 Depth);
    // An object (or array of Count objects) is walked once per type it is
    // reached as: each type has its own pointer slots, and a reader follows
    // whichever it was given. An array reached again with more elements walks
    // only the ones not yet walked.
    void Visit(type_info* Type, u64 At, u64 Count = 1) {
        if (At == 0 || !Type->HasSlots || Failed) {
            return;
        }
        const u64 others = SlotStarts.Bytes() + CallbackSlots.Bytes() + LayoutStarts.Bytes() + TypeBytes +
                           u64(Pending.capacity()) * sizeof(pending_walk);
        visit_table::entry* entry =
            Visits.Find(Type->Number, u32(At), BookkeepingLimit > others ? BookkeepingLimit - others : 0);
        if (!entry) {
            Fail("the image needs more bookkeeping than its size allows");
            return;
        }
        if (Count <= entry->Queued) {
            return;
        }
        if (Pending.size() == Pending.capacity() &&
            others + Visits.Bytes() + u64(Pending.capacity()) * sizeof(pending_walk) > BookkeepingLimit) {
            Fail("the image needs more bookkeeping than its size allows");
            return;
        }
        Pending.push_back({Type->Number, u32(At), entry->Queued, u32(Count)});
        entry->Queued = u32(Count);
    }
    void WalkMembers(type_info* Type, u64 At, u32 Depth);

    u8* Image;
    u64 ImageSize;
    std::uintptr_t Offset;
    bool RebaseStrings;
    string_rebase_callback* Callback;
    void* UserData;
    bool Failed = false;
    u64 BookkeepingLimit = 0;
    u64 TypeBytes = 0;  // definitions read, with their records and table entries
    u64 Steps = 0;
    u64 StepLimit = 0;
    std::deque<type_info, runtime_allocator<type_info>> TypeStore;  // never moves its elements
    runtime_map<const data_type_definition*, type_info*> ProgramTypes;
    runtime_map<u64, type_info*> ImageTypes;
    image_bits SlotStarts;
    image_bits CallbackSlots;  // of the slot starts: given to the string callback
    image_bits LayoutStarts;
    visit_table Visits;
    runtime_vector<pending_walk> Pending;
};

type_info* rebaser::Resolve(type_place Place, u32 Depth) {
    type_info* type = Place.Program ? ParseProgram(Place.Program, Depth) : ParseImage(Place.ImageOffset, Depth);
    return type && Size(type, Depth) ? type : nullptr;
}

type_info* rebaser::ParseProgram(const data_type_definition* Type, u32) {
    auto& slot = ProgramTypes[Type];
    if (!slot) {
        slot = &TypeStore.emplace_back();
        slot->Number = u32(TypeStore.size());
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

// A definition stored in the image, with every definition it names: each is
// checked, and its name and reference slots scheduled for rebasing, once.
type_info* rebaser::ParseImage(u64 At, u32) {
    runtime_vector<u64> unread{At};
    while (!unread.empty() && !Failed) {
        const u64 next = unread.back();
        unread.pop_back();
        if (ImageTypes.find(next) == ImageTypes.end() && !ParseOneImageType(next, &unread)) {
            return nullptr;
        }
    }
    auto known = ImageTypes.find(At);
    return Failed || known == ImageTypes.end() ? nullptr : known->second;
}

bool rebaser::ParseOneImageType(u64 At, runtime_vector<u64>* Unread) {
    // A definition is read in place as a structure, like an object.
    if (At % 4 != 0) {
        return Fail("a type definition is not 4-byte aligned");
    }
    type_info* result = &TypeStore.emplace_back();
    result->Number = u32(TypeStore.size());
    ImageTypes.emplace(At, result);
    if (!ChargeTypes(sizeof(type_info) + TypeEntryBytes)) {
        return false;
    }
    for (u64 record = At;; record += ImageRecordSize) {
        if (!Inside(record, ImageRecordSize)) {
            return Fail("a type definition lies outside the image");
        }
        if (!Step()) {
            return false;
        }
        s32 memberType = LayoutWord(record);
        if (memberType == EndMember) {
            break;
        }
        s32 stored = LayoutWord(record + offsetof(data_type_definition, ArrayWidth));
        if (memberType < 0 || memberType >= OnePastLastMemberType || stored < 0) {
            return Fail("a type definition in the image is not valid");
        }
        const u64 nameSlot = record + offsetof(data_type_definition, Name);
        const u64 referenceSlot = record + offsetof(data_type_definition, ReferenceType);
        StringSlot(nameSlot);
        u64 reference = Slot(referenceSlot);
        if (reference != 0) {
            if (!PointerSlot(referenceSlot, ImageRecordSize)) {
                return false;
            }
            if (ImageTypes.find(reference) == ImageTypes.end()) {
                Unread->push_back(reference);
            }
        }
        if (!ChargeTypes(sizeof(record_info) + sizeof(u64))) {
            return false;
        }
        s32 width = IsPointerMemberType(memberType) || stored == 0 ? 1 : stored;
        result->Records.push_back(record_info{memberType, width, 0, type_place{nullptr, reference}});
    }
    return !Failed;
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
            // As a file's type check does: elements of no bytes could repeat
            // without end, and no reader strides over them.
            if (inner->Size == 0) {
                return Fail("an inline member's type holds no bytes");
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
                // Elements without slots hold nothing to rebase; each one
                // walked is a step.
                type_info* inner = Resolve(r.Reference, Depth + 1);
                for (s32 i = 0; inner && inner->HasSlots && i < r.Width && !Failed && Step(); ++i) {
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
                // An element of no bytes counts one: no image holds more elements than bytes.
                u64 bytes = element && count > 0 ? u64(count) * std::max<u64>(element->Size, 1) : 0;
                if (!PointerSlot(arrayAt, bytes)) {
                    return;
                }
                u64 array = Slot(arrayAt);
                // Plain elements (bytes, floats, vertices) hold nothing to rebase.
                if (array && element && element->Size && count > 0) {
                    Visit(element, array, u64(count));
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
                for (s32 i = 0; array && i < count && !Failed && Step(); ++i) {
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
