/*
 * Sorts the indices of a skeleton's named bones once and answers name lookups by binary search,
 * reading the names from the skeleton's own bone array, which must therefore outlive the index.
 */
#include "animation_format/MarrowBoneNameIndex.h"

#include <algorithm>
#include <cstring>

#include "platform/marrow/MarrowAllocator.h"

namespace marrow {

bone_name_index::bone_name_index(const skeleton* Skeleton) {
    if (!Skeleton || !Skeleton->Bones || Skeleton->BoneCount <= 0) {
        valid = true;  // nothing to find
        return;
    }
    bones = Skeleton->Bones;
    order = static_cast<s32*>(MarrowAllocateAligned(alignof(s32), std::size_t(Skeleton->BoneCount) * sizeof(s32)));
    if (!order) {
        return;
    }
    for (s32 b = 0; b < Skeleton->BoneCount; ++b) {
        // Bones without a name stay out, so strcmp never meets a null name.
        if (bones[b].Name) {
            order[count++] = b;
        }
    }
    const bone* named = bones;
    // Equal names are ordered by index, so lower_bound in Find lands on the lowest one.
    std::sort(order, order + count, [named](s32 A, s32 B) {
        const int byName = std::strcmp(named[A].Name, named[B].Name);
        return byName != 0 ? byName < 0 : A < B;
    });
    valid = true;
}

bone_name_index::~bone_name_index() { MarrowDeallocate(order); }

s32 bone_name_index::Find(const char* Name) const {
    if (!Name || count == 0) {
        return -1;
    }
    const bone* named = bones;
    const s32* at = std::lower_bound(order, order + count, Name,
                                     [named](s32 B, const char* Key) { return std::strcmp(named[B].Name, Key) < 0; });
    // lower_bound gives the first name not below the key, which may be a different name.
    return at != order + count && std::strcmp(bones[*at].Name, Name) == 0 ? *at : -1;
}

}  // namespace marrow
