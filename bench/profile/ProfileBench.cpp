// The profile's save block: building (serialise, compress, checksum apart)
// and opening, beside zlib's compress, uncompress and crc32 on the same
// bytes. One frame is 16.7 ms.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "base/core/Checksum.h"
#include "base/files/CompressorZLib.h"
#include "base/files/MemoryFile.h"
#include "base/serialization/BinXmlSerializerFromObject.h"
#include "base/serialization/BinXmlSerializerToObject.h"
#include "profile/PlayerProfile.h"
#include "profile/ProfileSaveBlock.h"

using namespace EProfile;

namespace {

using Bytes = std::vector<u8>;

// Fills the inherited profile member directly, so the entries do not go through AddToCalendar or
// RateWorkout and the counts are exactly those chosen here.
struct BenchProfile : CPlayerProfile {
    // limits: 5000 calendar entries, 1000 weights, 100 goals, 400 workouts;
    // otherwise a year of play (300 entries) that fits the block compressed.
    explicit BenchProfile(bool limits) {
        const int entries = limits ? 5000 : 300, weights = limits ? 1000 : 50, goals = limits ? 100 : 5;
        const int workouts = limits ? 400 : 60;
        for (int i = 0; i < entries; ++i) {
            // At the limits each entry gets a month of its own: entry 4999 falls in year 2416,
            // month 8, so the calendar holds 5,000 months of one entry. Otherwise 25 entries share
            // a month, and 300 entries fill the twelve months of 2000.
            const int year = 2000 + (limits ? i / 12 : 0), month = limits ? 1 + i % 12 : 1 + (i / 25) % 12;
            SCalendarEntry entry;
            entry.date = String::Create("%d%02d%02d", year, month, 1 + i % 28);
            // The modulus reuses the identifiers given to the ratings below, so every booked
            // workout also has a rating record; 300 entries over 60 workouts book each one five
            // times.
            entry.workoutId = CString(String::Create("workout_%04d_long_identifier", i % workouts));
            entry.focusPoints.Set(i % 6, 100 + i);
            // The key is the first six digits of the entry's date, and the subscript creates the
            // month on its first entry.
            profile.calendar[String::Create("%d%02d", year, month)].content.push_back(entry);
        }
        for (int i = 0; i < weights; ++i) {
            SWeightEntry weight;
            // Counts 28 days a month and 336 a year, which keeps dates valid, distinct and
            // ascending: entry 999 becomes 20021220.
            weight.date = String::Create("%d%02d%02d", 2000 + i / 336, 1 + (i / 28) % 12, 1 + i % 28);
            weight.weight = 70.5f + float(i % 10);
            profile.weightHistory.push_back(weight);
        }
        for (int i = 0; i < goals; ++i) {
            SGoal goal;
            goal.id = String::Create("goal_%03d_long_identifier", i);
            goal.start = String("20100101");
            profile.goalHistory.push_back(goal);
        }
        for (int i = 0; i < workouts; ++i) {
            SWorkoutEntry entry;
            entry.workoutId = CString(String::Create("workout_%04d_long_identifier", i));
            entry.rating = 1 + i % 5;
            profile.workoutRatings.push_back(entry);
        }
    }
};

// Writes the profile into the caller's buffer and returns the number of bytes written. The buffer
// is never resized, and bytes beyond that length keep their earlier contents.
u32 Serialise(CProfileData& p, Bytes& buffer) {
    MemoryFile file(buffer.data(), u32(buffer.size()), false);
    u32 length = 0;
    {
        // The inner scope destroys the writer before Tell and Close, so anything it still writes
        // on destruction is counted in the length.
        BinXmlSerializerFromObject writer(&file);
        writer.SectionBegin("Profile");
        p.Serialize(&writer);
        writer.SectionEnd();
    }
    length = file.Tell();
    file.Close();
    return length;
}

struct Fixture {
    explicit Fixture(bool limits) : profile(limits), buffer(CProfileData::kSerializationBufferSize) {
        // Serialise leaves the buffer's size alone, so both iterators stay valid whichever
        // argument is evaluated first.
        xml.assign(buffer.begin(), buffer.begin() + Serialise(profile, buffer));
        block.assign(ProfileSaveBlock::kSize, 0);
        form = ProfileSaveBlock::Build(xml.data(), u32(xml.size()), block.data());
    }
    BenchProfile profile;
    Bytes buffer;
    Bytes xml;
    Bytes block;
    ProfileSaveBlock::Form form;
};

// The first call builds both fixtures, whichever is asked for, and later benchmarks share them.
// Callers fetch theirs before the timed loop, so this cost is not measured.
Fixture& Get(bool limits) {
    static Fixture typical(false), atLimits(true);
    return limits ? atLimits : typical;
}

void Label(benchmark::State& state, const Fixture& f) {
    state.SetLabel(std::to_string(f.xml.size()) + " bytes of XML" +
                   (f.form == ProfileSaveBlock::FORM_NONE ? ", fits no form" : ""));
    // Throughput is counted in uncompressed XML bytes for every caller, which keeps compressing,
    // building and loading comparable. Call this after the loop, when the iteration count is
    // final.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.xml.size()));
}

void BM_SaveSerialise(benchmark::State& state) {
    Fixture& f = Get(state.range(0) != 0);
    for (auto _ : state) benchmark::DoNotOptimize(Serialise(f.profile, f.buffer));
    Label(state, f);
}
BENCHMARK(BM_SaveSerialise)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Compression as Save does it, into the block's room (it fails at the limits).
void BM_SaveCompress(benchmark::State& state) {
    Fixture& f = Get(state.range(0) != 0);
    Bytes room(ProfileSaveBlock::kPayloadRoom);
    CompressorZLib zlib;
    for (auto _ : state) {
        u32 size = u32(room.size());
        benchmark::DoNotOptimize(zlib.CompressBlock(f.xml.data(), u32(f.xml.size()), room.data(), size));
    }
    Label(state, f);
}
BENCHMARK(BM_SaveCompress)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ZlibCompressReference(benchmark::State& state) {
    Fixture& f = Get(state.range(0) != 0);
    // compressBound gives the worst-case size, so the reference has room for its whole output even
    // at the limits.
    Bytes room(compressBound(uLong(f.xml.size())));
    for (auto _ : state) {
        // compress reads the available room from size and overwrites it with the compressed
        // length, so it has to be reset on each pass.
        uLongf size = uLongf(room.size());
        benchmark::DoNotOptimize(compress(room.data(), &size, f.xml.data(), uLong(f.xml.size())));
    }
    Label(state, f);
}
BENCHMARK(BM_ZlibCompressReference)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SaveChecksum(benchmark::State& state) {
    const Fixture& f = Get(false);
    // Skips the first 12 bytes and covers the next 65,524, which ends at 65,536. The length is
    // fixed, so the size of the profile does not matter.
    for (auto _ : state) benchmark::DoNotOptimize(MathUtil::Crc32(f.block.data() + 12, 65524, 0));
    state.SetBytesProcessed(int64_t(state.iterations()) * 65524);
}
BENCHMARK(BM_SaveChecksum)->Unit(benchmark::kMicrosecond);

void BM_Crc32Reference(benchmark::State& state) {
    const Fixture& f = Get(false);
    for (auto _ : state) benchmark::DoNotOptimize(crc32(0, f.block.data() + 12, 65524));
    state.SetBytesProcessed(int64_t(state.iterations()) * 65524);
}
BENCHMARK(BM_Crc32Reference)->Unit(benchmark::kMicrosecond);

// Everything Save does before the hand-over: clear, serialise, build.
void BM_SaveBuild(benchmark::State& state) {
    Fixture& f = Get(state.range(0) != 0);
    // A separate block keeps the fixture's own one intact for the load benchmarks; only the
    // fixture's buffer is reused as scratch.
    Bytes block(ProfileSaveBlock::kSize);
    for (auto _ : state) {
        std::memset(block.data(), 0, block.size());
        std::memset(f.buffer.data(), 0, f.buffer.size());
        const u32 length = Serialise(f.profile, f.buffer);
        benchmark::DoNotOptimize(ProfileSaveBlock::Build(f.buffer.data(), length, block.data()));
    }
    Label(state, f);
}
BENCHMARK(BM_SaveBuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Load's checks and inflation, then the reading of the tree.
void BM_LoadOpen(benchmark::State& state) {
    // Uses the typical profile, because the one at the limits may fit no form and leave nothing to
    // open.
    Fixture& f = Get(false);
    Bytes room(CProfileData::kSerializationBufferSize);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ProfileSaveBlock::Open(f.block.data(), room.data(), u32(room.size())).state);
    }
    Label(state, f);
}
BENCHMARK(BM_LoadOpen)->Unit(benchmark::kMillisecond);

void BM_LoadRead(benchmark::State& state) {
    Fixture& f = Get(false);
    // Lives outside the loop, so constructing a profile is not timed and later passes read into
    // one that is already filled.
    CPlayerProfile target;
    for (auto _ : state) {
        MemoryFile file(f.xml.data(), u32(f.xml.size()), false);
        BinXmlSerializerToObject reader(&file);
        // The file is closed before the first section is read, so the reader has to take in what
        // it needs during construction. The section name must match the one Serialise writes.
        file.Close();
        reader.SectionBegin("Profile");
        target.Serialize(&reader);
        reader.SectionEnd();
    }
    Label(state, f);
}
BENCHMARK(BM_LoadRead)->Unit(benchmark::kMillisecond);

void BM_UncompressReference(benchmark::State& state) {
    Fixture& f = Get(false);
    Bytes room(CProfileData::kSerializationBufferSize);
    for (auto _ : state) {
        uLongf size = uLongf(room.size());
        // uncompress2 takes the available input here and returns the bytes it used, so the full
        // room can be offered although the stream ends earlier. Both lengths are overwritten and
        // must be set again on each pass.
        uLong consumed = ProfileSaveBlock::kPayloadRoom;
        benchmark::DoNotOptimize(uncompress2(room.data(), &size, f.block.data() + 12, &consumed));
    }
    Label(state, f);
}
BENCHMARK(BM_UncompressReference)->Unit(benchmark::kMillisecond);

}  // namespace
