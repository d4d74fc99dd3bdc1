/*
 * Reverses bytes in place through a byte pointer, so unaligned addresses work; 0x11223344 becomes
 * 0x44332211.
 */
#include "base/core/EndianConversion.h"

#include <bit>
#include <utility>

// On a big-endian host the empty Little forms would leave values in the wrong order, so the build
// stops instead.
static_assert(std::endian::native == std::endian::little, "the Little/Big forms assume a little-endian host");

void EndianConversion::Convert16(void* p) {
    auto* b = static_cast<unsigned char*>(p);
    std::swap(b[0], b[1]);
}

void EndianConversion::Convert32(void* p) {
    auto* b = static_cast<unsigned char*>(p);
    std::swap(b[0], b[3]);
    std::swap(b[1], b[2]);
}
