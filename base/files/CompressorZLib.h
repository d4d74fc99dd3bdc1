#pragma once
// zlib `compress` of one block (zlib format, default level).
#include "base/files/Compressor.h"

class CompressorZLib : public Compressor {
public:
    bool CompressBlock(unsigned char* source, u32 sourceSize, unsigned char* destination,
                       u32& destinationSize) override;
    // No parameters.
    const ParameterMap& GetValidParameters() override;
};
