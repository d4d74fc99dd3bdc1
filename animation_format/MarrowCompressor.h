#pragma once
// Decompression dispatch for stored sections and single chunks.
#include "platform/os/OSTypes.h"

namespace marrow {

// Whole sections: the region stops cut a compressed section into three chunks.
bool DecompressData(s32 Compression, bool FileIsByteReversed, s32 CompressedBytesSize, void* CompressedBytes,
                    s32 Stop16Bit, s32 Stop8Bit, s32 DecompressedBytesSize, void* DecompressedBytes);
bool DecompressDataChunk(s32 Compression, bool FileIsByteReversed, s32 CompressedBytesSize, void* CompressedBytes,
                         s32 DecompressedBytesSize, void* DecompressedBytes);
// Bytes a decoder may read beyond the stored bytes.
s32 GetCompressedBytesPaddingSize(s32 Compression);
s32 GetKompa1DecompressBufferPaddingSize();

}  // namespace marrow
