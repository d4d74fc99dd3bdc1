#include "engine/animation/Marrow.h"

#include <new>

#include "animation_format/MarrowExports.h"
#include "base/core/FatalError.h"
#include "base/files/StdFile.h"
#include "base/memory/Heap.h"
#include "base/memory/HeapManager.h"
#include "base/memory/MemoryHint.h"
#include "platform/marrow/MarrowAllocator.h"

namespace {

// The reader record: the runtime's three callbacks, then our file.
struct std_file_reader {
    marrow_file_reader base;
    StdFile* file;
};

constexpr u32 MinimumAlignment = 32;
// What a heap block costs beyond its bytes: header, end sentinel and slack.
constexpr u64 BlockOverhead = 64;

// Whether the heap of this type has one free block that can hold the request,
// routed as the allocation is: "TEMP" also tries "DEFAULT"; a type served by
// callbacks is taken at its word; a type that was never made has no room.
bool HasRoomFor(unsigned type, u64 need) {
    if (Heap* heap = HeapManager::GetHeap(type)) {
        unsigned total = 0, used = 0, largestFree = 0;
        heap->GetStatistics(total, used, largestFree);
        if (need <= largestFree) {
            return true;
        }
    } else {
        HeapManager::HeapFunctions functions;
        if (HeapManager::GetCallbacks(type, functions) && functions.allocate) {
            return true;
        }
    }
    return type == 2 && HasRoomFor(0, need);
}

}  // namespace

void Marrow::Init() {
    MarrowGetVersionString();
    if (!MarrowVersionsMatch_(2, 8, 36, 0)) {
        FatalError("Detected Marrow DLL/.h/.lib mismatch!");
    }
    const marrow::log_callback log{&Marrow::Log, nullptr};
    MarrowSetLogCallback(&log);
    MarrowSetDefaultFileReaderOpenCallback(&Marrow::ReaderOpen);
    MarrowSetAllocator(&Marrow::CustomAllocator, &Marrow::CustomDeallocator);
}

void Marrow::Exit() {}

bool Marrow::HeapsCanServe(std::size_t size, std::size_t alignment) {
    if (!HeapManager::IsRunning()) {
        return size <= marrow::MaximumDefaultAllocationSize;  // the C library serves, as the runtime's own allocator
    }
    const u64 need = u64(size) + u64(alignment) + BlockOverhead;
    const unsigned heap = MemoryHint::GetCurrentHeap();
    const unsigned fallback = MemoryHint::GetFallbackHeap();
    return HasRoomFor(heap, need) || (fallback != heap && HasRoomFor(fallback, need));
}

void* Marrow::CustomAllocator(const char*, s32, std::size_t alignment, std::size_t size) {
    MemoryHint hint(1, 0);  // "MEM2", then "DEFAULT"
    std::size_t align = MinimumAlignment;
    while (align < alignment) {
        align <<= 1;
    }
    if (!HeapsCanServe(size, align)) {
        return nullptr;
    }
    return ::operator new[](size ? size : 1, std::align_val_t(align), std::nothrow);
}

void Marrow::CustomDeallocator(const char*, s32, void* memory) {
    if (memory) {
        ::operator delete[](memory, std::align_val_t(MinimumAlignment));
    }
}

void Marrow::Log(marrow::log_message_type, marrow::log_message_origin origin, const char*, s32, const char*, void*) {
    MarrowGetLogMessageOriginString(origin);
}

marrow_file_reader* Marrow::ReaderOpen(const char* path) {
    if (!path) {
        return nullptr;
    }
    auto* file = new StdFile();
    if (!file->Open(path, File::FILE_ACCESS_READ | File::FILE_ACCESS_BINARY)) {
        delete file;
        return nullptr;
    }
    auto* reader = new std_file_reader{};
    MarrowInitializeFileReader(&Marrow::ReaderClose, &Marrow::ReadAtMost, &Marrow::GetReaderSize, &reader->base);
    reader->file = file;
    return &reader->base;
}

s32 Marrow::ReadAtMost(marrow_file_reader* reader, s32 position, s32 count, void* buffer) {
    auto* record = reinterpret_cast<std_file_reader*>(reader);
    if (!record || !record->file || position < 0 || count <= 0) {
        return 0;
    }
    if (record->file->Tell() != u32(position)) {
        record->file->Seek(u32(position), File::FILE_SEEK_START);
    }
    return s32(record->file->Read(buffer, u32(count)));
}

bool Marrow::GetReaderSize(marrow_file_reader*, s32*) { return false; }

void Marrow::ReaderClose(marrow_file_reader* reader) {
    auto* record = reinterpret_cast<std_file_reader*>(reader);
    if (!record) {
        return;
    }
    if (record->file) {
        record->file->Close();
        delete record->file;
        record->file = nullptr;
    }
    delete record;
}
