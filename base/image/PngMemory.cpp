#include "base/image/PngMemory.h"

#include "base/memory/SysAlloc.h"

namespace PngMemory {

// Null makes libpng raise its own out-of-memory error.
png_voidp Allocate(png_structp, png_alloc_size_t size) { return __sys_alloc(size); }

void Release(png_structp, png_voidp p) { __sys_free(p); }

}  // namespace PngMemory
