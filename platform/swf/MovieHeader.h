#pragma once
// The movie header: signature, version, declared length, frame rectangle,
// 8.8 frame rate and frame count (little-endian, as published).
#include <cstddef>
#include <cstdint>

#include "platform/swf/SwfTypes.h"

namespace swf {

struct MovieHeader {
    char signature[3];
    uint8_t version;
    uint32_t declaredLength;
    Rect frame;
    uint16_t rate;        // 8.8 frames per second
    uint16_t frameCount;
    std::size_t size;     // bytes up to the first tag
};

// Reads the header from the first `length` bytes; false when it does not fit.
bool ReadMovieHeader(const uint8_t* data, std::size_t length, MovieHeader& out);

// The acceptance check of a pushed movie: only "KWZ"; a buffer whose length
// differs from the declared one passes on the signature alone; otherwise the
// declared length is at least 21, the rate within 2..30720 and frames > 0.
bool CheckMovieHeader(const uint8_t* data, std::size_t length);

}  // namespace swf
