#pragma once
// Writes sound bank containers ("SNDBFile"): header, entry data and a chain
// of directory blocks, little-endian, each part under its CRC-32. The layout
// knobs (blocks, alignment, flags, base offset, free space) exist so tests can
// build every shape the reader must accept.
#include <string>
#include <vector>

#include "platform/os/OSTypes.h"

namespace soundbuild {

struct bank_entry {
    std::string Name;
    std::string FileName;
    std::string Type;
    std::string Fourth;
    u32 Flags = 0;
    u32 Alignment = 1;     // data starts at its offset aligned up to this
    u32 Word16 = 0;
    u64 AssetLength = 0;   // the asset's length; for stored data, usually its size
    u64 Word36 = 0;
    u64 Word44 = 0;
    std::vector<u8> Data;  // stored bytes (empty for a sound kept in its own file)
};

struct bank_layout {
    u32 BaseOffset = 0;       // bytes in front of the container (zeros)
    u32 EntriesPerBlock = 0;  // 0: every entry in one block
    u32 BlockSlack = 0;       // free bytes at the end of each block
    u32 EmptyBlocks = 0;      // blocks without entries appended to the chain
    u64 HeaderWords[9] = {};
    u32 Word10 = 0;
    u32 Word11 = 0;
};

class BankWriter {
public:
    // False (nothing added) when a visible entry of that name, ASCII case
    // ignored, is already there: a lookup would find only one of them.
    bool Add(bank_entry entry);
    const std::vector<bank_entry>& GetEntries() const { return Entries; }
    // The whole file.
    std::vector<u8> Write(const bank_layout& layout = {}) const;

    // The entry texts of a bank's definition entries.
    static std::vector<u8> Text(const std::string& text) { return std::vector<u8>(text.begin(), text.end()); }

private:
    std::vector<bank_entry> Entries;
};

}  // namespace soundbuild
