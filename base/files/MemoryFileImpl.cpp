/*
 * Serves file calls from a memory buffer. Reads and writes share one position, finish before they
 * return, and leave their byte count in asyncBytesProcessed.
 */
#include "base/files/MemoryFileImpl.h"

#include <algorithm>
#include <cstring>

void MemoryFileImpl::Open(unsigned char* newData, u32 newSize, bool owns) {
    data = newData;
    // A null buffer gets size 0, so later transfers copy nothing.
    size = newData != nullptr ? newSize : 0;
    ownsData = owns;
}

bool MemoryFileImpl::Close() {
    // The fields are reset below, so a second Close frees nothing.
    if (ownsData) delete[] data;
    data = nullptr;
    size = 0;
    position = 0;
    ownsData = false;
    return true;
}

bool MemoryFileImpl::IsValid() { return data != nullptr; }

int MemoryFileImpl::ReadAsync(void* buffer, u32 n) {
    // The subtraction cannot wrap while position stays within size. With size 10 and position 8, a
    // request for 4 copies 2.
    u32 count = std::min(n, size - position);
    if (count > 0) std::memcpy(buffer, data + position, count);
    asyncBytesProcessed = count;
    position += count;
    return 1;
}

int MemoryFileImpl::WriteAsync(const void* source, u32 n) {
    u32 count = std::min(n, size - position);
    if (count > 0) std::memcpy(data + position, source, count);
    asyncBytesProcessed = count;
    position += count;
    return 1;
}

int MemoryFileImpl::GetAsyncStatus() { return 1; }

bool MemoryFileImpl::Eof() { return position >= size; }

u32 MemoryFileImpl::Tell() { return position; }

void MemoryFileImpl::Seek(u32 offset, File::FileSeekMode mode) {
    u64 target = position;
    switch (mode) {
        case File::FILE_SEEK_START: target = offset; break;
        // Summed in 64 bits, so a huge offset is clamped to the end below and does not wrap to the
        // front.
        case File::FILE_SEEK_CURRENT: target = u64(position) + offset; break;
        // With size 100, offset 30 gives 70, and 100 or more gives 0.
        case File::FILE_SEEK_END: target = offset >= size ? 0 : size - offset; break;
        default: return;
    }
    position = u32(std::min<u64>(target, size));
}

u32 MemoryFileImpl::Length() { return size; }
