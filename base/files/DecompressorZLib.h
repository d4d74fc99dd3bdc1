#pragma once
// zlib `uncompress` of one block: true only for a complete, valid zlib
// stream that fits the destination.
#include "base/files/Decompressor.h"

class DecompressorZLib : public Decompressor {
public:
    bool DecompressBlock(unsigned char* source, u32 sourceSize, unsigned char* destination,
                         u32& destinationSize) override;
};
