#pragma once
// Node kinds of the binary XML format ".bml" (one byte per node).
#include "platform/os/OSTypes.h"

enum SerializationID : u8 {
    SID_SECTION_BEGIN = 0,
    SID_SECTION_END = 1,
    SID_UNUSED = 2,
    SID_BLOB = 3,
    SID_BOOL = 4,
    SID_UCHAR = 5,
    SID_SCHAR = 6,
    SID_USHORT = 7,
    SID_SHORT = 8,
    SID_UINT = 9,
    SID_INT = 10,
    SID_FLOAT = 11,
    SID_STRING = 12,
    SID_RESERVED = 13,
    SID_VECTOR2 = 14,
    SID_VECTOR3 = 15,
    SID_VECTOR4 = 16,
    SID_IVECTOR2 = 17,
    SID_IVECTOR3 = 18,
    SID_IVECTOR4 = 19,
    SID_QUATERNION = 20,
    SID_COLOR = 21,
    SID_FRECT = 22,
    SID_IRECT = 23,
    SID_TAG_DEFINITION = 24,
};

// The file's magic, written big-endian (bytes 00 6C 6D 62).
constexpr u32 BINXML_MAGIC = 0x006C6D62u;

// Fixed payload size; for the length-prefixed kinds (3, 12, 13, 24) the size
// of the length field for 3, 12 and 13 and 0 for 24 (see IsLengthPrefixed).
u32 GetSizeFromSerializationId(SerializationID id);
// Kinds whose payload is a u32 length followed by that many bytes.
inline bool IsLengthPrefixed(u8 id) {
    return id == SID_BLOB || id == SID_STRING || id == SID_RESERVED || id == SID_TAG_DEFINITION;
}
