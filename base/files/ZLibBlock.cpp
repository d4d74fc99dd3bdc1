#include "base/files/ZLibBlock.h"

#include <zlib.h>

#include <climits>

#include "base/memory/SysAlloc.h"

namespace ZLibBlock {

namespace {
// zlib counts a stream's buffers in uInt: longer blocks go in slices.
constexpr unsigned long kSlice = UINT_MAX;

uInt NextSlice(unsigned long& left) {
    uInt n = left > kSlice ? uInt(kSlice) : uInt(left);
    left -= n;
    return n;
}

// A stream whose memory comes from __sys_alloc, buffers given, sizes fed in
// slices by the caller's loop.
z_stream RoutedStream(unsigned char* destination, const unsigned char* source) {
    z_stream stream{};
    stream.zalloc = &Alloc;
    stream.zfree = &Free;
    stream.next_out = destination;
    stream.next_in = const_cast<unsigned char*>(source);
    return stream;
}
}  // namespace

void* Alloc(void*, unsigned items, unsigned size) {
    if (size != 0 && items > ULONG_MAX / size) return nullptr;
    return __sys_alloc(static_cast<unsigned long>(items) * size);
}

void Free(void*, void* address) { __sys_free(address); }

int Compress(unsigned char* destination, unsigned long& destinationSize, const unsigned char* source,
             unsigned long sourceSize) {
    z_stream stream = RoutedStream(destination, source);
    int result = deflateInit(&stream, Z_DEFAULT_COMPRESSION);
    if (result != Z_OK) return result;
    unsigned long room = destinationSize;
    unsigned long input = sourceSize;
    do {
        if (stream.avail_out == 0) stream.avail_out = NextSlice(room);
        if (stream.avail_in == 0) stream.avail_in = NextSlice(input);
        result = deflate(&stream, input != 0 ? Z_NO_FLUSH : Z_FINISH);
    } while (result == Z_OK);
    destinationSize = stream.total_out;
    deflateEnd(&stream);
    return result == Z_STREAM_END ? Z_OK : result;
}

int Uncompress(unsigned char* destination, unsigned long& destinationSize, const unsigned char* source,
               unsigned long& sourceSize) {
    // Without room the stream gets one byte of its own, so that data which
    // would produce output (Z_BUF_ERROR) is told from an empty block (Z_OK).
    unsigned char spare[1];
    unsigned long room = destinationSize;
    if (room == 0) {
        destination = spare;
        room = 1;
    }
    z_stream stream = RoutedStream(destination, source);
    int result = inflateInit(&stream);
    if (result != Z_OK) return result;
    unsigned long input = sourceSize;
    do {
        if (stream.avail_out == 0) stream.avail_out = NextSlice(room);
        if (stream.avail_in == 0) stream.avail_in = NextSlice(input);
        result = inflate(&stream, Z_NO_FLUSH);
    } while (result == Z_OK);
    sourceSize -= input + stream.avail_in;
    const bool noRoom = destination == spare;
    if (!noRoom) destinationSize = stream.total_out;
    const bool produced = stream.total_out != 0;
    // Room was left when the stream stopped: its input ended too soon.
    const bool roomLeft = room + stream.avail_out != 0;
    inflateEnd(&stream);
    if (noRoom && produced) return Z_BUF_ERROR;
    if (result == Z_STREAM_END) return Z_OK;
    if (result == Z_NEED_DICT) return Z_DATA_ERROR;
    if (result == Z_BUF_ERROR && roomLeft) return Z_DATA_ERROR;
    return result;
}

}  // namespace ZLibBlock
