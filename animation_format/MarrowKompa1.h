#pragma once
// Kompa1: the LZ77 scheme of Kompa0 with four literal models (chosen by the
// output position modulo 4), offsets in three parts, and a byte-oriented
// range coder whose models rebuild their cumulative table at growing
// intervals. A section stores three chunk headers and one byte stream; a
// single chunk stores one header and its stream.
//
// The decoders distrust their input: headers outside the format, distances
// reaching before the block, matches past the chunk's end and streams that
// run out give false and a log line; nothing is written outside
// DecompressedBytes and the stored bytes are never modified. Up to the
// format's 4 spare bytes past the stored bytes read as zero.
#include <cstddef>
#include <vector>

#include "platform/os/OSTypes.h"

namespace marrow {

bool Kompa1Decompress(bool FileIsByteReversed, s32 CompressedBytesSize, const void* CompressedBytes, s32 Stop16Bit,
                      s32 Stop8Bit, s32 DecompressedBytesSize, void* DecompressedBytes);
bool Kompa1Decompress(bool FileIsByteReversed, s32 CompressedBytesSize, const void* CompressedBytes,
                      s32 DecompressedBytesSize, void* DecompressedBytes);

// Our encoder: the models evolve exactly as the decoder's. Header words are
// stored byte-reversed when FileIsByteReversed is set; the stream is bytes.
bool Kompa1Compress(bool FileIsByteReversed, const u8* Bytes, s32 Size, s32 Stop16Bit, s32 Stop8Bit,
                    std::vector<u8>* Result);
bool Kompa1CompressChunk(bool FileIsByteReversed, const u8* Bytes, s32 Size, std::vector<u8>* Result);

// The offset alphabets a chunk's OffsetLimit implies.
struct kompa1_offset_alphabets {
    u32 Low;        // low parts (offset bits 0-1)
    u32 Middle;     // middle parts (bits 2-9), per middle model
    u32 HighParts;  // high parts (bits 10 up): the number of middle models
};
kompa1_offset_alphabets GetKompa1MaxOffsets(u32 OffsetLimit);

// Bytes of working memory one section decode takes.
std::size_t Kompa1WorkingMemorySize();
// When a model opened with R rescales and how far apart its rebuilds may grow.
struct kompa1_model_schedule {
    u32 RescaleAt;
    u32 MaxInterval;
};
kompa1_model_schedule GetKompa1ModelSchedule(s32 R);

}  // namespace marrow
