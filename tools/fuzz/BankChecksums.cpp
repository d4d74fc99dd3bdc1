#include "tools/fuzz/BankChecksums.h"

#include <algorithm>
#include <unordered_set>

#include "base/core/Checksum.h"

namespace fuzz {
namespace {

// The container's layout, as the bank reader reads it (little-endian).
constexpr u64 kHeaderBytes = 108;
constexpr u64 kHeaderCrcAt = 16;
constexpr u64 kFirstBlockAt = 100;
constexpr u64 kBlockHeaderBytes = 20;
constexpr u64 kBlockCrcAt = 8;
constexpr u64 kRecordFixedBytes = 52;
constexpr u32 kNoBlock = 0xFFFFFFFF;

u32 SealLe32(const std::vector<u8>& b, u64 at) {
    return u32(b[at]) | u32(b[at + 1]) << 8 | u32(b[at + 2]) << 16 | u32(b[at + 3]) << 24;
}

void SealPut32(std::vector<u8>& b, u64 at, u32 v) {
    for (int i = 0; i < 4; ++i) b[at + u64(i)] = u8(v >> (8 * i));
}

// The CRC-32 of [at, at + size) with the four bytes at crcAt counted as
// zeros, written there.
void SealRange(std::vector<u8>& b, u64 at, u64 size, u64 crcAt) {
    SealPut32(b, crcAt, 0);
    SealPut32(b, crcAt, MathUtil::Crc32(b.data() + at, int(size), 0));
}

struct BankBlockSpan {
    u64 position;
    u64 size;
};

}  // namespace

u32 BankChecksums::Seal(std::vector<u8>& bytes) {
    const u64 length = bytes.size();
    // The reader takes positions up to 2 GB; Crc32 counts in an int.
    if (length < kHeaderBytes || length > 0x7FFFFFFF) return 0;
    std::vector<BankBlockSpan> blocks;
    std::unordered_set<u32> seen;
    const u64 mostBlocks = length / kBlockHeaderBytes;
    for (u32 offset = u32(SealLe32(bytes, kFirstBlockAt)); offset != kNoBlock && blocks.size() < mostBlocks;) {
        if (!seen.insert(offset).second) break;  // the chain comes back: the reader refuses it there
        const u64 position = offset;
        if (position + kBlockHeaderBytes > length) break;
        const u64 size = SealLe32(bytes, position + 4);
        if (size < kBlockHeaderBytes || position + size > length) break;
        blocks.push_back({position, size});
        offset = SealLe32(bytes, position);
    }
    u32 written = 0;
    for (const BankBlockSpan& block : blocks) {
        const u64 used = std::min<u64>(SealLe32(bytes, block.position + 16), block.size);
        for (u64 at = kBlockHeaderBytes; at < used && used - at >= kRecordFixedBytes;) {
            const u64 record = block.position + at;
            const u64 recordSize = SealLe32(bytes, record);
            if (recordSize < kRecordFixedBytes || recordSize > used - at) break;
            // The data's position as the reader finds it (base offset 0).
            const u32 alignment = SealLe32(bytes, record + 12) != 0 ? SealLe32(bytes, record + 12) : 1;
            const u32 unaligned = SealLe32(bytes, record + 8) + alignment - 1;
            const u64 data = unaligned - unaligned % alignment;
            const u64 stored = SealLe32(bytes, record + 20);
            if (data + stored <= length) {
                SealPut32(bytes, record + 32, MathUtil::Crc32(bytes.data() + data, int(stored), 0));
                ++written;
            }
            at += recordSize;
        }
    }
    for (const BankBlockSpan& block : blocks) {
        SealRange(bytes, block.position, block.size, block.position + kBlockCrcAt);
        ++written;
    }
    SealRange(bytes, 0, kHeaderBytes, kHeaderCrcAt);
    return written + 1;
}

}  // namespace fuzz
