/*
 * Turns a node kind into the byte count of its fixed payload part, with no state.
 */
#include "base/serialization/SerializationID.h"

u32 GetSizeFromSerializationId(SerializationID id) {
    switch (id) {
        case SID_BOOL:
        case SID_UCHAR:
        case SID_SCHAR: return 1;
        case SID_USHORT:
        case SID_SHORT: return 2;
        // For blob, string and reserved, 4 covers only the length field: a 10-byte string takes
        // 14.
        case SID_BLOB:
        case SID_UINT:
        case SID_INT:
        case SID_FLOAT:
        case SID_STRING:
        case SID_RESERVED: return 4;
        case SID_VECTOR2:
        case SID_IVECTOR2: return 8;
        case SID_VECTOR3:
        case SID_IVECTOR3: return 12;
        case SID_VECTOR4:
        case SID_IVECTOR4:
        case SID_QUATERNION:
        case SID_COLOR:
        case SID_FRECT:
        case SID_IRECT: return 16;
        // Section marks and tag definitions land here with unknown ids, so 0 does not prove an id
        // invalid.
        default: return 0;
    }
}
