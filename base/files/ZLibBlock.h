#pragma once
// Whole-block zlib (RFC 1950) compression and decompression with the results
// of zlib's compress and uncompress2, over streams of our own whose memory
// comes from the C library's hooks (__sys_alloc, __sys_free) instead of the
// host's malloc. Results are zlib's status codes (Z_OK on success).
namespace ZLibBlock {

// destinationSize: room on entry, bytes written on return. Default level.
int Compress(unsigned char* destination, unsigned long& destinationSize, const unsigned char* source,
             unsigned long sourceSize);
// destinationSize as Compress; sourceSize: bytes available on entry, bytes
// consumed on return.
int Uncompress(unsigned char* destination, unsigned long& destinationSize, const unsigned char* source,
               unsigned long& sourceSize);

// The most bytes that `packed` bytes of a zlib stream can inflate to: deflate
// expands at most about 1032:1 (plus a little for the stream's header). A size
// claimed beyond it is corrupt and must not size an allocation.
constexpr unsigned long long MaxInflatedSize(unsigned long long packed) { return packed * 1032u + 64u; }

// The allocation functions of every zlib stream made this way.
void* Alloc(void* opaque, unsigned items, unsigned size);
void Free(void* opaque, void* address);

}  // namespace ZLibBlock
