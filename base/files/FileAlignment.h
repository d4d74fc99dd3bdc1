#pragma once

#include "platform/os/OSTypes.h"

// Disc transfers and their buffers move in whole 32-byte blocks.
inline u32 AlignUp32(u32 v) { return (v + 31u) & ~31u; }
