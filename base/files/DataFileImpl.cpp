/*
 * Serves reads of one archive member through the asynchronous file interface, though the work is
 * finished before ReadAsync returns. A compressed member goes through the inflate stream, which
 * keeps its own position; a stored one uses position, counted from the member's start. After Close
 * both pointers are null and reads give zero bytes.
 */
#include "base/files/DataFileImpl.h"

#include <algorithm>

#include "base/files/ZLibBufferedInputStream.h"

DataFileImpl::DataFileImpl(File* source, bool owns, u32 memberBase, u32 stored, u32 unpacked, bool compressed)
    : file(source),
      ownsFile(owns),
      base(memberBase),
      storedSize(stored),
      unpackedSize(unpacked),
      position(0),
      stream(nullptr) {
    if (compressed) stream = new ZLibBufferedInputStream(*file, base, storedSize, unpackedSize);
}

DataFileImpl::~DataFileImpl() { Close(); }

bool DataFileImpl::Close() {
    // The stream was built on *file, so it goes first. Nulling both pointers lets the destructor
    // call Close again.
    delete stream;
    stream = nullptr;
    if (ownsFile && file != nullptr) {
        file->Close();
        delete file;
    }
    file = nullptr;
    return true;
}

bool DataFileImpl::IsValid() { return true; }

int DataFileImpl::ReadAsync(void* buffer, u32 size) {
    if (stream != nullptr) {
        u32 tell = stream->Tell();
        // Cut to what is left: at 90 of 100 unpacked bytes, a request for 20 reads 10. A failed
        // inflate counts as 0 bytes.
        u32 n = tell < Length() ? std::min(size, Length() - tell) : 0;
        asyncBytesProcessed = (n == 0 || stream->ReadData(buffer, n)) ? n : 0;
        return 1;
    }
    if (file == nullptr) {
        asyncBytesProcessed = 0;
        return 1;
    }
    // Never past the member: the bytes behind it belong to others.
    u32 n = position < unpackedSize ? std::min(size, unpackedSize - position) : 0;
    u32 got = 0;
    if (n > 0) {
        // Seeks before each read, as Seek only moves position and leaves the file alone.
        file->Seek(base + position, File::FILE_SEEK_START);
        got = std::min(file->Read(buffer, n), n);
    }
    position += got;
    asyncBytesProcessed = got;
    return 1;
}

int DataFileImpl::WriteAsync(const void*, u32) {
    asyncBytesProcessed = 0;
    return 1;
}

int DataFileImpl::GetAsyncStatus() { return 1; }

bool DataFileImpl::Eof() { return stream != nullptr ? stream->IsEos() : position >= unpackedSize; }

u32 DataFileImpl::Tell() { return stream != nullptr ? stream->Tell() : position; }

// Needs a stream. From 500 to 200 it restarts and inflates 200 bytes again, so backward seeks cost
// more the further in they land.
void DataFileImpl::SkipTo(u32 target) {
    target = std::min(target, unpackedSize);
    u32 tell = stream->Tell();
    if (target < tell) {
        stream->Restart();
        tell = 0;
    }
    if (target > tell) stream->Skip(target - tell);
}

void DataFileImpl::Seek(u32 offset, File::FileSeekMode mode) {
    if (stream != nullptr) {
        switch (mode) {
            case File::FILE_SEEK_START: SkipTo(offset); break;
            // Added in 64 bits so the sum can't wrap before it is capped at the member's end.
            case File::FILE_SEEK_CURRENT: SkipTo(u32(std::min<u64>(u64(stream->Tell()) + offset, unpackedSize))); break;
            case File::FILE_SEEK_END: SkipTo(unpackedSize); break;
            default: break;
        }
        return;
    }
    // Not capped here: beyond the end, Eof is true and reads give 0 bytes.
    switch (mode) {
        case File::FILE_SEEK_START: position = offset; break;
        case File::FILE_SEEK_CURRENT: position += offset; break;
        case File::FILE_SEEK_END: position = unpackedSize + offset; break;
        default: break;
    }
}

u32 DataFileImpl::Length() { return unpackedSize; }
