// Where walkers of a loaded file may read: the section blocks, looked up by
// address whatever order the sections were allocated in.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "animation_format/MarrowFile.h"
#include "animation_format/MarrowMemoryRanges.h"

namespace {

using namespace marrow;

// A file record over blocks [Begin, End) of Memory, in the order given.
struct ranged_file {
    ranged_file(u8* Memory, const std::vector<std::pair<u32, u32>>& Blocks)
        : Header(sizeof(mrw_file_header) + Blocks.size() * sizeof(mrw_section)), Sections(Blocks.size()) {
        mrw_file_header header{};
        header.SectionArrayOffset = sizeof(mrw_file_header);
        header.SectionArrayCount = u32(Blocks.size());
        std::memcpy(Header.data(), &header, sizeof header);
        for (std::size_t i = 0; i < Blocks.size(); ++i) {
            mrw_section section{};
            section.ExpandedSize = Blocks[i].second - Blocks[i].first;
            std::memcpy(Header.data() + sizeof(mrw_file_header) + i * sizeof(mrw_section), &section, sizeof section);
            Sections[i] = Memory + Blocks[i].first;
        }
        File.Header = reinterpret_cast<mrw_file_header*>(Header.data());
        File.SectionCount = s32(Blocks.size());
        File.Sections = Sections.data();
    }
    std::vector<u8> Header;
    std::vector<void*> Sections;
    file File{};
};

TEST(MarrowMemoryRangesTest, AnAddressIsFoundInTheBlockThatHoldsItWhateverTheSectionOrder) {
    alignas(8) u8 memory[64] = {};
    struct row {
        u32 At, Size;
        bool Contained;
        u64 Available;
    };
    // Blocks [0, 16) and [16, 32) touch; [40, 48) lies after a gap.
    const row rows[] = {
        {0, 16, true, 16},  {8, 16, false, 8},  {16, 0, true, 16}, {16, 16, true, 16}, {32, 0, true, 0},
        {32, 1, false, 0},  {36, 1, false, 0},  {40, 8, true, 8},  {44, 8, false, 4},  {48, 0, true, 0},
        {48, 1, false, 0},
    };
    for (const auto& order : std::vector<std::vector<std::pair<u32, u32>>>{
             {{0, 16}, {16, 32}, {40, 48}}, {{40, 48}, {0, 16}, {16, 32}}, {{16, 32}, {40, 48}, {0, 16}}}) {
        ranged_file f(memory, order);
        const memory_ranges ranges = memory_ranges::ForFile(f.File);
        for (const row& r : rows) {
            EXPECT_EQ(r.Contained, ranges.Contains(memory + r.At, r.Size)) << r.At << " + " << r.Size;
            EXPECT_EQ(r.Available, ranges.BytesAvailable(memory + r.At)) << r.At;
        }
        EXPECT_FALSE(ranges.Contains(nullptr, 0));
        EXPECT_EQ(48u - 8u, ranges.TotalBytes());
    }
    // Blocks a caller supplied that overlap: each is still a range of its own.
    ranged_file overlapping(memory, {{8, 16}, {0, 32}});
    const memory_ranges ranges = memory_ranges::ForFile(overlapping.File);
    EXPECT_TRUE(ranges.Contains(memory + 8, 24));
    EXPECT_TRUE(ranges.Contains(memory + 4, 8));
    EXPECT_FALSE(ranges.Contains(memory + 16, 17));
}

}  // namespace
