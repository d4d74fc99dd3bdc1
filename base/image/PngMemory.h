#pragma once
// libpng's memory functions for every structure the image code creates
// (png_create_*_struct_2): its memory comes from the C library's hooks
// (__sys_alloc, __sys_free) instead of the host's malloc.
#include <png.h>

namespace PngMemory {
png_voidp Allocate(png_structp png, png_alloc_size_t size);
void Release(png_structp png, png_voidp p);
}  // namespace PngMemory
