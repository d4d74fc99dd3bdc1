/*
 * Inflates on demand: ReadData points zlib's output at the caller's buffer and its input at bytes
 * borrowed from the double buffer. The input's read position, zlib's state and the delivered count
 * advance together, which is why Restart resets them all. Once the stream has ended, reads produce
 * nothing until Restart.
 */
#include "base/files/ZLibBufferedInputStream.h"

#include <zlib.h>

ZLibBufferedInputStream::ZLibBufferedInputStream(const File& file, u32 offset, u32 compressedSize,
                                                 u32 unpackedSize)
    : input(file, offset, compressedSize, kBufferSize),
      unpackedLength(unpackedSize),
      delivered(0),
      ended(false) {
    zlib.OpenRead(nullptr, 0);
}

ZLibBufferedInputStream::~ZLibBufferedInputStream() { Close(); }

bool ZLibBufferedInputStream::ReadData(void* buffer, u32 size) {
    if (size == 0) return true;
    if (zlib.GetMode() != ZLibStreamBase::MODE_INFLATING) return false;
    z_stream* z = zlib.GetStream();
    z->next_out = static_cast<Bytef*>(buffer);
    z->avail_out = size;
    const uLong startOut = z->total_out;
    while (z->total_out - startOut < size && !ended) {
        if (z->avail_in == 0) {
            u32 count = 0;
            const u8* data = input.GetAvailableData(count);
            // No bytes before the region's end does not mean the data is over: Update is repeated
            // until some arrive.
            while (count == 0 && !input.IsEos()) {
                input.Update();
                data = input.GetAvailableData(count);
            }
            z->next_in = const_cast<Bytef*>(data);
            z->avail_in = count;
        }
        const uInt inBefore = z->avail_in;
        const uLong outBefore = z->total_out;
        int result = inflate(z, Z_SYNC_FLUSH);
        // Only what zlib really took is released. If it uses 60 of 100 bytes, the other 40 are
        // offered again by the next ReadData, which starts with avail_in at 0.
        input.ConsumeAvailableData(inBefore - z->avail_in);
        if (result == Z_STREAM_END) {
            ended = true;
        } else if (result == Z_BUF_ERROR) {
            // No progress possible: zlib needs input and there is none left.
            if (input.IsEos() && z->avail_in == 0) ended = true;
        } else if (result != Z_OK) {
            zlib.SetError(result);
            ended = true;
            return false;
        } else if (z->total_out == outBefore && inBefore == z->avail_in && input.IsEos()) {
            // Neither side moved and no input will follow; without this the loop would never
            // finish.
            ended = true;
        }
    }
    // The half's bytes may move on Update: never keep a pointer into them.
    z->next_in = nullptr;
    z->avail_in = 0;
    const u32 produced = u32(z->total_out - startOut);
    delivered += produced;
    // A short read still counts: with 30 bytes left, a request for 100 returns false, but the 30
    // are in the buffer and in delivered.
    return produced == size;
}

void ZLibBufferedInputStream::Restart() {
    input.Reset();
    zlib.Close();
    zlib.OpenRead(nullptr, 0);
    delivered = 0;
    ended = false;
}

bool ZLibBufferedInputStream::Close() { return zlib.Close(); }

u32 ZLibBufferedInputStream::Length() { return unpackedLength; }

u32 ZLibBufferedInputStream::Tell() { return delivered; }

bool ZLibBufferedInputStream::IsEos() { return delivered >= unpackedLength || ended; }
