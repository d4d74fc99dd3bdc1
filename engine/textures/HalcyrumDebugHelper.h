#pragma once
// Debug texts for engine values. A format's name is not kept in this build:
// every format reads as the empty text.
#include "engine/textures/TextureImpl.h"

class HalcyrumDebugHelper {
public:
    static const char* TextureFormatAsString(TextureFormat format);
};
