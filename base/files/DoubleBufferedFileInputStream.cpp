/*
 * Streams a file region through two buffer halves that take turns. Update collects the read in
 * flight into one half, starts the next read into the emptied one and switches to the collected
 * one; ReadData and Skip call it whenever the current half runs dry. The file handle shares its
 * position with other handles, so each read seeks first. The end is reached when the whole region
 * is fetched and both halves are empty.
 */
#include "base/files/DoubleBufferedFileInputStream.h"
#include "base/files/FileAlignment.h"

#include "base/files/FileBuffer.h"

#include <algorithm>
#include <cstring>

DoubleBufferedFileInputStream::DoubleBufferedFileInputStream(const File& source, u32 regionOffset,
                                                             u32 regionLength, u32 size)
    : file(source),
      offset(regionOffset),
      length(regionLength),
      buffer(nullptr),
      bufferSize(std::max<u32>(64, (size + 63u) & ~63u)),
      eos(false),
      fetched(0),
      inFlight(0),
      current(0),
      next{nullptr, nullptr},
      unread{0, 0} {
    buffer = AllocFileBuffer(bufferSize);
    // Without a buffer nothing can be read: the stream is empty.
    if (buffer == nullptr) length = 0;
    // Must follow the allocation check, because the end flag is taken from the final length.
    Reset();
}

DoubleBufferedFileInputStream::~DoubleBufferedFileInputStream() {
    FinishRead();
    FreeFileBuffer(buffer);
}

u8* DoubleBufferedFileInputStream::HalfStart(int half) const { return buffer + (half == 0 ? 0 : bufferSize / 2); }

void DoubleBufferedFileInputStream::FinishRead() {
    if (inFlight == 0) return;
    file.WaitForAsyncOperation(-1.0f);
    // The bytes of this read are dropped: they are not added to fetched or to a half, so only
    // Reset and the destructor can use this.
    inFlight = 0;
}

void DoubleBufferedFileInputStream::Reset() {
    FinishRead();
    file.Seek(offset, File::FILE_SEEK_START);
    next[0] = next[1] = buffer;
    unread[0] = unread[1] = 0;
    current = 0;
    fetched = 0;
    eos = length == 0;
}

void DoubleBufferedFileInputStream::Update() {
    if (unread[current] > 0) return;
    const int other = 1 - current;
    // A read in flight is always filling the half that is not current, since the switch below
    // follows its start.
    if (inFlight > 0) {
        file.WaitForAsyncOperation(-1.0f);
        // Only what really arrived counts; a short read means the file ends
        // before the region does.
        u32 got = std::min(file.GetAsyncProcessedBytes(), inFlight);
        // The read was rounded up to 32 bytes, so it may deliver more than the region holds; the
        // count is capped at the bytes asked for.
        unread[other] = got;
        next[other] = HalfStart(other);
        fetched += got;
        if (got < inFlight) length = fetched;
        inFlight = 0;
    }
    next[current] = HalfStart(current);
    const u32 half = bufferSize / 2;
    // With 32-byte halves and a 40-byte region, the first call starts 32 bytes and the second
    // collects them and starts the last 8. A third call, once those 32 are consumed, collects the
    // 8 and starts nothing.
    u32 size = std::min(half, length - fetched);
    if (size > 0) {
        // Other users of the file may have moved it since the last read.
        file.Seek(offset + fetched, File::FILE_SEEK_START);
        if (file.ReadAsync(next[current], AlignUp32(size)) < 0) {
            // A read that cannot start ends the region at what has already arrived.
            length = fetched;
        } else {
            inFlight = size;
        }
        unread[current] = 0;
    }
    current = other;
    if (fetched >= length && inFlight == 0 && unread[0] == 0 && unread[1] == 0) eos = true;
}

const u8* DoubleBufferedFileInputStream::GetAvailableData(u32& count) {
    // After a Reset the count stays 0 until two Updates have run: one to start the first read, one
    // to collect it.
    count = unread[current];
    return next[current];
}

void DoubleBufferedFileInputStream::ConsumeAvailableData(u32 count) {
    count = std::min(count, unread[current]);
    unread[current] -= count;
    next[current] += count;
    if (fetched >= length && inFlight == 0 && unread[0] == 0 && unread[1] == 0) eos = true;
}

bool DoubleBufferedFileInputStream::ReadData(void* out, u32 size) {
    u8* dst = static_cast<u8*>(out);
    while (size > 0 && !eos) {
        while (unread[current] == 0 && !eos) Update();
        u32 n = std::min(size, unread[current]);
        if (n == 0) break;
        std::memcpy(dst, next[current], n);
        dst += n;
        size -= n;
        ConsumeAvailableData(n);
    }
    // When the region ends early, the bytes already copied stay in the output and the result is
    // false.
    return size == 0;
}

bool DoubleBufferedFileInputStream::Skip(u32 size) {
    while (size > 0 && !eos) {
        while (unread[current] == 0 && !eos) Update();
        u32 n = std::min(size, unread[current]);
        if (n == 0) break;
        size -= n;
        ConsumeAvailableData(n);
    }
    return size == 0;
}

bool DoubleBufferedFileInputStream::IsEos() { return eos; }

u32 DoubleBufferedFileInputStream::Length() { return length; }

u32 DoubleBufferedFileInputStream::Tell() { return fetched; }
