#pragma once
// Rebuilds a file written with another pointer size in this platform's layout.
#include "animation_format/MarrowFile.h"

namespace marrow {

// The sections are loaded in the file's own byte order; on success the file,
// its section records and both record arrays describe the rebuilt data.
bool PlatformConversion(s32 SourcePointerSize, bool SourceIsByteReversed, s32 DestPointerSize,
                        bool DestIsByteReversed, file* File, mrw_pointer_fixup** FixupArrays,
                        mrw_mixed_marshalling_fixup** MarshallArrays);

}  // namespace marrow
