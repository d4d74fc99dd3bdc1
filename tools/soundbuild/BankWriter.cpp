/*
 * Collects entries in memory and serialises them into one byte vector. The order in the result is
 * the leading zeros, a header, the data of the entries and then the directory blocks. Stored
 * offsets count from the header, not from the start of the vector. The header is filled in last,
 * because it holds the position of the first block, and each checksum is taken while its own field
 * is still zero.
 */
#include "tools/soundbuild/BankWriter.h"

#include <cstring>

#include "base/core/Checksum.h"
#include "platform/sonder/SonderText.h"
#include "sound/events/BankFile.h"

namespace soundbuild {

namespace {

// Overwrites four bytes that must already exist; the Append helpers grow the vector first.
void Put32(std::vector<u8>& v, size_t at, u32 x) {
    for (int i = 0; i < 4; ++i) v[at + i] = u8(x >> (8 * i));
}
void Put64(std::vector<u8>& v, size_t at, u64 x) {
    Put32(v, at, u32(x));
    Put32(v, at + 4, u32(x >> 32));
}
void Append32(std::vector<u8>& v, u32 x) {
    v.resize(v.size() + 4);
    Put32(v, v.size() - 4, x);
}
void Append64(std::vector<u8>& v, u64 x) {
    v.resize(v.size() + 8);
    Put64(v, v.size() - 8, x);
}
void AppendString(std::vector<u8>& v, const std::string& s) {
    v.insert(v.end(), s.begin(), s.end());
    v.push_back(0);
}
u32 Crc(const u8* p, size_t n) { return MathUtil::Crc32(p, int(n), 0); }

}  // namespace

bool BankWriter::Add(bank_entry entry) {
    // Only visible entries compete for a name, so hidden ones may repeat it.
    if (BankEntryVisible(entry.Flags)) {
        for (const bank_entry& e : Entries) {
            if (BankEntryVisible(e.Flags) && SDR_stricmp(e.Name.c_str(), entry.Name.c_str()) == 0) return false;
        }
    }
    Entries.push_back(std::move(entry));
    return true;
}

std::vector<u8> BankWriter::Write(const bank_layout& layout) const {
    const size_t base = layout.BaseOffset;
    std::vector<u8> file(base + BANK_HEADER_SIZE, 0);

    // Entry data behind the header, each at its offset aligned up.
    std::vector<u32> dataOffsets;
    for (const bank_entry& e : Entries) {
        const u32 offset = u32(file.size() - base);
        // The offset is recorded before rounding, and the alignment is stored beside it, so a
        // reader has to round up itself. With offset 100 and alignment 16 the data starts at 115 /
        // 16 * 16 = 112.
        dataOffsets.push_back(offset);
        const u32 a = e.Alignment ? e.Alignment : 1;
        const u32 aligned = (offset + a - 1) / a * a;
        file.resize(base + aligned, 0);
        file.insert(file.end(), e.Data.begin(), e.Data.end());
    }

    // Directory blocks, chained in order.
    const size_t perBlock = layout.EntriesPerBlock ? layout.EntriesPerBlock : (Entries.empty() ? 1 : Entries.size());
    std::vector<std::vector<u8>> blocks;
    for (size_t first = 0; first < Entries.size(); first += perBlock) {
        std::vector<u8> b(BANK_BLOCK_HEADER_SIZE, 0);
        const size_t last = std::min(Entries.size(), first + perBlock);
        for (size_t i = first; i < last; ++i) {
            const bank_entry& e = Entries[i];
            const size_t start = b.size();
            // The fixed fields take 52 bytes, so the four zero-terminated strings start at byte 52
            // of the record.
            Append32(b, 0);  // record size, below
            Append32(b, e.Flags);
            Append32(b, dataOffsets[i]);
            Append32(b, e.Alignment);
            Append32(b, e.Word16);
            Append32(b, u32(e.Data.size()));
            Append64(b, e.AssetLength);
            Append32(b, Crc(e.Data.data(), e.Data.size()));
            Append64(b, e.Word36);
            Append64(b, e.Word44);
            AppendString(b, e.Name);
            AppendString(b, e.FileName);
            AppendString(b, e.Type);
            AppendString(b, e.Fourth);
            // The size counts its own four bytes, which lets a reader step from record to record.
            Put32(b, start, u32(b.size() - start));
        }
        Put32(b, 12, u32(last - first));
        blocks.push_back(std::move(b));
    }
    for (u32 i = 0; i < layout.EmptyBlocks; ++i) blocks.push_back(std::vector<u8>(BANK_BLOCK_HEADER_SIZE, 0));

    // Positions are settled for all the blocks first, since each one stores the offset of its
    // successor.
    u32 firstBlock = BANK_NO_BLOCK;
    std::vector<size_t> positions;
    for (auto& b : blocks) {
        // Taken before the slack is added, so it differs from the full size at byte 4 by exactly
        // the free space.
        Put32(b, 16, u32(b.size()));  // bytes used
        b.resize(b.size() + layout.BlockSlack, 0);
        Put32(b, 4, u32(b.size()));
        positions.push_back(file.size());
        file.resize(file.size() + b.size(), 0);
    }
    for (size_t i = 0; i < blocks.size(); ++i) {
        std::vector<u8>& b = blocks[i];
        Put32(b, 0, i + 1 < blocks.size() ? u32(positions[i + 1] - base) : BANK_NO_BLOCK);
        // The checksum covers the whole block, slack included, with this field as zero. The link
        // and sizes must be final by now.
        Put32(b, 8, 0);
        Put32(b, 8, Crc(b.data(), b.size()));
        std::memcpy(file.data() + positions[i], b.data(), b.size());
    }
    // With no blocks at all the header keeps BANK_NO_BLOCK.
    if (!blocks.empty()) firstBlock = u32(positions[0] - base);

    std::vector<u8> header(BANK_HEADER_SIZE, 0);
    std::memcpy(header.data(), "SNDBFile", 8);
    Put32(header, 8, BANK_VERSION);
    Put32(header, 12, BANK_TYPE);
    // Nine words of 8 bytes from byte 20 end at 92, where Word10 follows.
    for (int i = 0; i < 9; ++i) Put64(header, 20 + 8 * i, layout.HeaderWords[i]);
    Put32(header, 92, layout.Word10);
    Put32(header, 96, layout.Word11);
    Put64(header, 100, firstBlock);
    Put32(header, 16, Crc(header.data(), header.size()));
    std::memcpy(file.data() + base, header.data(), header.size());
    return file;
}

}  // namespace soundbuild
