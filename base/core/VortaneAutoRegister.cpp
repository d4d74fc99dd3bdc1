/*
 * Defines the marker section's two bound bytes, 0 and 0xFF.
 */
#include "base/core/VortaneAutoRegister.h"

VORTANE_SECTION unsigned char VortaneSectionBegin = 0;
VORTANE_SECTION unsigned char VortaneSectionEnd = 0xFF;
