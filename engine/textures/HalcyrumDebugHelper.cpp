/*
 * Returns one constant string literal whatever the format, never null.
 */
#include "engine/textures/HalcyrumDebugHelper.h"

const char* HalcyrumDebugHelper::TextureFormatAsString(TextureFormat) { return ""; }
