#pragma once
// The bones of one skeleton by name: sorted once, each name then found by
// bisection instead of a walk over every bone. A name held by several bones
// finds the first of them (the lowest index), as a walk in order would;
// bones without a name are never found.
#include "animation_format/MarrowStoredStructures.h"

namespace marrow {

class bone_name_index {
public:
    // The index's storage comes from the runtime's allocator; without it the
    // index is not Valid and finds nothing.
    explicit bone_name_index(const skeleton* Skeleton);
    ~bone_name_index();
    bone_name_index(const bone_name_index&) = delete;
    bone_name_index& operator=(const bone_name_index&) = delete;

    bool Valid() const { return valid; }
    // The first bone named Name (case-sensitive), or -1.
    s32 Find(const char* Name) const;

private:
    const bone* bones = nullptr;
    s32* order = nullptr;  // indices of the named bones, by name, then by index
    s32 count = 0;
    bool valid = false;
};

}  // namespace marrow
