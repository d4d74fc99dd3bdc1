#pragma once
// Writes an exercise animation's link file (NAME_RRZ.LINK): 16-byte records
// (a big-endian 64-bit beat mask, bit b = may start on beat b of a
// repetition; a big-endian line id; 4 zero bytes), then the start beat and
// the end beat (one byte each, 1-based, 0 = none) and the big-endian id of
// the announcing line (0 = none).
#include <string>
#include <vector>

#include "platform/os/OSTypes.h"

namespace voicegen {

class LinkFileWriter {
public:
    struct Record {
        u64 beatMask = 0;
        u32 lineId = 0;
    };
    struct Link {
        std::vector<Record> records;
        u8 startBeat = 0;
        u8 endBeat = 0;
        u32 announceLineId = 0;
    };

    static std::vector<u8> Write(const Link& link);
    // The file name of an animation: the name without its last two
    // characters, "rrz.link" appended, all upper case (wave_A1 gives
    // WAVE_RRZ.LINK); empty for a name shorter than two characters.
    static std::string FileName(const std::string& animation);
};

}  // namespace voicegen
