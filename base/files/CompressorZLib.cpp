/*
 * Registers a zlib block compressor with the factory under its class name and compresses each
 * block in one call.
 */
#include "base/files/CompressorZLib.h"

#include <zlib.h>

#include "base/core/VortaneAutoRegister.h"
#include "base/files/ZLibBlock.h"

VORTANE_AUTO_REGISTER_NAMED(Compressor, CompressorZLib, CompressorZLib, "CompressorZLib")

bool CompressorZLib::CompressBlock(unsigned char* source, u32 sourceSize, unsigned char* destination,
                                   u32& destinationSize) {
    // zlib counts in unsigned long, which can be wider than u32.
    unsigned long size = destinationSize;
    int result = ZLibBlock::Compress(destination, size, source, sourceSize);
    // Written back on failure too, so the caller's capacity is not preserved.
    destinationSize = u32(size);
    return result == Z_OK;
}

const Parameterizable::ParameterMap& CompressorZLib::GetValidParameters() {
    static const ParameterMap none;
    return none;
}
