/*
 * Collects bytes in a fixed buffer, sends them to the file when the next write does not fit, and
 * remembers a short write in failed, which stays set from then on.
 */
#include "base/serialization/BufferedFileOutputStream.h"

BufferedFileOutputStream::BufferedFileOutputStream(File* target) : file(target) {}

BufferedFileOutputStream::~BufferedFileOutputStream() { Flush(); }

bool BufferedFileOutputStream::WriteData(const void* data, u32 size) {
    if (size <= kCapacity - held) {
        if (size > 0) std::memcpy(buffer + held, data, size);
        held += size;
        return true;
    }
    // Too large to hold beside what is held: both go straight to the file.
    Flush();
    if (size < kCapacity) {
        std::memcpy(buffer, data, size);
        held = size;
        return true;
    }
    if (file->Write(data, size) != size) failed = true;
    return !failed;
}

// The length counts the NUL: "abc" is stored as 4 and four bytes, null as 1 and a lone NUL.
void BufferedFileOutputStream::WriteString(const char* text) {
    if (text == nullptr) text = "";
    const u32 n = u32(std::strlen(text)) + 1;
    Put32(n);
    WriteData(text, n);
}

u32 BufferedFileOutputStream::Tell() { return file->Tell() + held; }

bool BufferedFileOutputStream::Flush() {
    if (held > 0) {
        if (file->Write(buffer, held) != held) failed = true;
        held = 0;
    }
    return !failed;
}
