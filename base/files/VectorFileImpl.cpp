/*
 * Each request finishes inside its own call, so the status is constantly 1, and the vector's size
 * serves as both position and length.
 */
#include "base/files/VectorFileImpl.h"

VectorFileImpl::VectorFileImpl(std::vector<unsigned char>* target) : bytes(target) {}

bool VectorFileImpl::Close() { return true; }

bool VectorFileImpl::IsValid() { return true; }

int VectorFileImpl::ReadAsync(void*, u32) {
    // Clears the count of an earlier write, which must not pass for bytes read.
    asyncBytesProcessed = 0;
    return 1;
}

int VectorFileImpl::WriteAsync(const void* data, u32 size) {
    // The data must not lie in the vector itself: growing may move its bytes.
    bytes->insert(bytes->end(), static_cast<const u8*>(data), static_cast<const u8*>(data) + size);
    asyncBytesProcessed = size;
    return 1;
}

int VectorFileImpl::GetAsyncStatus() { return 1; }

bool VectorFileImpl::Eof() { return true; }

u32 VectorFileImpl::Tell() { return u32(bytes->size()); }

void VectorFileImpl::Seek(u32, File::FileSeekMode) {}

u32 VectorFileImpl::Length() { return u32(bytes->size()); }
