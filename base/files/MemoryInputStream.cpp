/*
 * Reads a memory buffer through a position that reads and skips move forward, never beyond size.
 */
#include "base/files/MemoryInputStream.h"

#include <algorithm>
#include <cstring>

// A null buffer or a size of zero or less makes an empty stream.
MemoryInputStream::MemoryInputStream(void* newData, int newSize, bool owns)
    : data(static_cast<u8*>(newData)),
      size(newData != nullptr && newSize > 0 ? u32(newSize) : 0),
      ownsData(owns),
      position(0) {}

MemoryInputStream::~MemoryInputStream() {
    if (ownsData) delete[] data;
}

bool MemoryInputStream::IsEos() { return position >= size; }

bool MemoryInputStream::ReadData(void* buffer, u32 n) {
    // With 5 bytes left, a request for 8 copies 5, moves to the end and returns false.
    u32 count = std::min(n, size - position);
    if (count > 0) std::memcpy(buffer, data + position, count);
    position += count;
    return count == n;
}

bool MemoryInputStream::Skip(u32 n) {
    u32 count = std::min(n, size - position);
    position += count;
    return count == n;
}

// The clamp keeps size - position from wrapping in later reads.
void MemoryInputStream::SetCurrentPosition(u32 newPosition) { position = std::min(newPosition, size); }

u32 MemoryInputStream::Length() { return size; }

u32 MemoryInputStream::Tell() { return position; }
