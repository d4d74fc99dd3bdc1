#pragma once
// The exported list of the stored structures' definitions: each with a
// numeric identifier (1 up, in the order of the file tree's definitions) and
// its lower-case name, closed by a record of zeros. Nothing in reading
// consults it; it names the definitions for tools and callers.
#include "animation_format/MarrowStoredStructures.h"

namespace marrow {

struct defined_type {
    s32 Identifier;
    const char* Name;
    const data_type_definition* Definition;
};

constexpr s32 DefinedTypeCount = 30;
extern const defined_type DefinedTypes[DefinedTypeCount + 1];

}  // namespace marrow

extern const marrow::defined_type* const MarrowDefinedTypes;
