#pragma once
// The animation runtime's set-up: version check, memory from the second
// memory bank, a silent log, and file reading over the engine's files.
#include <cstddef>

#include "animation_format/MarrowFile.h"
#include "animation_format/runtime/MarrowRuntime.h"

class Marrow {
public:
    // Once at start-up; a runtime of another version ends the program.
    static void Init();
    static void Exit();

    // Null for a request the heaps cannot hold: the runtime's requests are
    // sized by file data, and the allocation loop's out-of-memory handler
    // would end the program instead of refusing the file.
    static void* CustomAllocator(const char* file, s32 line, std::size_t alignment, std::size_t size);
    static void CustomDeallocator(const char* file, s32 line, void* memory);
    static void Log(marrow::log_message_type type, marrow::log_message_origin origin, const char* file, s32 line,
                    const char* message, void* userData);

    // Whether the calling thread's current heap or its fallback has one free
    // block for the request (without the heaps: at most the runtime's cap).
    static bool HeapsCanServe(std::size_t size, std::size_t alignment);

    // The runtime's file reader over a StdFile.
    static marrow_file_reader* ReaderOpen(const char* path);
    static s32 ReadAtMost(marrow_file_reader* reader, s32 position, s32 count, void* buffer);
    // Reports no size: the format reader copes (it probes the file instead).
    static bool GetReaderSize(marrow_file_reader* reader, s32* size);
    static void ReaderClose(marrow_file_reader* reader);
};
