#pragma once
// Kompa0: LZ77 whose literals, lengths and offsets are coded with adaptive
// arithmetic coding over a stream of 32-bit words (bits taken from bit 0 up).
// A section stores three chunk headers (32-bit, 16-bit and byte regions)
// followed by one stream; a single chunk stores one header and its stream.
//
// The decoders distrust their input: a header outside the format, a distance
// reaching before the block, a match past the chunk's end or a stream that
// runs out give false and a log line, and nothing is written outside
// DecompressedBytes. Up to one word past the stored bytes reads as zero (the
// format's spare word); the stored bytes are never modified.
#include <vector>

#include "platform/os/OSTypes.h"

namespace marrow {

bool Kompa0Decompress(bool FileIsByteReversed, s32 CompressedBytesSize, const void* CompressedBytes, s32 Stop16Bit,
                      s32 Stop8Bit, s32 DecompressedBytesSize, void* DecompressedBytes);
bool Kompa0Decompress(bool FileIsByteReversed, s32 CompressedBytesSize, const void* CompressedBytes,
                      s32 DecompressedBytesSize, void* DecompressedBytes);

// Our encoder: the models evolve exactly as the decoder's. Words are stored
// byte-reversed (big-endian on this platform) when FileIsByteReversed is set.
bool Kompa0Compress(bool FileIsByteReversed, const u8* Bytes, s32 Size, s32 Stop16Bit, s32 Stop8Bit,
                    std::vector<u8>* Result);
bool Kompa0CompressChunk(bool FileIsByteReversed, const u8* Bytes, s32 Size, std::vector<u8>* Result);

// Bytes of working memory one section decode takes.
std::size_t Kompa0WorkingMemorySize();
// The bucket shift of a model of Slots slots; 15 (no buckets) below 6 slots.
// Bucket 15 starts at slot 15 << shift and takes every slot from there on.
u32 Kompa0BucketShift(u32 Slots);

}  // namespace marrow
