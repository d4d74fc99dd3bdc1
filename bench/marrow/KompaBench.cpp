// Kompa0 and Kompa1 section decoding against zlib's uncompress of the same
// bytes (compressed at level 6) in the same run, on animation-like data and
// text of 64 KB and 1 MB; and whole-file loads of a native file against a
// 32-bit file (the conversion path) and compressed native files.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "animation_format/MarrowFile.h"
#include "animation_format/MarrowKompa0.h"
#include "animation_format/MarrowKompa1.h"
#include "animation_format/writer/MarrowFileWriter.h"
#include "animation_format/writer/MarrowSampleTrees.h"
#include "animation_format/writer/MarrowTreeBuilder.h"
#include "platform/marrow/MarrowLog.h"

namespace {

using namespace marrow;

// Input for one codec run. The two stops are byte offsets that cut Bytes into [0, Stop16),
// [Stop16, Stop8) and [Stop8, end). The same stops must go to the compressor and to the
// decompressor.
struct section_data {
    std::vector<u8> Bytes;
    s32 Stop16 = 0;
    s32 Stop8 = 0;
};

// Curve-like floats, then 16-bit indices, then names: the three regions.
section_data AnimationLike(std::size_t Size) {
    // The fixed seed gives the same bytes on each call, so the Kompa and zlib benchmarks work on
    // equal input although each builds its own.
    section_data d;
    std::mt19937 rng(3);
    while (d.Bytes.size() < Size / 2) {
        // The phase follows the byte count, so each 4-byte float moves it by 0.01 radian. The
        // noise is a multiple of 0.0625, at most 0.4375, which keeps neighbouring values close but
        // not equal.
        f32 value = std::sin(f32(d.Bytes.size()) * 0.0025f) * 50.0f + f32(rng() % 8) * 0.0625f;
        u8 raw[4];
        std::memcpy(raw, &value, 4);
        d.Bytes.insert(d.Bytes.end(), raw, raw + 4);
    }
    // Taken from the real length, so the boundary falls after a whole float. For 64 KB it is
    // 32768.
    d.Stop16 = s32(d.Bytes.size());
    while (d.Bytes.size() < Size * 3 / 4) {
        // The base rises by one every three indices and the random part adds 0 to 2. At byte 32768
        // the base is 5461. In the 1 MB input the sum passes 65535 and the cast wraps it.
        u16 index = u16(d.Bytes.size() / 6 + rng() % 3);
        // Low byte first: 5463 (0x1557) is stored as 0x57, 0x15.
        d.Bytes.push_back(u8(index));
        d.Bytes.push_back(u8(index >> 8));
    }
    d.Stop8 = s32(d.Bytes.size());
    const char* names[] = {"Bip01 L Thigh", "Bip01 R Calf", "Spine2", "Neck", "L Clavicle", "Pelvis"};
    while (d.Bytes.size() < Size) {
        const char* name = names[rng() % 6];
        // The extra byte copies the terminating zero, so the names lie one after another as C
        // strings.
        d.Bytes.insert(d.Bytes.end(), name, name + std::strlen(name) + 1);
    }
    // The last name may run past Size. Cutting it keeps the length exact, at the price of a
    // possibly incomplete final name.
    d.Bytes.resize(Size);
    return d;
}

section_data Text(std::size_t Size) {
    const char* words[] = {"squat ", "lunge ", "breathe ", "and ", "hold ", "for ", "three ", "counts, ", "then ",
                           "relax.\n"};
    std::mt19937 rng(5);
    section_data d;
    // Unlike the names above, the words are joined without their terminators, so the result reads
    // as running text.
    while (d.Bytes.size() < Size) {
        const char* w = words[rng() % 10];
        d.Bytes.insert(d.Bytes.end(), w, w + std::strlen(w));
    }
    d.Bytes.resize(Size);
    // With both stops at zero the first two regions are empty and the whole text belongs to the
    // last one.
    d.Stop16 = 0;
    d.Stop8 = 0;
    return d;
}

section_data Input(benchmark::State& State) {
    // The second argument is in KB: 64 becomes 65536 bytes.
    const std::size_t size = std::size_t(State.range(1)) << 10;
    return State.range(0) == 0 ? AnimationLike(size) : Text(size);
}

// Algorithm 0 selects Kompa0, and another value selects Kompa1. Encoding happens once before the
// loop, so only decoding is timed.
template <int Algorithm>
void BM_KompaDecode(benchmark::State& State) {
    section_data data = Input(State);
    std::vector<u8> stored;
    const s32 size = s32(data.Bytes.size());
    bool encoded = Algorithm == 0 ? Kompa0Compress(false, data.Bytes.data(), size, data.Stop16, data.Stop8, &stored)
                                  : Kompa1Compress(false, data.Bytes.data(), size, data.Stop16, data.Stop8, &stored);
    std::vector<u8> out(data.Bytes.size());
    if (!encoded) {
        // Leaving here keeps the decoder from running on the output of a failed encoding.
        State.SkipWithError("encoding failed");
        return;
    }
    for (auto _ : State) {
        bool ok = Algorithm == 0 ? Kompa0Decompress(false, s32(stored.size()), stored.data(), data.Stop16, data.Stop8,
                                                    size, out.data())
                                 : Kompa1Decompress(false, s32(stored.size()), stored.data(), data.Stop16, data.Stop8,
                                                    size, out.data());
        // The result is only kept alive here, not tested, so that the loop measures decoding
        // alone. The comparison after the loop finds wrong output.
        benchmark::DoNotOptimize(ok);
        benchmark::ClobberMemory();
    }
    // Each pass overwrites out, so this checks the bytes left by the last one.
    if (out != data.Bytes) {
        State.SkipWithError("decoded bytes differ");
    }
    // Counts decoded bytes, not stored ones, so rates stay comparable between codecs with
    // different ratios.
    State.SetBytesProcessed(s64(State.iterations()) * size);
    // Stored size over decoded size, so smaller is better: 16 KB stored for 64 KB gives 0.25.
    State.counters["ratio"] = f64(stored.size()) / f64(size);
}

void BM_ZlibUncompress(benchmark::State& State) {
    section_data data = Input(State);
    // Room for zlib's worst case. compress2 then replaces bound with the length it wrote, and the
    // buffer is trimmed to that.
    uLongf bound = compressBound(uLong(data.Bytes.size()));
    std::vector<u8> stored(bound);
    compress2(stored.data(), &bound, data.Bytes.data(), uLong(data.Bytes.size()), 6);
    stored.resize(bound);
    std::vector<u8> out(data.Bytes.size());
    for (auto _ : State) {
        // Must be set again in each pass: uncompress reads it as the capacity of out and
        // overwrites it with the decoded length.
        uLongf length = uLongf(out.size());
        int status = uncompress(out.data(), &length, stored.data(), uLong(stored.size()));
        benchmark::DoNotOptimize(status);
        benchmark::ClobberMemory();
    }
    State.SetBytesProcessed(s64(State.iterations()) * s64(data.Bytes.size()));
    State.counters["ratio"] = f64(stored.size()) / f64(data.Bytes.size());
}

// Arguments: {0 animation-like | 1 text, size in KB}.
void Sizes(benchmark::internal::Benchmark* B) {
    // Registers the four pairs of kind and size. Input reads them back as range(0) and range(1),
    // so the order matters.
    for (int kind : {0, 1}) {
        for (int kilobytes : {64, 1024}) {
            B->Args({kind, kilobytes});
        }
    }
    B->ArgNames({"text", "KB"});
}

// Name replaces the templated function name in the report.
BENCHMARK(BM_KompaDecode<0>)->Name("BM_Kompa0Decode")->Apply(Sizes);
BENCHMARK(BM_KompaDecode<1>)->Name("BM_Kompa1Decode")->Apply(Sizes);
BENCHMARK(BM_ZlibUncompress)->Apply(Sizes);

// A tree of realistic size: meshes of the sample's mixed vertex type.
std::vector<u8> LoadFile(s32 PointerSize, u32 Compression) {
    tree_builder builder;
    const s32 meshCount = 32;
    const s32 vertexCount = 512;
    void* meshes = builder.NewPointerArray(meshCount);
    for (s32 m = 0; m < meshCount; ++m) {
        // The vertex layout is known only through its type definition, so the array is addressed
        // as bytes with the stride taken from GetTotalObjectSize.
        auto* vertices = static_cast<u8*>(builder.New(sample::VertexType, vertexCount));
        const s32 size = GetTotalObjectSize(sample::VertexType);
        for (s32 v = 0; v < vertexCount; ++v) {
            tree_builder::Set<f32>(sample::VertexType, vertices + v * size, "Position", f32(v) * 0.5f, 0);
            tree_builder::Set<s16>(sample::VertexType, vertices + v * size, "Normal", s16(v), 1);
        }
        void* mesh = builder.New(sample::MeshType);
        builder.SetString(sample::MeshType, mesh, "Name", "mesh");
        tree_builder::SetArray(sample::MeshType, mesh, "Vertices", vertexCount, vertices);
        // Three indices per vertex, 1536 per mesh. They are not filled in, so they keep the
        // contents New gave them.
        tree_builder::SetArray(sample::MeshType, mesh, "Indices", vertexCount * 3,
                               builder.New(sample::IndexType, vertexCount * 3));
        tree_builder::SetSlot(meshes, m, mesh);
    }
    void* root = builder.New(sample::FileType);
    builder.SetString(sample::FileType, root, "Name", "bench");
    tree_builder::SetArray(sample::FileType, root, "Meshes", meshCount, meshes);
    file_writer_options options;
    options.PointerSize = PointerSize;
    // The compressor is built with the byte order held in options, so a change of that order has
    // to come before this line.
    options.CompressSection = KompaSectionCompressor(Compression, options.ByteOrder);
    std::vector<u8> bytes;
    std::string error;
    WriteMarrowFile(variant{sample::FileType, root}, options, &bytes, &error);
    return bytes;
}

void Load(benchmark::State& State, s32 PointerSize, u32 Compression) {
    std::vector<u8> bytes = LoadFile(PointerSize, Compression);
    // MB/s counts the native file's size for every variant, so rates compare.
    const s64 nativeSize = s64(LoadFile(64, NoCompression).size());
    // The conversion path warns on every load.
    log_callback previous;
    // The log callback is shared by the whole process, so the current one is saved here and put
    // back after the loop.
    GetLogCallback(&previous);
    SetLogCallback(log_callback{nullptr, nullptr});
    for (auto _ : State) {
        file* f = ReadEntireFileFromMemory(s32(bytes.size()), bytes.data());
        if (!f) {
            State.SkipWithError("load failed");
            // Breaks instead of returning, so that the saved callback is still restored.
            break;
        }
        // Freed inside the loop, so the time covers loading and release together.
        FreeFile(f);
    }
    SetLogCallback(previous);
    State.SetBytesProcessed(s64(State.iterations()) * nativeSize);
}

// The baseline. The other three load the same tree and differ only in pointer size or section
// compression.
void BM_LoadNative64(benchmark::State& State) { Load(State, 64, NoCompression); }
void BM_Load32BitConverted(benchmark::State& State) { Load(State, 32, NoCompression); }
void BM_LoadNative64Kompa0(benchmark::State& State) { Load(State, 64, Kompa0Compression); }
void BM_LoadNative64Kompa1(benchmark::State& State) { Load(State, 64, Kompa1Compression); }
BENCHMARK(BM_LoadNative64);
BENCHMARK(BM_Load32BitConverted);
BENCHMARK(BM_LoadNative64Kompa0);
BENCHMARK(BM_LoadNative64Kompa1);

}  // namespace
