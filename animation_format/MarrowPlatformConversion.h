#pragma once
// Rebuilds a file's sections for another pointer size and byte order (any of
// 32 or 64 bits, either order); the reader asks for this platform's layout.
#include "animation_format/MarrowFile.h"

namespace marrow {

// What one conversion copied, filled whether or not it succeeds.
struct conversion_counts {
    u64 Objects = 0;            // objects and arrays of objects copied
    u64 MostCopiesOfAPlace = 0;  // the most copies made of any one source place
};

// The sections are loaded in the file's own byte order; on success the file,
// its section records and both record arrays describe the rebuilt data (the
// records in this platform's byte order, the sections in the destination's).
bool PlatformConversion(s32 SourcePointerSize, bool SourceIsByteReversed, s32 DestPointerSize,
                        bool DestIsByteReversed, file* File, mrw_pointer_fixup** FixupArrays,
                        mrw_mixed_marshalling_fixup** MarshallArrays, conversion_counts* Counts = nullptr);

}  // namespace marrow
