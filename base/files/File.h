#pragma once
// A value handle on a shared, reference-counted FileImpl. Copies share the
// implementation; the last handle to close it closes the file.
#include "platform/os/OSTypes.h"

class FileImpl;

class File {
public:
    // Access mode bits.
    using FileAccessMode = u32;
    static constexpr FileAccessMode FILE_ACCESS_READ = 1;
    static constexpr FileAccessMode FILE_ACCESS_WRITE = 2;
    static constexpr FileAccessMode FILE_ACCESS_APPEND = 4;
    static constexpr FileAccessMode FILE_ACCESS_BINARY = 8;  // passed by every reader; ignored

    enum FileSeekMode { FILE_SEEK_START = 0, FILE_SEEK_CURRENT = 1, FILE_SEEK_END = 2 };

    using FileAttributes = u32;

    File();
    File(const File& other);
    File& operator=(const File& other);
    ~File();

    // Closes the implementation when this is its last handle; always true.
    bool Close();
    // True while the handle holds an implementation.
    bool IsValid() const;

    int ReadAsync(void* buffer, u32 size);
    int WriteAsync(const void* data, u32 size);
    int GetAsyncStatus() const;
    u32 GetAsyncProcessedBytes() const;
    u32 Tell() const;
    void Seek(u32 offset, FileSeekMode mode);
    u32 Length() const;

    // Start, wait, return the bytes processed; 0 when the operation cannot
    // start. Waits let the drive finish what it can; a read the drive holds
    // (disc trouble, a disc spinning up) is then awaited idle, a millisecond
    // at a time, on every thread but the headless frame's, so that the
    // frames that end the trouble, or a reset, can run.
    u32 Read(void* buffer, u32 size);
    u32 Write(const void* data, u32 size);
    // 1 once the operation is over; -1 after more than `seconds` (negative: no limit).
    int WaitForAsyncOperation(float seconds);
    // Formats (at most 8,191 characters) and writes; the bytes written, or a
    // negative start result.
    int Print(const char* format, ...);

protected:
    // Takes over the one reference of impl (may be null).
    void Attach(FileImpl* impl);
    // One pass of a wait for the pending operation (see Read).
    void WaitStep() const;

    static constexpr u32 kHeldReadPollMs = 1;

    FileImpl* impl;
};
