#include "animation_format/MarrowCompressor.h"

#include <cstring>

#include "animation_format/MarrowFileFormat.h"
#include "platform/marrow/MarrowLog.h"

namespace marrow {
namespace {

// The Kompa decoders are not part of this build yet: such sections fail
// cleanly instead of loading undecoded bytes.
bool DecoderMissing(s32 Compression) {
    MarrowLogError(CompressorLogMessage, "Compression type %d is not supported by this build", Compression);
    return false;
}

}  // namespace

bool DecompressData(s32 Compression, bool, s32 CompressedBytesSize, void* CompressedBytes, s32, s32,
                    s32 DecompressedBytesSize, void* DecompressedBytes) {
    switch (Compression) {
        case NoCompression:
            if (CompressedBytesSize < DecompressedBytesSize || DecompressedBytesSize < 0) {
                MarrowLogError(CompressorLogMessage, "%s was not true",
                               "DecompressedBytesSize <= CompressedBytesSize");
                return false;
            }
            std::memcpy(DecompressedBytes, CompressedBytes, static_cast<std::size_t>(DecompressedBytesSize));
            return true;
        case Kompa0Compression:
        case Kompa1Compression:
            return DecoderMissing(Compression);
        default:
            MarrowLogError(CompressorLogMessage, "Unrecognized compression type %d", Compression);
            return false;
    }
}

bool DecompressDataChunk(s32 Compression, bool FileIsByteReversed, s32 CompressedBytesSize, void* CompressedBytes,
                         s32 DecompressedBytesSize, void* DecompressedBytes) {
    return DecompressData(Compression, FileIsByteReversed, CompressedBytesSize, CompressedBytes, 0, 0,
                          DecompressedBytesSize, DecompressedBytes);
}

s32 GetCompressedBytesPaddingSize(s32 Compression) {
    return Compression == Kompa0Compression || Compression == Kompa1Compression ? 4 : 0;
}

s32 GetKompa1DecompressBufferPaddingSize() { return 4; }

}  // namespace marrow
