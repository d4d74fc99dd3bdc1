// Requests to the animation-file registry with many distinct files
// registered, as a long workout naming a file per step makes them: each of
// N registered stubs asked for once more by its name (found, one more
// reference, dropped again). A look-up through a walk over every registered
// file makes the row grow as N squared; through the index by name, N log N.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/files/FileSystem.h"
#include "engine/animation/MarrowResourceManager.h"
#include "platform/dvd/DVD.h"

namespace {

void BM_MarrowRegistryRequests(benchmark::State& state) {
    const int files = int(state.range(0));
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("marrow-registry-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::vector<String> names;
    for (int i = 0; i < files; ++i) {
        const std::string name = "step" + std::to_string(i) + ".mrw";
        std::ofstream(folder / name, std::ios::binary).put('\0');
        names.push_back(String(("/" + name).c_str()));
    }
    DVDSetRoot(folder.string().c_str());
    FileSystem::Instance()->Init();
    MarrowResourceManager* manager = MarrowResourceManager::Instance();
    std::vector<MarrowFile*> stubs;
    for (const String& name : names) {
        stubs.push_back(manager->CreateFileStub(name));
        if (!stubs.back()) {
            state.SkipWithError("a stub was not registered");
            return;
        }
    }
    for (auto _ : state) {
        for (const String& name : names) {
            MarrowFile* file = manager->CreateFileStub(name);
            benchmark::DoNotOptimize(file);
            file->RemoveReference();
        }
    }
    for (MarrowFile* stub : stubs) {
        stub->RemoveReference();
    }
    std::filesystem::remove_all(folder);
    state.SetComplexityN(files);
}
BENCHMARK(BM_MarrowRegistryRequests)->RangeMultiplier(4)->Range(1 << 8, 1 << 14)->Complexity(benchmark::oNLogN)->Unit(benchmark::kMicrosecond);

}  // namespace
