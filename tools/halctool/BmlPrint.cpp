/*
 * Prints a binary XML stream to stdout as indented text, one line per printed node. PrintBmlTree
 * steps through the nodes in stream order and uses the small helpers to read and format their
 * payloads. Reader and stream share one position, so each node's payload must be consumed or
 * skipped in full before the next node is read.
 */
#include "tools/halctool/BmlPrint.h"

#include <cstdio>
#include <string>

#include "base/files/InputStream.h"
#include "base/serialization/BinXmlReader.h"

namespace halctool {

namespace {

// Type words of the dump, indexed by node id (empty: not printed).
const char* const kTypeNames[] = {"",    "",    "",     "blob",  "bool",  "u8",    "s8",    "u16",  "s16",
                                  "u32", "s32", "float", "string", "",     "vec2",  "vec3",  "vec4", "ivec2",
                                  "ivec3", "ivec4", "quat", "color", "frect", "irect"};

// Stops at the first zero byte even if length goes on. Control bytes become hex, so a line feed
// prints as \x0A and a string stays on one line.
void PrintEscaped(const char* text, size_t length) {
    std::string out = "\"";
    for (size_t i = 0; i < length && text[i] != '\0'; ++i) {
        // Where char is signed, bytes from 0x80 up would be negative and be taken for control
        // bytes; as unsigned they pass through unchanged.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"') out += "\\\"";
        else if (c == '\\') out += "\\\\";
        else if (c < 0x20) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += char(c);
        }
    }
    out += '"';
    std::fputs(out.c_str(), stdout);
}

// Nine significant digits are enough to tell any two 32-bit floats apart: 0.1 prints as
// 0.100000001.
void PrintFloats(InputStream& in, int count) {
    for (int i = 0; i < count; ++i) std::printf("%s%.9g", i > 0 ? " " : "", double(in.ReadF32()));
}

void PrintInts(InputStream& in, int count) {
    for (int i = 0; i < count; ++i) std::printf("%s%d", i > 0 ? " " : "", int(in.ReadS32()));
}

}  // namespace

void PrintBmlTree(BinXmlReader& reader) {
    InputStream& in = reader.GetStream();
    // Starts from a fixed offset, wherever the reader stood before the call.
    reader.Seek(4);
    int depth = 0;
    BinXmlReader::bxNode node{};
    // The reader checked the whole stream: every payload below is there.
    while (reader.InitNode(node)) {
        const char* name = reader.GetNameTags().Get(node.tag).c_str();
        // Lowered before the indent is printed, so the closing brace lines up with the line that
        // opened the section.
        if (node.id == SID_SECTION_END) --depth;
        // Sections are printed whatever the table holds for them. The size test comes first, to
        // keep an id past the table from indexing it.
        const bool printed = node.id == SID_SECTION_BEGIN || node.id == SID_SECTION_END ||
                             (node.id < sizeof kTypeNames / sizeof kTypeNames[0] && kTypeNames[node.id][0] != '\0');
        if (!printed) {
            reader.SkipToEndOfNode(node);
            continue;
        }
        std::printf("%*s", depth * 2, "");
        switch (node.id) {
            case SID_SECTION_BEGIN:
                std::printf("%s {", name);
                ++depth;
                break;
            case SID_SECTION_END: std::printf("}"); break;
            default: {
                std::printf("%s: %s ", name, kTypeNames[node.id]);
                // An id with a word in kTypeNames needs a case here that reads its whole payload,
                // or the next InitNode would start in the middle of it.
                switch (node.id) {
                    case SID_BLOB: {
                        const u32 length = in.ReadU32();
                        std::printf("%u%s", length, length > 0 ? " " : "");
                        // Tell is taken after the length has been read, so it points at the first
                        // payload byte. Reading through the image does not move the stream, hence
                        // the Skip below. Bytes 01 AB FF print as "3 01ABFF".
                        const u8* bytes = reader.GetImage() + reader.Tell();
                        for (u32 i = 0; i < length; ++i) std::printf("%02X", bytes[i]);
                        in.Skip(length);
                        break;
                    }
                    case SID_BOOL: std::printf("%s", in.ReadU8() != 0 ? "true" : "false"); break;
                    case SID_UCHAR: std::printf("%u", unsigned(in.ReadU8())); break;
                    case SID_SCHAR: std::printf("%d", int(in.ReadS8())); break;
                    case SID_USHORT: std::printf("%u", unsigned(in.ReadU16())); break;
                    case SID_SHORT: std::printf("%d", int(in.ReadS16())); break;
                    case SID_UINT: std::printf("%u", unsigned(in.ReadU32())); break;
                    case SID_INT: std::printf("%d", int(in.ReadS32())); break;
                    case SID_FLOAT: PrintFloats(in, 1); break;
                    case SID_STRING: {
                        const u32 length = in.ReadU32();
                        PrintEscaped(reinterpret_cast<const char*>(reader.GetImage() + reader.Tell()), length);
                        // Skips the full stored length, even where PrintEscaped stopped early at a
                        // zero byte.
                        in.Skip(length);
                        break;
                    }
                    case SID_VECTOR2: PrintFloats(in, 2); break;
                    case SID_VECTOR3: PrintFloats(in, 3); break;
                    case SID_VECTOR4:
                    case SID_QUATERNION:
                    case SID_COLOR:
                    case SID_FRECT: PrintFloats(in, 4); break;
                    case SID_IVECTOR2: PrintInts(in, 2); break;
                    case SID_IVECTOR3: PrintInts(in, 3); break;
                    case SID_IVECTOR4:
                    case SID_IRECT: PrintInts(in, 4); break;
                    default: break;
                }
            }
        }
        std::printf("\n");
    }
}

}  // namespace halctool
