#pragma once
// Conversions between the engine's and the graphics processor's terms.
#include "platform/os/OSTypes.h"

// The processor's primitive codes.
enum PrimitiveType : u32 {
    PRIMITIVE_QUADS = 0x80,
    PRIMITIVE_TRIANGLES = 0x90,
    PRIMITIVE_TRIANGLE_STRIP = 0x98,
    PRIMITIVE_TRIANGLE_FAN = 0xA0,
    PRIMITIVE_LINES = 0xA8,
    PRIMITIVE_POINTS = 0xB8,
};

class Conversion {
public:
    // Vertices that count primitives of type take; 0 for codes not listed
    // (line strips 0xB0 and the second quad code 0x88 included).
    static unsigned PrimitiveToVertexCount(PrimitiveType type, unsigned count);
};
