#pragma once
// Writes model images (".gimg") from an XML description, for `halctool gimg
// write` and the tests. Root "gimg"; numbers are space-separated lists:
//   material  name, shader, third (optional); children: texture (channel, path)
//   model     name; children: mesh
//   mesh      name, flags (byte; bit 0: descriptors only), vertices (default:
//             the first attribute's element count), min and max (default: the
//             box of the positions); children:
//     attribute usage (9 position, 10 normal, 11 colour, 13 texture
//             coordinate, 25 normal-binormal-tangent, -1/-2/-3 never drawn),
//             type (0 float, 1 u8, 2 s8, 3 u16, 4 s16, 5 u32, 6 s32), count,
//             index, fraction (fixed-point bits of integer types), values
//             (component by component; integers are value x 2^fraction)
//     batch   material (a material's name), triangles (vertex indices, three
//             per triangle), min and max (default: the box of its vertices)
//   option    type (default 0), value (x y z; type 0 only)
// Every attribute array and display list starts at a multiple of 32 bytes.
// A display list draws triangles in vertex format 0, each vertex's index
// once per drawn attribute (16-bit, big-endian), zero-padded to 32 bytes.
// The result is checked by the engine's importer before it is handed back.
#include <string>
#include <vector>

#include "platform/os/OSTypes.h"

class GimgWriter {
public:
    // False with a one-line reason when the description is not one.
    static bool Build(const std::string& xml, std::vector<u8>* out, std::string* error);
    // The display list of a triangle list: attributes = indices per vertex.
    static std::vector<u8> BuildList(const std::vector<u32>& indices, u32 attributes);
};
