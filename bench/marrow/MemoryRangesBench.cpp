// The range lookup behind every object a loaded file's tree check reads: one
// lookup per section block over a file of N sections. A file may list
// thousands of sections (44 bytes each), so a lookup must not scan them all.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "animation_format/MarrowFile.h"
#include "animation_format/MarrowMemoryRanges.h"

namespace {

using namespace marrow;

void BM_RangeLookupOverSections(benchmark::State& State) {
    const std::size_t count = std::size_t(State.range(0));
    constexpr u32 BlockBytes = 64;
    std::vector<u8> memory(count * BlockBytes);
    std::vector<u8> header(sizeof(mrw_file_header) + count * sizeof(mrw_section));
    mrw_file_header fields{};
    fields.SectionArrayOffset = sizeof(mrw_file_header);
    fields.SectionArrayCount = u32(count);
    std::memcpy(header.data(), &fields, sizeof fields);
    std::vector<void*> sections(count);
    for (std::size_t i = 0; i < count; ++i) {
        mrw_section section{};
        section.ExpandedSize = BlockBytes;
        std::memcpy(header.data() + sizeof fields + i * sizeof section, &section, sizeof section);
        // Allocated in no particular order: every seventh block in turn.
        sections[i] = memory.data() + (i * 7 % count) * BlockBytes;
    }
    file loaded{};
    loaded.Header = reinterpret_cast<mrw_file_header*>(header.data());
    loaded.SectionCount = s32(count);
    loaded.Sections = sections.data();
    const memory_ranges ranges = memory_ranges::ForFile(loaded);
    for (auto _ : State) {
        std::size_t found = 0;
        for (std::size_t i = 0; i < count; ++i) {
            found += ranges.Contains(memory.data() + i * BlockBytes + 8, 16);
        }
        benchmark::DoNotOptimize(found);
    }
    State.SetItemsProcessed(s64(State.iterations()) * s64(count));
    State.SetComplexityN(s64(count));
}

}  // namespace

BENCHMARK(BM_RangeLookupOverSections)->RangeMultiplier(8)->Range(8, 32768)->Complexity();
