// Reading whole files from memory: a native file (fix-ups only), the same
// tree written big-endian (region reversal and marshalling) and in the
// console's 32-bit layout (rebuilt), against memcpy of the native file's size
// in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "animation_format/MarrowFile.h"
#include "animation_format/writer/MarrowFileWriter.h"
#include "animation_format/writer/MarrowSampleTrees.h"
#include "animation_format/writer/MarrowTreeBuilder.h"
#include "platform/marrow/MarrowLog.h"

namespace {

using namespace marrow;

// A tree of realistic size: many vertex arrays of the sample's mixed type.
std::vector<u8> BigFile(bool Big, s32 PointerSize = 64) {
    tree_builder builder;
    // Twice the meshes of the tree in the Kompa benchmark: 64 times 512 gives 32768 vertices and
    // 98304 indices.
    const s32 meshCount = 64;
    const s32 vertexCount = 512;
    void* meshes = builder.NewPointerArray(meshCount);
    for (s32 m = 0; m < meshCount; ++m) {
        auto* vertices = static_cast<u8*>(builder.New(sample::VertexType, vertexCount));
        // The stride comes from the type definition, since no C++ struct describes this vertex
        // here.
        const s32 size = GetTotalObjectSize(sample::VertexType);
        for (s32 v = 0; v < vertexCount; ++v) {
            // Values vary with v, so the vertex data is not one repeated pattern.
            tree_builder::Set<f32>(sample::VertexType, vertices + v * size, "Position", f32(v), 0);
            tree_builder::Set<s16>(sample::VertexType, vertices + v * size, "Normal", s16(v), 1);
        }
        auto* indices = builder.New(sample::IndexType, vertexCount * 3);
        void* mesh = builder.New(sample::MeshType);
        builder.SetString(sample::MeshType, mesh, "Name", "mesh");
        tree_builder::SetArray(sample::MeshType, mesh, "Vertices", vertexCount, vertices);
        tree_builder::SetArray(sample::MeshType, mesh, "Indices", vertexCount * 3, indices);
        tree_builder::SetSlot(meshes, m, mesh);
    }
    void* root = builder.New(sample::FileType);
    builder.SetString(sample::FileType, root, "Name", "bench");
    tree_builder::SetArray(sample::FileType, root, "Meshes", meshCount, meshes);
    file_writer_options options;
    // Byte order and pointer size are independent options, which lets one tree give all the
    // layouts read below.
    options.ByteOrder = Big ? file_byte_order::Big : file_byte_order::Little;
    options.PointerSize = PointerSize;
    std::vector<u8> bytes;
    std::string error;
    WriteMarrowFile(variant{sample::FileType, root}, options, &bytes, &error);
    return bytes;
}

// Installs an empty callback without keeping the old one, so it stays in force for the benchmarks
// that run afterwards.
void Quiet() { SetLogCallback(log_callback{nullptr, nullptr}); }

void ReadFile(benchmark::State& State, bool Big, s32 PointerSize = 64) {
    // Comes before the loop, so that messages logged while reading do not add to the measured
    // time.
    Quiet();
    // Written once. Each pass reads from the same bytes.
    std::vector<u8> bytes = BigFile(Big, PointerSize);
    for (auto _ : State) {
        file* loaded = ReadEntireFileFromMemory(s32(bytes.size()), bytes.data());
        if (!loaded) {
            State.SkipWithError("the file did not load");
            // Breaking out before FreeFile means it is not called with a null file.
            break;
        }
        benchmark::DoNotOptimize(loaded->Sections[0]);
        // Every loaded file is released within its pass, so the time includes freeing and memory
        // does not pile up.
        FreeFile(loaded);
    }
    // Counts the size of the file actually read. The 32-bit variant is measured by its own length,
    // so compare times rather than rates against the 64-bit ones.
    State.SetBytesProcessed(s64(State.iterations()) * s64(bytes.size()));
}

void BM_ReadEntireFileFromMemory_Native(benchmark::State& State) { ReadFile(State, false); }
void BM_ReadEntireFileFromMemory_ByteReversed(benchmark::State& State) { ReadFile(State, true); }
// The console's own layout: rebuilt with 64-bit pointers while reading.
void BM_ReadEntireFileFromMemory_Console32BitBigEndian(benchmark::State& State) { ReadFile(State, true, 32); }

// A lower bound for reading: the same bytes as the native variant, moved once with no
// interpretation.
void BM_Memcpy_SameSize(benchmark::State& State) {
    std::vector<u8> bytes = BigFile(false);
    // Allocated and touched before the loop, so the copy is not charged for its first page
    // accesses.
    std::vector<u8> copy(bytes.size());
    for (auto _ : State) {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
        // Makes the compiler treat the copied bytes as observed, so it cannot drop the repeated
        // memcpy.
        benchmark::ClobberMemory();
    }
    State.SetBytesProcessed(s64(State.iterations()) * s64(bytes.size()));
}

}  // namespace

BENCHMARK(BM_ReadEntireFileFromMemory_Native);
BENCHMARK(BM_ReadEntireFileFromMemory_ByteReversed);
BENCHMARK(BM_ReadEntireFileFromMemory_Console32BitBigEndian);
BENCHMARK(BM_Memcpy_SameSize);
