/*
 * Serves reads from a block of memory through the file_reader callbacks. CreateMemoryFileReader
 * stores the caller's pointer and size without copying, so the memory must outlive the reader. The
 * read and size callbacks cast the file_reader back to memory_file_reader, and closing frees that
 * one allocation but not the memory.
 */
#include <algorithm>
#include <cstring>

#include "animation_format/MarrowFile.h"
#include "platform/marrow/MarrowAllocator.h"
#include "platform/marrow/MarrowLog.h"

namespace marrow {
namespace {

// Frees the address of Base, which must therefore be the start of the allocation: Base has to stay
// the first member.
void CloseMemoryReader(file_reader* Reader) { MarrowDeallocate(Reader); }

s32 ReadMemoryReader(file_reader* Reader, s32 FilePosition, s32 Count, void* Buffer) {
    auto* reader = reinterpret_cast<memory_file_reader*>(Reader);
    if (!reader) {
        MarrowLogError(FileReadingLogMessage, "%s is not allowed to be NULL", "ReaderInit");
        return 0;
    }
    if (FilePosition < 0 || FilePosition > reader->MemorySize) {
        MarrowLogError(FileReadingLogMessage, "%s %d is out of range [%d, %d]", "FilePosition", FilePosition, 0,
                       reader->MemorySize);
        return 0;
    }
    // A negative count reads nothing and a long one stops at the end: 50 bytes at position 80 of
    // 100 copy 20.
    s32 copied = std::min(std::max(Count, 0), reader->MemorySize - FilePosition);
    if (copied > 0) {
        std::memcpy(Buffer, static_cast<const u8*>(reader->Memory) + FilePosition, static_cast<std::size_t>(copied));
    }
    return copied;
}

bool MemoryReaderSize(file_reader* Reader, s32* ResultSize) {
    if (!Reader) {
        MarrowLogError(FileReadingLogMessage, "%s is not allowed to be NULL", "ReaderInit");
        return false;
    }
    if (!ResultSize) {
        MarrowLogError(FileReadingLogMessage, "%s is not allowed to be NULL", "SizeVar");
        return false;
    }
    *ResultSize = reinterpret_cast<memory_file_reader*>(Reader)->MemorySize;
    return true;
}

}  // namespace

file_reader* CreateMemoryFileReader(s32 MemorySize, const void* Memory) {
    if (MemorySize < 0) {
        MarrowLogError(FileReadingLogMessage, "%s was not true", "MemorySize >= 0");
        return nullptr;
    }
    // A null block is accepted with size 0 and then reads as an empty file.
    if (!Memory && MemorySize != 0) {
        MarrowLogError(FileReadingLogMessage, "%s was not true", "Memory != 0 || MemorySize == 0");
        return nullptr;
    }
    auto* reader = static_cast<memory_file_reader*>(MarrowAllocateAligned(alignof(memory_file_reader),
                                                                          sizeof(memory_file_reader)));
    if (!reader) {
        return nullptr;
    }
    InitializeFileReader(CloseMemoryReader, ReadMemoryReader, MemoryReaderSize, &reader->Base);
    reader->MemorySize = MemorySize;
    reader->Memory = Memory;
    return &reader->Base;
}

}  // namespace marrow
