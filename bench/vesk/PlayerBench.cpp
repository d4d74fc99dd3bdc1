// The middleware's player against the core it drives, each pair in the same
// run: Tick + Render of a 100-clip menu against FI_DoPlayNoUpdate + FI_Update
// on the same core, reading a 100-member object through the handles against
// the FI_ value entries, and the core's allocation rows against glibc.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/vesk/VeskBenchMemory.h"
#include "platform/swf/FI.h"
#include "tests/platform/swf/TestMovie.h"
#include "ui_middleware/ASObject.h"
#include "ui_middleware/Engine.h"
#include "ui_middleware/EngineConfig.h"
#include "ui_middleware/Movie.h"
#include "ui_middleware/PlayerPrivate.h"
#include "ui_middleware/SIFunctions.h"

namespace {

// A started engine on the port's rows alone, one player with a movie.
struct Session {
    // The memory setup comes before Start, and the player is made on the started engine. LoadMovie
    // is given the bytes of the movie member rather than of the argument, which may be a temporary
    // such as Menu(100).
    explicit Session(const swftest::Bytes& bytes) : movie(bytes) {
        vesk_bench::UseHostMemory();
        vesk::Engine::Start();
        player = new vesk::Player;
        player->GetPrivate()->LoadMovie(movie.data(), movie.size(), false);
    }
    ~Session() {
        // The player goes while the engine still runs. The movie member is destroyed after this
        // body, so its bytes outlast both.
        delete player;
        vesk::Engine::Shutdown();
    }
    // The pointer is borrowed from the player's movie: use it only while the session lives, and do
    // not release it.
    PC_Object* Core() const { return player->GetPrivate()->movie->GetCore(); }

    swftest::Bytes movie;
    vesk::Player* player = nullptr;
};

// The number i + 1 names both the shape and its place, so no two clips share either. For i = 99
// the rectangle is 21 by 14 at (495, 297); x first wraps at i = 120 and y at i = 147, so 100 clips
// never wrap.
swftest::Bytes Menu(int clips) {
    swftest::TestMovie movie(640, 480);
    for (int i = 0; i < clips; ++i) {
        movie.Rectangle(uint16_t(i + 1), 20 + i % 7, 10 + i % 5, 0x336699FFu).Place(uint16_t(i + 1), uint16_t(i + 1), i * 5 % 600, i * 3 % 440);
    }
    return movie.ShowFrame().Finish();
}

// The session is built before the loop, so engine start and movie load stay out of the figure.
void BM_PlayerTickRender(benchmark::State& state) {
    Session s(Menu(100));
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.player->Tick(0, vesk::Player::kTickUntimed, 1));
        benchmark::DoNotOptimize(s.player->Render());
    }
}
BENCHMARK(BM_PlayerTickRender);

void BM_CorePlayUpdate(benchmark::State& state) {
    Session s(Menu(100));
    // The same kind of session is used, but the loop calls its core directly, so the gap to
    // BM_PlayerTickRender is what the player's layer adds.
    PC_Object* core = s.Core();
    for (auto _ : state) {
        benchmark::DoNotOptimize(FI_DoPlayNoUpdate(core, true, 1));
        benchmark::DoNotOptimize(FI_Update(core, 0));
    }
}
BENCHMARK(BM_CorePlayUpdate);

// Gives m0 to m99. Both read benchmarks build the names before timing, so string formatting is not
// counted.
std::vector<std::string> MemberNames() {
    std::vector<std::string> names;
    for (int i = 0; i < 100; ++i) names.push_back("m" + std::to_string(i));
    return names;
}

void BM_ObjectReadThroughHandles(benchmark::State& state) {
    Session s(Menu(1));
    const std::vector<std::string> names = MemberNames();
    vesk::ASObject object(s.player);
    for (std::size_t i = 0; i < names.size(); ++i) {
        vesk::ASValue v(s.player);
        v.Set(double(i));
        object.SetVariable(names[i].c_str(), v);
    }
    // One value receives each read in turn, so making the output handle is not timed.
    vesk::ASValue out(s.player);
    for (auto _ : state) {
        double sum = 0, d = 0;
        for (const std::string& name : names) {
            object.GetVariable(name.c_str(), out);
            out.Get(d);
            sum += d;
        }
        // Using the sum keeps the reads from being optimised away; members hold 0 to 99, so it
        // comes to 4950.
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ObjectReadThroughHandles);

void BM_ObjectReadThroughValueEntries(benchmark::State& state) {
    Session s(Menu(1));
    const std::vector<std::string> names = MemberNames();
    PC_Object* core = s.Core();
    void* object = FI_CreateScriptObject(core);
    // One value is refilled for each of the 100 members and released once after them.
    ASValuePrivate* value = FI_CreateASValuePrivate(core);
    for (std::size_t i = 0; i < names.size(); ++i) {
        FI_SetAtomDouble(value, double(i));
        FI_SetVariableInObject(core, object, names[i].c_str(), value);
    }
    FI_ReleaseASValuePrivate(value);
    for (auto _ : state) {
        double sum = 0, d = 0;
        for (const std::string& name : names) {
            ASValuePrivate* member = FI_GetVariableFromObject(core, object, name.c_str());
            FI_GetAtomDouble(member, &d);
            FI_ReleaseASValuePrivate(member);
            sum += d;
        }
        benchmark::DoNotOptimize(sum);
    }
    // Released here by hand, before the session's destructor deletes the player and its core.
    FI_ReleaseScriptObject(object);
}
BENCHMARK(BM_ObjectReadThroughValueEntries);

void BM_VeskMallocFree(benchmark::State& state) {
    Session s(Menu(1));
    void* context = s.player->GetPrivate();
    const unsigned long size = static_cast<unsigned long>(state.range(0));
    void* blocks[64];
    for (auto _ : state) {
        // Fills 64 blocks before freeing the first, so the allocator has to serve many live blocks
        // instead of handing the same one back.
        for (void*& b : blocks) b = vesk::SIFunctions::SI_VeskMalloc(context, nullptr, size, nullptr, 0);
        benchmark::DoNotOptimize(blocks);
        for (void* b : blocks) vesk::SIFunctions::SI_VeskFree(b);
    }
    // One item is one allocation with its free, 64 per iteration.
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_VeskMallocFree)->Arg(16)->Arg(64);

void BM_GlibcMallocFree(benchmark::State& state) {
    const std::size_t size = std::size_t(state.range(0));
    void* blocks[64];
    for (auto _ : state) {
        for (void*& b : blocks) b = std::malloc(size);
        benchmark::DoNotOptimize(blocks);
        for (void* b : blocks) std::free(b);
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
// Keep these sizes equal to those of BM_VeskMallocFree, or the rows no longer pair up.
BENCHMARK(BM_GlibcMallocFree)->Arg(16)->Arg(64);

}  // namespace
