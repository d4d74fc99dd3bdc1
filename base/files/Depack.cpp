/*
 * Turns one packed block into a new plain buffer. Unpack checks the header fields against the
 * block before allocating, creates the decompressor by name through the factory, runs it once and
 * deletes it on success and failure alike. The buffer reaches the caller only after full success.
 */
#include "base/files/Depack.h"

#include <cstring>
#include <new>

#include "base/core/GenericFactory.h"
#include "base/core/String.h"
#include "base/files/Decompressor.h"
#include "base/files/FileBuffer.h"
#include "base/files/ZLibBlock.h"

const char* const Depack::ALGORITHM[Depack::ALGORITHM_COUNT] = {"DecompressorZLib", "DecompressorBZ2",
                                                                "DecompressorLzma"};

namespace {

u32 ReadBig32(const unsigned char* p) {
    return (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | u32(p[3]);
}

}  // namespace

bool Depack::Unpack(unsigned char* block, u32 size, unsigned char*& out, u32& outSize) {
    if (block == nullptr || size < HEADER_SIZE) return false;
    if (ReadBig32(block) != MAGIC) return false;
    const u32 algorithm = ReadBig32(block + 4);
    const u32 unpacked = ReadBig32(block + 8);
    const u32 packed = ReadBig32(block + 12);
    out = nullptr;
    if (algorithm < 1 || algorithm > ALGORITHM_COUNT) return false;
    if (packed > size - HEADER_SIZE) return false;
    // Keeps the rounding below from wrapping: 0xFFFFFFE0 is the largest size that passes, and it
    // rounds to itself.
    if (unpacked > 0xFFFFFFFFu - 31u) return false;
    // Refuses a size zlib could not reach from this much input before memory is taken for it.
    if (algorithm == 1 && u64(unpacked) > ZLibBlock::MaxInflatedSize(packed)) return false;

    // An algorithm this program does not build (the header names it from a
    // file) is a corrupt block, not a fatal error.
    Decompressor* decompressor =
        GenericFactory<Decompressor, String>::Instance()->Create(String(ALGORITHM[algorithm - 1]), false);
    if (decompressor == nullptr) return false;

    const u32 capacity = (unpacked + 31u) & ~31u;
    unsigned char* buffer = AllocFileBuffer(capacity);
    if (buffer == nullptr) {
        delete decompressor;
        return false;
    }
    u32 produced = capacity;
    bool ok = decompressor->DecompressBlock(block + HEADER_SIZE, packed, buffer, produced);
    delete decompressor;
    // The capacity can exceed the claimed size: 40 bytes from a header that says 33 fit the
    // 64-byte buffer and are refused only here.
    if (!ok || produced != unpacked) {
        FreeBuffer(buffer);
        return false;
    }
    out = buffer;
    outSize = unpacked;
    return true;
}

void Depack::FreeBuffer(unsigned char* buffer) { FreeFileBuffer(buffer); }
