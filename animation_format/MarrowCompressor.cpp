/*
 * Routes a stored block to the routine for its compression type and passes back that routine's
 * success flag. The section call hands two stop values to the Kompa decoders, the chunk call uses
 * their form without stops, and other types in the chunk call go on to the section call.
 * Uncompressed data is a plain copy done here. The padding helpers report extra byte counts tied
 * to the compressed formats.
 */
#include "animation_format/MarrowCompressor.h"

#include <cstring>

#include "animation_format/MarrowFileFormat.h"
#include "animation_format/MarrowKompa0.h"
#include "animation_format/MarrowKompa1.h"
#include "platform/marrow/MarrowLog.h"

namespace marrow {

bool DecompressData(s32 Compression, bool FileIsByteReversed, s32 CompressedBytesSize, void* CompressedBytes,
                    s32 Stop16Bit, s32 Stop8Bit, s32 DecompressedBytesSize, void* DecompressedBytes) {
    switch (Compression) {
        case NoCompression:
            // Both sizes are signed, so a negative result size must be refused before the cast to
            // size_t, where -1 would become a huge copy length. A stored size above the result
            // size is accepted and the surplus is left uncopied.
            if (CompressedBytesSize < DecompressedBytesSize || DecompressedBytesSize < 0) {
                MarrowLogError(CompressorLogMessage, "%s was not true",
                               "DecompressedBytesSize <= CompressedBytesSize");
                return false;
            }
            std::memcpy(DecompressedBytes, CompressedBytes, static_cast<std::size_t>(DecompressedBytesSize));
            return true;
        case Kompa0Compression:
            return Kompa0Decompress(FileIsByteReversed, CompressedBytesSize, CompressedBytes, Stop16Bit, Stop8Bit,
                                    DecompressedBytesSize, DecompressedBytes);
        case Kompa1Compression:
            return Kompa1Decompress(FileIsByteReversed, CompressedBytesSize, CompressedBytes, Stop16Bit, Stop8Bit,
                                    DecompressedBytesSize, DecompressedBytes);
        default:
            MarrowLogError(CompressorLogMessage, "Unrecognized compression type %d", Compression);
            return false;
    }
}

bool DecompressDataChunk(s32 Compression, bool FileIsByteReversed, s32 CompressedBytesSize, void* CompressedBytes,
                         s32 DecompressedBytesSize, void* DecompressedBytes) {
    switch (Compression) {
        case Kompa0Compression:
            return Kompa0Decompress(FileIsByteReversed, CompressedBytesSize, CompressedBytes, DecompressedBytesSize,
                                    DecompressedBytes);
        case Kompa1Compression:
            return Kompa1Decompress(FileIsByteReversed, CompressedBytesSize, CompressedBytes, DecompressedBytesSize,
                                    DecompressedBytes);
        default:
            // Uncompressed chunks and unknown types share the section path. The zero stops are not
            // read by either branch that can be reached from here.
            return DecompressData(Compression, FileIsByteReversed, CompressedBytesSize, CompressedBytes, 0, 0,
                                  DecompressedBytesSize, DecompressedBytes);
    }
}

s32 GetCompressedBytesPaddingSize(s32 Compression) {
    return Compression == Kompa0Compression || Compression == Kompa1Compression ? 4 : 0;
}

s32 GetKompa1DecompressBufferPaddingSize() { return 4; }

}  // namespace marrow
