#pragma once
// The reader callbacks through which the animation format reads its files.
// A concrete reader is a record that begins with a file_reader and continues
// with its own fields.
#include "platform/os/OSTypes.h"

namespace marrow {

struct file_reader;

// Closes the source and frees the reader record itself.
using close_file_reader_callback = void(file_reader* Reader);
// Copies up to Count bytes from byte FilePosition of the source into Buffer;
// returns the number copied (fewer at the end of the source, 0 on failure).
using read_at_most_callback = s32(file_reader* Reader, s32 FilePosition, s32 Count, void* Buffer);
// The source's size in bytes.
using get_reader_size_callback = bool(file_reader* Reader, s32* ResultSize);

struct file_reader {
    close_file_reader_callback* CloseFileReaderCallback;
    read_at_most_callback* ReadAtMostCallback;
    get_reader_size_callback* GetReaderSizeCallback;
};

using open_file_reader_callback = file_reader*(const char* FileName);

// A reader over a host file; null when it cannot be opened or is 2 GB or larger.
file_reader* CreatePlatformFileReader(const char* FileName);

// The host's folder for temporary files, without a trailing '/'.
const char* GetTemporaryDirectory();

}  // namespace marrow

using marrow_file_reader = marrow::file_reader;
