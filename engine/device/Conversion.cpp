/*
 * Turns a primitive count into a vertex count; neighbours in strips and fans share vertices, so 3
 * triangles take 5 there but 9 in a plain list.
 */
#include "engine/device/Conversion.h"

unsigned Conversion::PrimitiveToVertexCount(PrimitiveType type, unsigned count) {
    switch (type) {
    case PRIMITIVE_QUADS: return count * 4;
    case PRIMITIVE_TRIANGLES: return count * 3;
    case PRIMITIVE_TRIANGLE_STRIP:
    case PRIMITIVE_TRIANGLE_FAN: return count + 2;
    case PRIMITIVE_LINES: return count * 2;
    case PRIMITIVE_POINTS: return count;
    }
    return 0;
}
