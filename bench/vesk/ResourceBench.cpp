// UI middleware resources against their references, each pair in the same
// run: cache lookups against std::unordered_map under a std::mutex, glyph
// lookup against std::lower_bound, a font load against std::sort of its
// records, a manager tick against the virtual polls it makes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui_middleware/Engine.h"
#include "ui_middleware/EngineConfig.h"
#include "ui_middleware/FileReader.h"
#include "ui_middleware/FontDescriptor.h"
#include "ui_middleware/ResourceManager.h"
#include "ui_middleware/SharedTexture.h"
#include "ui_middleware/gear/AutoLock.h"
#include "ui_middleware/gear/BlockingLock.h"

namespace {

// std::aligned_alloc wants a supported alignment and a size that is a multiple of it. The
// alignment is raised to at least a pointer's size and the size is rounded up: with 8-byte
// pointers, size 20 at alignment 4 becomes 24 bytes at alignment 8.
void* Alloc(std::uint32_t size, std::uint32_t alignment, vesk::Player*, const vesk::Engine::AllocInfo&) {
    std::size_t a = alignment < sizeof(void*) ? sizeof(void*) : alignment;
    return std::aligned_alloc(a, (size + a - 1) / a * a);
}
// Matches Alloc, as blocks from std::aligned_alloc go back through std::free. Install the two
// together.
void Free(void* block) { std::free(block); }

// A font file in memory, served without a copy.
std::string g_file;

class MemoryReader : public vesk::FileReader {
public:
    // The path is ignored: whatever name is asked for, the contents are those of g_file, so g_file
    // must be filled before a load.
    vesk::Result Open(const char*) override { return 0; }
    // Plain reads fail on purpose; the contents are only to be had through GetPreloadedBuffer.
    vesk::Result Read(unsigned char*, unsigned long, unsigned long&) override { return -1; }
    vesk::Result GetFileSize(unsigned long& size) const override {
        size = g_file.size();
        return 0;
    }
    vesk::Result GetPreloadedBuffer(unsigned char*& data) override {
        // Points into g_file itself, so the string must not be changed or reassigned while a
        // loader may still use the buffer.
        data = reinterpret_cast<unsigned char*>(g_file.data());
        return 0;
    }
};

// A texture that stays loading (every poll is one virtual call each way),
// or loads at once.
class WaitingTexture : public vesk::Texture {
public:
    // The default argument also lets BM_VirtualPolls1000 build a vector of 1000 waiting textures
    // without arguments.
    explicit WaitingTexture(bool waiting = true) : m_waiting(waiting) {}
    bool HasAsyncLoadCompleted() const override { return false; }
    bool HasAsyncLoadFailed() const override { return false; }
    // Only this result tells the two kinds apart, 7 or 0; both polls answer false in either case.
    vesk::Result Load(const char*) override { return m_waiting ? 7 : 0; }
    vesk::Result GetSize(unsigned long& w, unsigned long& h) const override {
        w = h = 1;
        return 0;
    }

private:
    bool m_waiting;
};

class BenchFactory : public vesk::Factory {
public:
    vesk::FileReader* MakeFileReader() const override { return new MemoryReader; }
    vesk::Texture* MakeTexture() const override { return new WaitingTexture(waiting); }
    void Delete(vesk::FileReader* o) const override { delete o; }
    void Delete(vesk::Texture* o) const override { delete o; }
    // Read at each MakeTexture call, so a change affects only textures made afterwards. The font
    // benchmarks clear it before they load.
    bool waiting = true;
};

// The engine started for one benchmark and stopped after it.
struct Running {
    // The allocation hook is installed only when none is set, and it is left in place at shutdown,
    // so later benchmarks in the same process skip that step. The factory is set before Start.
    Running() {
        if (vesk::EngineConfig::ms_memAllocFunction == nullptr) vesk::Engine::SetMemAllocHook(&Alloc, &Free);
        vesk::Engine::SetFactory(&factory);
        vesk::Engine::Start();
    }
    ~Running() {
        vesk::Engine::Shutdown();
        // The factory is a member of this object, so the engine must let go of the pointer before
        // the member is destroyed. Shutdown comes first, while the factory can still delete what
        // it made.
        vesk::Engine::SetFactory(nullptr);
    }
    BenchFactory factory;
};

std::vector<std::string> Paths(int n) {
    std::vector<std::string> paths;
    for (int i = 0; i < n; ++i) paths.push_back("menu/textures/page" + std::to_string(i) + ".png");
    return paths;
}

void BM_CacheGetHeldKey(benchmark::State& state) {
    Running engine;
    vesk::Player player;
    // Holds a reference to each of the 100 textures, so the timed Get finds a live entry and
    // dropping r is never the last release.
    std::vector<VeskGear::RefCountedPtr<vesk::SharedTexture>> held;
    std::vector<vesk::FileId> ids(100);
    auto paths = Paths(100);
    for (int i = 0; i < 100; ++i) {
        vesk::FileId::Resolve(&player, vesk::Player::kTexture, paths[std::size_t(i)].c_str(), ids[std::size_t(i)]);
        held.push_back(vesk::SharedTexture::Get(ids[std::size_t(i)]));
    }
    std::size_t i = 0;
    for (auto _ : state) {
        // Cycles through the 100 ids, which were resolved beforehand, so path resolution is not
        // timed.
        auto r = vesk::SharedTexture::Get(ids[i++ % 100]);
        benchmark::DoNotOptimize(r.GetPtr());
    }
}
BENCHMARK(BM_CacheGetHeldKey);

void BM_UnorderedMapUnderMutex(benchmark::State& state) {
    std::unordered_map<std::string, int*> map;
    std::mutex lock;
    auto paths = Paths(100);
    // Only the addresses matter; the ints are never read.
    static int values[100];
    for (int i = 0; i < 100; ++i) map[paths[std::size_t(i)]] = &values[i];
    std::size_t i = 0;
    for (auto _ : state) {
        std::lock_guard<std::mutex> hold(lock);
        // The lock covers the search and the read of the result. The key is a ready-made string,
        // but hashing it is part of the figure.
        benchmark::DoNotOptimize(map.find(paths[i++ % 100])->second);
    }
}
BENCHMARK(BM_UnorderedMapUnderMutex);

// Writes the low byte first: 0x1234 becomes 34 12. Bits above the lowest 16 are lost.
void PutU16(std::string& out, unsigned v) {
    out += char(v & 0xFF);
    out += char(v >> 8);
}

// A version 3 font: one page, count glyphs in random order.
std::string MakeFont(unsigned count, std::vector<unsigned>& codes) {
    // The fixed seed gives the same codes on each call, so the font benchmarks and their
    // references work on the same data in the same order.
    std::mt19937 random(7);
    std::string f;
    f += char(3);
    PutU16(f, 32);
    f += char(1);
    PutU16(f, count);
    PutU16(f, 0);
    f.append(4, '\0');
    // A length of 2 takes the terminating zero along with the letter. The bytes so far come to 14;
    // each glyph below adds 2 + 1 + 16 + 8 = 27, so 2000 glyphs make a file of 54014 bytes.
    f.append("p", 2);
    codes.clear();
    for (unsigned i = 0; i < count; ++i) {
        // The remainder keeps each code within 16 bits. Codes may repeat, and they are recorded in
        // file order.
        unsigned code = unsigned(random() % 60000);
        codes.push_back(code);
        PutU16(f, code);
        f += char(0);
        f.append(16, '\0');
        f.append(8, '\1');
    }
    return f;
}

void BM_FontLoad2000(benchmark::State& state) {
    Running engine;
    // Has to come before the load, so that the font's page texture loads at once instead of
    // staying pending.
    engine.factory.waiting = false;
    std::vector<unsigned> codes;
    g_file = MakeFont(2000, codes);
    vesk::Player player;
    for (auto _ : state) {
        // The handle ends with each iteration, so this loop keeps no font alive from one load to
        // the next. Request, tick and release are all timed.
        auto font = vesk::ResourceLoader(&player, nullptr)
                        .GetSharedResource<vesk::FontDescriptor>("f.vfd", vesk::Player::kFontDescriptor);
        vesk::ResourceLoader::TickResource(font.GetPtr(), &player);
        benchmark::DoNotOptimize(font->GetGlyphCount());
    }
}
BENCHMARK(BM_FontLoad2000);

// 2 + 26 = 28 bytes with no padding, so the sort moves whole records and not just codes.
struct Record {
    std::uint16_t code;
    unsigned char rest[26];
};

void BM_StdSort2000Records(benchmark::State& state) {
    std::vector<unsigned> codes;
    MakeFont(2000, codes);
    std::vector<Record> records(2000);
    for (auto _ : state) {
        // Restores the random order each time; otherwise iterations after the first would sort
        // sorted data. The refill is part of the figure.
        for (std::size_t i = 0; i < 2000; ++i) records[i].code = std::uint16_t(codes[i]);
        std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.code < b.code; });
        benchmark::DoNotOptimize(records.data());
    }
}
BENCHMARK(BM_StdSort2000Records);

void BM_GetGlyphIn2000(benchmark::State& state) {
    Running engine;
    engine.factory.waiting = false;
    std::vector<unsigned> codes;
    g_file = MakeFont(2000, codes);
    vesk::Player player;
    auto font = vesk::ResourceLoader(&player, nullptr)
                    .GetSharedResource<vesk::FontDescriptor>("f.vfd", vesk::Player::kFontDescriptor);
    vesk::ResourceLoader::TickResource(font.GetPtr(), &player);
    std::size_t i = 0;
    // The font was loaded once before the loop. Codes are asked for in their random file order,
    // and each one is in the font, so misses are not measured.
    for (auto _ : state) benchmark::DoNotOptimize(font->GetGlyph(std::uint16_t(codes[i++ % 2000])));
}
BENCHMARK(BM_GetGlyphIn2000);

void BM_LowerBoundIn2000(benchmark::State& state) {
    std::vector<unsigned> codes;
    MakeFont(2000, codes);
    std::vector<vesk::GlyphDescriptor> glyphs(2000);
    for (std::size_t k = 0; k < 2000; ++k) glyphs[k].code = std::uint16_t(codes[k]);
    // std::lower_bound needs ascending codes; sorting here keeps that cost out of the timing.
    std::sort(glyphs.begin(), glyphs.end(), [](auto& a, auto& b) { return a.code < b.code; });
    std::size_t i = 0;
    for (auto _ : state) {
        std::uint16_t code = std::uint16_t(codes[i++ % 2000]);
        auto it = std::lower_bound(glyphs.begin(), glyphs.end(), code,
                                   [](const vesk::GlyphDescriptor& g, std::uint16_t c) { return g.code < c; });
        // The iterator can be dereferenced without an end check because each code searched for
        // comes from the table itself.
        benchmark::DoNotOptimize(&*it);
    }
}
BENCHMARK(BM_LowerBoundIn2000);

void BM_ManagerTick1000Waiting(benchmark::State& state) {
    Running engine;
    vesk::Player player;
    auto paths = Paths(1000);
    {
        vesk::ResourceManager manager(&player);
        // The returned handles are dropped at once, so from here on this code holds no texture and
        // the manager alone is ticked.
        for (auto& p : paths) manager.GetSharedResource<vesk::SharedTexture>(p.c_str(), vesk::Player::kTexture, nullptr);
        for (auto _ : state) manager.Tick();
        // Read after the last tick, while the manager still exists. A figure below 1000 would mean
        // that the ticks had fewer resources to poll than the reference does.
        state.counters["pending"] = manager.GetPendingCount();
    }
}
BENCHMARK(BM_ManagerTick1000Waiting);

void BM_VirtualPolls1000(benchmark::State& state) {
    std::vector<WaitingTexture> textures(1000);
    std::vector<vesk::Resource*> objects;
    // The pointers lead into the vector, which must not grow after this.
    for (auto& t : textures) objects.push_back(&t);
    for (auto _ : state) {
        int loading = 0;
        // The first poll answers false, so the && goes on to the second: 2000 virtual calls per
        // iteration, and loading ends at 1000.
        for (vesk::Resource* r : objects) loading += !r->HasAsyncLoadFailed() && !r->HasAsyncLoadCompleted();
        benchmark::DoNotOptimize(loading);
    }
}
BENCHMARK(BM_VirtualPolls1000);

// What every cache lookup and every resource's tick pays at least: one
// uncontended lock and unlock of the middleware's lock (the console mutex).
void BM_BlockingLockPair(benchmark::State& state) {
    VeskGear::BlockingLock lock;
    for (auto _ : state) {
        VeskGear::AutoLock<VeskGear::BlockingLock> hold(lock);
        // Keeps the compiler from carrying memory values across the locked region; the unlock
        // follows when hold leaves scope.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BlockingLockPair);

}  // namespace
