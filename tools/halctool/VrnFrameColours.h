#pragma once
// The mean colour of a video's frames for vrn dump. Index entries may name
// one picture (offset and size) many times: each picture is decoded once,
// and every later entry naming it takes the colour found then.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/OSTypes.h"
#include "platform/vorn/VornContainer.h"

class VrnFrameColours {
public:
    // VornJpegDecode's signature: the decoder is passed in so the tool's
    // tests can count its calls.
    using Decoder = bool (*)(const u8* jpeg, u32 size, u32 width, u32 height, u8* y, u8* cb, u8* cr, u32 pitch);

    VrnFrameColours(const VornContainer& video, const u8* file, Decoder decode);

    // "RRGGBB" of index entry i of a parsed video (its entries lie inside
    // the file); false when its picture does not decode.
    bool Colour(u32 i, std::string& out);

private:
    const VornContainer& video;
    const u8* file;
    Decoder decode;
    std::map<std::pair<u32, u32>, std::string> known;
    std::vector<u8> y, cb, cr;
};
