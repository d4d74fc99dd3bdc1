// BoidGroup::Update of 10 and 100 birds (steering, the distance table and the
// birds' own animation updates) beside the distance table alone, the part
// that grows with the square of the flock, over the same bird positions.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "animation_format/writer/MarrowDescription.h"
#include "animation_format/writer/MarrowFileWriter.h"
#include "base/core/Random.h"
#include "base/files/FileSystem.h"
#include "base/files/MemoryFile.h"
#include "base/serialization/CastManager.h"
#include "base/serialization/XmlSerializerToObject.h"
#include "effects/Boid.h"
#include "effects/BoidGroup.h"
#include "engine/animation/Marrow.h"
#include "engine/animation/MarrowUtil.h"
#include "engine/render/RenderEngine.h"
#include "engine/shaders/MaterialShaderAssembly.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/textures/TextureManager.h"
#include "platform/dvd/DVD.h"

namespace {

// Builds a small flying bird, loads flocks of it and measures them. The text below is turned into
// a model file in a temporary folder, which becomes the disc root before the engine services
// start. World() does that once, on its first call, and both benchmarks then get their birds from
// Flock, which seeds the random numbers the same way each time. The loading stands outside the
// timed loops.
const char* const kBoidBenchBird =
    "<marrow><skeleton name=\"R\"><bone name=\"body\" position=\"0 0 0\"/>"
    "<bone name=\"wing\" parent=\"body\" position=\"1 0 0\"/></skeleton>"
    "<mesh name=\"M\" members=\"Position Normal BoneWeights BoneIndices TextureCoordinates0\">"
    "<vertex Position=\"0 0 0\" Normal=\"0 1 0\" BoneWeights=\"255 0 0 0\" BoneIndices=\"0 0 0 0\" TextureCoordinates0=\"0 0\"/>"
    "<vertex Position=\"1 0 0\" Normal=\"0 1 0\" BoneWeights=\"255 0 0 0\" BoneIndices=\"1 0 0 0\" TextureCoordinates0=\"1 0\"/>"
    "<vertex Position=\"0 0 1\" Normal=\"0 1 0\" BoneWeights=\"255 0 0 0\" BoneIndices=\"0 0 0 0\" TextureCoordinates0=\"0 1\"/>"
    "<bind bone=\"body\"/><bind bone=\"wing\"/><triangles material=\"0\" indices=\"0 1 2\"/><material name=\"B\"/></mesh>"
    "<material name=\"B\"/><model name=\"Bird\" skeleton=\"R\"><mesh name=\"M\"/></model>"
    "<animation name=\"flap\" duration=\"0.6\" timestep=\"0.05\"><group name=\"Bird\"><track bone=\"wing\">"
    "<key time=\"0\" position=\"1 0 0\" orientation=\"0 0 0 1\"/>"
    "<key time=\"0.6\" position=\"1 0 0\" orientation=\"0 0 0.5 0.8660254\"/></track></group></animation></marrow>";

// A disc folder holding the bird, and the engine parts a flock loads with.
struct BoidBenchWorld {
    // The bird is written before the disc root is set and the services start, so it is in place
    // when Flock asks for it by its disc path.
    BoidBenchWorld() {
        // The process id in the name keeps two runs at the same time out of each other's folder.
        folder = std::filesystem::temp_directory_path() / ("boid_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "birds");
        std::string error;
        auto tree = marrow::BuildTreeFromDescription(kBoidBenchBird, &error);
        std::vector<u8> bytes;
        // A null tree stops the test before tree->Root is read. Either failure ends the process,
        // since no flock could load without the bird.
        if (!tree || !marrow::WriteMarrowFile(tree->Root, marrow::file_writer_options{}, &bytes, &error)) std::abort();
        // The stream is a temporary: it closes at the end of this statement, which puts the bytes
        // on disk before anything reads them.
        std::ofstream(folder / "birds/bird.mrw", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        DVDSetRoot(folder.string().c_str());
        FileSystem::Instance()->Init();
        CastManager::Instance()->Init();
        RenderEngine::Instance()->Init();
        ShaderManager::Instance()->Init();
        MaterialShaderAssembly::Init();
        TextureManager::Instance()->Init();
        Marrow::Init();
        MarrowUtil::Init();
    }
    // Runs at normal process exit, because World() keeps the object as a static; the flocks are
    // locals of the benchmarks and are gone by then.
    ~BoidBenchWorld() { std::filesystem::remove_all(folder); }

    // Reads the settings through the XML serializer, as text built around `count`. The seed is
    // global and is set before the group exists, so two flocks of one size draw from the same
    // random sequence. The caller owns the result.
    std::unique_ptr<BoidGroup> Flock(int count) {
        Random::SetSeed(1);
        auto group = std::make_unique<BoidGroup>();
        std::string text = "<R><Section id=\"BoidGroup\"><Section id=\"Boid File\"><V id=\"Filename\" "
                           "val=\"/birds/bird.mrw\"/></Section><V id=\"Count\" val=\"" + std::to_string(count) +
                           "\"/><V id=\"Radius\" val=\"30\"/><V id=\"SWARM_RADIUS\" val=\"12\"/></Section></R>";
        // `text` is declared before the file and the reader and so outlives both.
        MemoryFile file(reinterpret_cast<unsigned char*>(text.data()), u32(text.size()), false);
        XmlSerializerToObject reader(&file);
        group->Serialize(&reader);
        return group;
    }

    std::filesystem::path folder;
};

BoidBenchWorld& World() {
    static BoidBenchWorld world;
    return world;
}

void BM_BoidGroupUpdate(benchmark::State& state) {
    std::unique_ptr<BoidGroup> group = World().Flock(int(state.range(0)));
    for (auto _ : state) {
        // The flock is not reset between iterations: each one carries on from the last, so 600
        // iterations cover 10 simulated seconds.
        group->Update(1.0f / 60.0f);
        benchmark::ClobberMemory();
    }
    // Items are birds: 1,000 iterations over 100 birds count as 100,000.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BoidGroupUpdate)->Arg(10)->Arg(100);

// The reference: the symmetric distance table over the same birds' positions.
void BM_BoidDistanceTableAlone(benchmark::State& state) {
    std::unique_ptr<BoidGroup> group = World().Flock(int(state.range(0)));
    std::vector<Vector3> positions;
    // Copied once, straight after loading, so the timed loop reads a packed array and follows no
    // Boid pointers.
    for (const Boid* bird : group->GetBoids()) positions.push_back(bird->GetPosition());
    const size_t n = positions.size();
    // Row by row: the distance between birds 2 and 7 of 10 is at 27 and again at 72.
    std::vector<float> table(n * n);
    for (auto _ : state) {
        for (size_t i = 0; i < n; ++i) {
            table[i * n + i] = 0.0f;
            // Starting past i takes each pair once: 45 lengths for 10 birds, 4,950 for 100.
            for (size_t j = i + 1; j < n; ++j) {
                const float d = (positions[j] - positions[i]).Length();
                table[i * n + j] = d;
                table[j * n + i] = d;
            }
        }
        // Handing out the pointer makes the table visible to the outside, and the clobber then
        // counts as a read of it, so the compiler must keep the stores.
        benchmark::DoNotOptimize(table.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BoidDistanceTableAlone)->Arg(10)->Arg(100);

}  // namespace
