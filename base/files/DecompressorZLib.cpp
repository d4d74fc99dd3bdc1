/*
 * Adapts zlib to the decompressor interface: registration lets the factory create the class by
 * name, and destinationSize is overwritten with zlib's resulting count even when the call fails.
 */
#include "base/files/DecompressorZLib.h"

#include <zlib.h>

#include "base/core/VortaneAutoRegister.h"
#include "base/files/ZLibBlock.h"

VORTANE_AUTO_REGISTER_NAMED(Decompressor, DecompressorZLib, DecompressorZLib, "DecompressorZLib")

bool DecompressorZLib::DecompressBlock(unsigned char* source, u32 sourceSize, unsigned char* destination,
                                       u32& destinationSize) {
    unsigned long size = destinationSize;
    unsigned long consumed = sourceSize;
    int result = ZLibBlock::Uncompress(destination, size, source, consumed);
    destinationSize = u32(size);
    return result == Z_OK;
}
