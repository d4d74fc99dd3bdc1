/*
 * Records an attribute's fields unchecked and turns its component type into a byte width for
 * GetSize.
 */
#include "engine/device/AttributeDescription.h"

AttributeDescription::AttributeDescription(Usage usage_, Type type_, unsigned count_, unsigned usageIndex_,
                                           unsigned fractionBits_)
    : usage(usage_), type(type_), count(count_), usageIndex(usageIndex_), fractionBits(fractionBits_) {}

unsigned AttributeDescription::GetTypeSize() const {
    switch (type) {
    case TYPE_FLOAT32: case TYPE_UINT32: case TYPE_INT32: return 4;
    case TYPE_UINT8: case TYPE_INT8: return 1;
    case TYPE_UINT16: case TYPE_INT16: return 2;
    // GetSize multiplies by this, so an unknown type takes no bytes.
    default: return 0;
    }
}
