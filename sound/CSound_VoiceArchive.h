#pragma once
// The trainer's voice archive "ALLVOICES.BIN" (big-endian): a count n, n
// names of 24 bytes, n sizes, then the files one after the other. Voice files
// are found by a 32-bit key of their name.
#include "base/core/String.h"
#include "platform/os/OSTypes.h"
#include "sound/CSound_VoiceIndex.h"

class File;

namespace CSound {

class VoiceArchive {
public:
    // 0 for an empty (or null) name; else the ELF hash of the bytes taken as
    // signed chars, its halves swapped, times 1812433253; an ELF hash of 0
    // gives 1.
    static u32 Key(const char* name);

    // Replaces index by the archive's table. A table that does not fit the
    // file, or that the heaps cannot hold now (its tables, and the index it
    // makes beside the default heap's reserve), leaves it empty, as does one
    // of more than VoiceIndex::kMaxEntries files; a file reaching past the
    // archive's end, or past what a 32-bit offset names, is left out (later
    // offsets still count it); a later name of the same key wins. False when
    // the file is not open.
    static bool ReadIndex(File& archive, VoiceIndex& index);
    // Opens path through the file system first.
    static bool ReadIndex(const char* path, VoiceIndex& index);

    // "*" path "*" size "*" offset ".VORNA": the file's bytes as a stream.
    static String SubFileName(const String& archivePath, const SNonDlcVoiceHelper& entry);
};

}  // namespace CSound
