/*
 * Allocates the length-prefixed arrays that the runtime hands out as bare pointers, fills
 * transforms out to a full identity-based form, and forwards version, logging and allocator calls
 * to the library. A counted array's pointer addresses its first item, so its length and its
 * release both depend on stepping back over the header.
 */
#include <cstring>
#include <new>

#include "animation_format/runtime/MarrowRuntimeState.h"

namespace marrow {

void* NewCountedArray(s32 Count, std::size_t ItemSize) {
    const std::size_t items = std::size_t(Count > 0 ? Count : 0) * ItemSize;
    // The header is 16 bytes, so the items after it keep the block's 16-byte alignment. Three
    // 4-byte items take 16 + 12 = 28 bytes. A count of zero or less still yields a valid pointer,
    // so null means only that allocation failed.
    auto* block = static_cast<u8*>(MarrowAllocateAligned(16, sizeof(counted_array_header) + items));
    if (!block) {
        return nullptr;
    }
    auto* header = reinterpret_cast<counted_array_header*>(block);
    header->Count = Count > 0 ? Count : 0;
    header->Tag = CountedArrayTag;
    std::memset(block + sizeof *header, 0, items);
    return block + sizeof *header;
}

s32 CountedArrayLength(const void* Array) {
    if (!Array) {
        return 0;
    }
    // The header is read before its tag is checked, so the 16 bytes before any non-null pointer
    // must be readable.
    const auto* header = reinterpret_cast<const counted_array_header*>(static_cast<const u8*>(Array) -
                                                                       sizeof(counted_array_header));
    return header->Tag == CountedArrayTag ? header->Count : 0;
}

void FreeCountedArray(void* Array) {
    if (Array) {
        // The allocation starts at the header, so that address must be released, not the item
        // pointer.
        MarrowDeallocate(static_cast<u8*>(Array) - sizeof(counted_array_header));
    }
}

transform IdentityTransform() {
    transform t{};
    t.Orientation[3] = 1.0f;
    t.ScaleShear[0][0] = t.ScaleShear[1][1] = t.ScaleShear[2][2] = 1.0f;
    return t;
}

transform CompleteTransform(const transform& Transform) {
    transform t = IdentityTransform();
    // Other flag bits are dropped. Parts without a flag keep identity values, whatever the input
    // holds there.
    t.Flags = Transform.Flags & (HasPosition | HasOrientation | HasScaleShear);
    if (t.Flags & HasPosition) {
        std::memcpy(t.Position, Transform.Position, sizeof t.Position);
    }
    if (t.Flags & HasOrientation) {
        std::memcpy(t.Orientation, Transform.Orientation, sizeof t.Orientation);
    }
    if (t.Flags & HasScaleShear) {
        std::memcpy(t.ScaleShear, Transform.ScaleShear, sizeof t.ScaleShear);
    }
    return t;
}

}  // namespace marrow

const char* MarrowGetVersionString() { return "2.8.36.0"; }

s32 MarrowVersionsMatch_(s32 Major, s32 Minor, s32 Customization, s32 Build) {
    return Major == 2 && Minor == 8 && Customization == 36 && Build == 0;
}

void MarrowSetLogCallback(const marrow::log_callback* Callback) {
    marrow::SetLogCallback(Callback ? *Callback : marrow::log_callback{nullptr, nullptr});
}

void MarrowSetAllocator(marrow::allocate_function Allocate, marrow::deallocate_function Deallocate) {
    // The two functions must come as a pair; if either is null, the allocator is reset.
    if (Allocate && Deallocate) {
        marrow::SetAllocator(marrow::allocator_callbacks{Allocate, Deallocate});
    } else {
        marrow::ResetAllocator();
    }
}

const char* MarrowGetLogMessageOriginString(marrow::log_message_origin Origin) {
    return marrow::GetLogMessageOriginString(Origin);
}
