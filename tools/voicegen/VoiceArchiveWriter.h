#pragma once
// Writes the trainer's voice archive "ALLVOICES.BIN": a big-endian count n,
// n names of 24 bytes (NUL-padded, at most 23 characters, no extension), n
// big-endian sizes, then the files one after the other in that order.
#include <string>
#include <vector>

#include "platform/os/OSTypes.h"

namespace voicegen {

class VoiceArchiveWriter {
public:
    struct Entry {
        std::string name;       // the line's voice file name, without extension
        std::vector<u8> bytes;  // a whole Vorn-audio file
    };

    // False with a reason in *error for a name that is empty, longer than 23
    // characters or holds a NUL, and for files whose sizes or offsets do not
    // fit 32 bits.
    static bool Write(const std::vector<Entry>& entries, std::vector<u8>& out, std::string* error);
};

}  // namespace voicegen
