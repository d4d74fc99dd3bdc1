// Data providers and tweens against the core entries they stand on, each
// pair in the same run: a 100-record answer of 6 members built through the
// handles (with its {status, data} object) against the same built with the
// FI_ value entries; Tweener::Tick of 100 looping tweens on 100 bound clips
// against 100 plain Movie::SetProperty calls on the same clips.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/vesk/VeskBenchMemory.h"
#include "platform/swf/FI.h"
#include "platform/swf/SwfTestHooks.h"
#include "tests/platform/swf/TestMovie.h"
#include "ui_middleware/DataProvider.h"
#include "ui_middleware/Engine.h"
#include "ui_middleware/Movie.h"
#include "ui_middleware/PlayerController.h"
#include "ui_middleware/PlayerPrivate.h"
#include "ui_middleware/SIFunctions.h"

namespace {

// Both answer benchmarks walk this list, so each answer takes 100 x 6 = 600 member writes on
// either side.
constexpr const char* kMembers[6] = {"id", "title", "minutes", "rating", "plays", "done"};

// A started engine and one player whose movie has clips c0 .. c(n-1).
struct ProviderSession {
    // Builds the movie, loads it, then looks up and registers its clips. The lookup has to follow
    // LoadMovie, because the clips come from the movie's first frame.
    explicit ProviderSession(int clips) {
        vesk_bench::UseHostMemory();
        vesk::Engine::Start();
        const swftest::Bytes clip = swftest::TestMovie().ShowFrame().End().Tags();
        swftest::TestMovie builder(640, 480);
        builder.Sprite(1, 1, clip);
        // One sprite, character 1, is placed n times; the number i + 1 and the name differ per
        // clip. Clip 7 is "c7" at (7, 7).
        for (int i = 0; i < clips; ++i) builder.Place(uint16_t(i + 1), 1, i, i, "c" + std::to_string(i));
        movie = builder.ShowFrame().Finish();
        player = new vesk::Player;
        player->GetPrivate()->LoadMovie(movie.data(), movie.size(), false);
        for (int i = 0; i < clips; ++i) {
            const std::string name = "c" + std::to_string(i);
            ScriptThread* thread = SwfTest_FindClip(Core(), name.c_str());
            threads.push_back(thread);
            // Widening char by char is correct here because the names are plain ASCII.
            names.push_back(std::u16string(name.begin(), name.end()));
            // Registers the clip under the same name that the tween benchmark later passes as
            // elementName.
            vesk::SIFunctions::SI_RegisterMovieElement(Core(), thread, names.back().c_str());
        }
    }
    // The player goes before the engine stops; the movie bytes and names, being members, outlast
    // both.
    ~ProviderSession() {
        delete player;
        vesk::Engine::Shutdown();
    }
    PC_Object* Core() const { return player->GetPrivate()->movie->GetCore(); }

    swftest::Bytes movie;
    vesk::Player* player = nullptr;
    // Runs parallel to names: entry i of each belongs to clip "c" + i. The thread pointers are
    // borrowed from the core.
    std::vector<ScriptThread*> threads;
    std::vector<std::u16string> names;
};

void BM_ProviderAnswerThroughHandles(benchmark::State& state) {
    ProviderSession s(1);
    vesk::Player* p = s.player;
    // A provider answers inside the player call that runs the movie's script:
    // the player's lock is held around it.
    vesk::PlayerLock lock(p->GetPrivate());
    for (auto _ : state) {
        // The handles are made inside the loop and clean up after themselves by scope, so the
        // figure covers building the answer and dropping it.
        vesk::ASArray rows(p);
        for (int i = 0; i < 100; ++i) {
            vesk::ASObject row(p);
            for (const char* member : kMembers) {
                vesk::ASValue value(p);
                // A record's six members all hold its index: record 7 holds 7 six times. The other
                // benchmark writes the same numbers.
                value.Set(double(i));
                row.SetVariable(member, value);
            }
            rows.Push(row);
        }
        benchmark::DoNotOptimize(vesk::FromDataResult(vesk::DataProvider::DataResult(vesk::DataProvider::kData, rows), p));
    }
}
BENCHMARK(BM_ProviderAnswerThroughHandles);

void BM_ProviderAnswerThroughValueEntries(benchmark::State& state) {
    ProviderSession s(1);
    PC_Object* core = s.Core();
    for (auto _ : state) {
        void* rows = FI_CreateArray(core);
        // A single value carries the numbers, the rows, the status and the array in turn, whereas
        // the handle version makes a new ASValue for each member.
        ASValuePrivate* value = FI_CreateASValuePrivate(core);
        for (int i = 0; i < 100; ++i) {
            void* row = FI_CreateScriptObject(core);
            for (const char* member : kMembers) {
                FI_SetAtomDouble(value, double(i));
                FI_SetVariableInObject(core, row, member, value);
            }
            FI_SetAtomScriptObject(value, row);
            FI_PushVariableInArray(rows, value);
            // Drops this code's own hold on the row once it is in the array; without it 100 rows
            // per iteration would be left over.
            FI_ReleaseScriptObject(row);
        }
        void* answer = FI_CreateScriptObject(core);
        FI_SetAtomDouble(value, 2);
        FI_SetVariableInObject(core, answer, "status", value);
        FI_SetAtomScriptObject(value, rows);
        FI_SetVariableInObject(core, answer, "data", value);
        FI_ReleaseASValuePrivate(value);
        // The array is already stored under "data", so its creation hold can go before the answer
        // itself is released below.
        FI_ReleaseScriptObject(rows);
        benchmark::DoNotOptimize(answer);
        FI_ReleaseScriptObject(answer);
    }
}
BENCHMARK(BM_ProviderAnswerThroughValueEntries);

void BM_TweenerTick100(benchmark::State& state) {
    ProviderSession s(100);
    for (const std::u16string& name : s.names) {
        vesk::TweenInfo info;
        info.elementName = name.c_str();
        info.property = vesk::TweenInfo::kX;
        info.ease = vesk::TweenInfo::kEaseRegularInOut;
        info.to = 100;
        info.duration = 1000;
        // Looping keeps the 100 tweens from running out, so late iterations do the same work as
        // early ones.
        info.loop = true;
        s.player->GetPlayerController()->CreateTween(info);
    }
    vesk::PlayerPrivate* st = s.player->GetPrivate();
    for (auto _ : state) {
        // The lock is taken once per iteration, here and in BM_MovieSetProperty100, so it weighs
        // the same on both figures.
        vesk::PlayerLock lock(st);
        benchmark::DoNotOptimize(st->tweener.Tick(1000, st));
    }
    // One item is one tween, which compares directly with one SetProperty call in the reference.
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_TweenerTick100);

void BM_MovieSetProperty100(benchmark::State& state) {
    ProviderSession s(100);
    vesk::PlayerPrivate* st = s.player->GetPrivate();
    double x = 0;
    for (auto _ : state) {
        vesk::PlayerLock lock(st);
        // Moves x a little each iteration so that no write repeats the previous value; after 1000
        // iterations x is about 1.
        x += 0.001;
        for (ScriptThread* thread : s.threads) benchmark::DoNotOptimize(st->movie->SetProperty(thread, FI_PROPERTY_X, x, 0));
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_MovieSetProperty100);

}  // namespace
