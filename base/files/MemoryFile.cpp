/*
 * Wraps a buffer in a MemoryFileImpl and attaches it as the file's implementation.
 */
#include "base/files/MemoryFile.h"

#include "base/files/MemoryFileImpl.h"

MemoryFile::MemoryFile(unsigned char* data, u32 size, bool ownsData) {
    auto* memory = new MemoryFileImpl();
    memory->Open(data, size, ownsData);
    Attach(memory);
}
