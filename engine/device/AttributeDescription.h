#pragma once
// One attribute of a vertex: what it is for, its component type and count.
#include "platform/os/OSTypes.h"

class AttributeDescription {
public:
    // Library attribute numbers for drawable data; negative values keep their
    // place and bytes in the layout but are never programmed.
    enum Usage : s32 {
        USAGE_NONE = -1,
        USAGE_BONE_INDICES = -2,
        USAGE_BONE_WEIGHTS = -3,
        USAGE_POSITION = 9,
        USAGE_NORMAL = 10,
        USAGE_COLOR = 11,     // + usageIndex: colour 1
        USAGE_TEXCOORD = 13,  // + usageIndex: coordinates 1 to 7
        USAGE_NBT = 25,       // normal, binormal and tangent together
    };
    enum Type : s32 {
        TYPE_FLOAT32 = 0,
        TYPE_UINT8 = 1,
        TYPE_INT8 = 2,
        TYPE_UINT16 = 3,
        TYPE_INT16 = 4,
        TYPE_UINT32 = 5,
        TYPE_INT32 = 6,
    };

    AttributeDescription() = default;
    AttributeDescription(Usage usage, Type type, unsigned count, unsigned usageIndex, unsigned fractionBits);
    AttributeDescription(const AttributeDescription&) = default;
    AttributeDescription& operator=(const AttributeDescription&) = default;

    // Bytes of one component; 0 for an unknown type.
    unsigned GetTypeSize() const;
    // Bytes of the attribute in one vertex.
    unsigned GetSize() const { return GetTypeSize() * count; }

    s32 usage = USAGE_NONE;
    s32 type = TYPE_FLOAT32;
    u32 count = 0;
    u32 usageIndex = 0;
    u32 fractionBits = 0;
};
