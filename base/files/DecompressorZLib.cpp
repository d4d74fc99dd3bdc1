#include "base/files/DecompressorZLib.h"

#include <zlib.h>

#include "base/core/VortaneAutoRegister.h"

VORTANE_AUTO_REGISTER_NAMED(Decompressor, DecompressorZLib, DecompressorZLib, "DecompressorZLib")

bool DecompressorZLib::DecompressBlock(unsigned char* source, u32 sourceSize, unsigned char* destination,
                                       u32& destinationSize) {
    uLongf size = destinationSize;
    int result = uncompress(destination, &size, source, sourceSize);
    destinationSize = u32(size);
    return result == Z_OK;
}
