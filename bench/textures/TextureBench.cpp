// Texture conversion, loading and textured drawing, each beside its reference.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "base/files/FileSystem.h"
#include "base/files/MemoryFile.h"
#include "base/image/Image.h"
#include "base/image/ImageWriter.h"
#include "base/image/ImageWriterManager.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/RenderImmediate.h"
#include "engine/device/RenderStatesCache.h"
#include "engine/device/VertexDeclaration.h"
#include "engine/render/OrthogonalCamera.h"
#include "engine/render/RenderEngine.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/shaders/TextureColorShaderMaterial.h"
#include "engine/textures/TextureManager.h"
#include "engine/textures/TextureUtil.h"
#include "platform/dvd/DVD.h"
#include "platform/gx/GX.h"
#include "platform/os/OSTime.h"

namespace {

namespace fs = std::filesystem;
using Usage = AttributeDescription::Usage;

// Swaps the extension, so "/pic.png" becomes "/pic.q5" and a load of the PNG's name is sent to the
// engine texture file beside it. A path without a dot gets ".q5" appended, because rfind then
// returns npos and substr keeps the whole string.
String ToQ5(const String& path) {
    std::string p = path.c_str();
    return String((p.substr(0, p.rfind('.')) + ".q5").c_str());
}
// Points the lookup at a path that does not exist, which leaves LoadTexture with the PNG itself to
// decode.
String ToNothing(const String&) { return String("/no/such/file.q5"); }

// The device, shaders and textures started once, a folder with a 512 x 512
// picture as PNG and as an engine texture file.
struct World {
    World() {
        OSSetVirtualTime(true);
        BackBufferDescription d;
        d.vSync = false;
        RenderDevice::Instance()->Init(d);
        RenderEngine::Instance()->Init();
        ShaderManager::Instance()->Init();
        // The process id in the folder name keeps two runs at the same time from writing over or
        // deleting each other's files.
        root = fs::temp_directory_path() / ("bench-textures-" + std::to_string(getpid()));
        fs::create_directories(root);
        // The disc root has to be this folder for "/pic.png" to name the file written below.
        DVDSetRoot(root.c_str());
        FileSystem::Instance()->Init();
        TextureManager::Instance()->Init();

        Image image(512, 512, 24);
        // Each channel keeps only the low byte. At x = 300, y = 5 the pixel is red 44, green 5 and
        // blue 41 (300 ^ 5 = 297, less 256).
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 512; ++x) image.SetPixelRGBA(x, y, ColorRGBA(u8(x), u8(y), u8(x ^ y), 255));
        // The writer gets a fixed 4 MB buffer. The raw picture is 512 * 512 * 3 = 786,432 bytes,
        // so the PNG has ample room. Tell() then gives the length really written, and only that
        // part goes to the file.
        std::vector<u8> png(4 << 20);
        MemoryFile memory(png.data(), u32(png.size()), false);
        ImageWriterManager::Instance()->FindWriter("png")->Write(&image, &memory);
        std::ofstream(root / "pic.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), memory.Tell());

        // The conversion to the engine's texel layout is done once here, so the .q5 file can hold
        // the finished storage bytes and loading it needs no PNG decoding.
        TextureBase<TextureImpl> tiled(512, 512, TEXTURE_FORMAT_RGBA8, 1, 0);
        tiled.FromImage(&image, 0);
        // A 64-byte header followed by a 4-byte payload length; the texels start at byte 68.
        // Header bytes that are not set below stay zero.
        std::vector<u8> q5(64 + 4, 0);
        // Stores a 32-bit value big-endian whatever the host's byte order: put(24, 512) writes 00
        // 00 02 00 to bytes 24 to 27.
        auto put = [&](size_t at, u32 v) {
            for (int k = 0; k < 4; ++k) q5[at + k] = u8(v >> (24 - 8 * k));
        };
        put(20, 6);
        put(24, 512);
        put(28, 512);
        put(32, 1);
        put(36, 0x100);
        // The length must equal the number of storage bytes appended next.
        put(64, tiled.GetImpl()->GetStorageBytes());
        q5.insert(q5.end(), tiled.GetImpl()->GetStorage(), tiled.GetImpl()->GetStorage() + tiled.GetImpl()->GetStorageBytes());
        std::ofstream(root / "pic.q5", std::ios::binary).write(reinterpret_cast<const char*>(q5.data()), std::streamsize(q5.size()));
        // The lock is still held when the constructor returns, so the thread that first calls
        // TheWorld() goes on to run its benchmarks holding it.
        RenderDevice::Instance()->GetCriticalSection().Lock();
    }
    // Runs at program exit, as the one World is a function static. The error_code overload is used
    // so that a folder that can't be removed does not throw out of a destructor.
    ~World() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    fs::path root;
};

// Built on the first call and shared afterwards. A benchmark that uses the device or the texture
// manager must call this first; the two plain memory benchmarks below do without it.
World& TheWorld() {
    static World world;
    return world;
}

void BM_SwizzleRgba8_1024(benchmark::State& state) {
    std::vector<u8> data(1024 * 1024 * 4, 7);
    for (auto _ : state) {
        TextureUtil::SwizzleTexture(data.data(), TEXTURE_FORMAT_RGBA8, 1024, 1024);
        // Makes the compiler treat the buffer as read here, so the writes of an iteration can't be
        // dropped as unused.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * s64(data.size()));
}
BENCHMARK(BM_SwizzleRgba8_1024)->Unit(benchmark::kMillisecond);

// Reference: copying the same bytes.
void BM_MemcpyReference_1024(benchmark::State& state) {
    // Both vectors are filled before the loop, so the first touch of their pages is not part of
    // the timed copy.
    std::vector<u8> a(1024 * 1024 * 4, 7), b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * s64(a.size()));
}
BENCHMARK(BM_MemcpyReference_1024)->Unit(benchmark::kMillisecond);

void BM_Load512FromQ5(benchmark::State& state) {
    TheWorld();
    // Static because the manager is handed its address. The pointer is cleared again after the
    // loop, so that the next benchmark does not inherit this path mapping.
    static TextureManager::PlatformPathCallback callback(&ToQ5);
    TextureManager::Instance()->SetPlatformPathCallback(&callback);
    for (auto _ : state) {
        TextureBase<TextureImpl>* t = TextureManager::Instance()->LoadTexture("/pic.png", TextureManager::MIPMAP_NONE);
        t->RemoveReference();  // unlisted: the next load reads the file again
    }
    TextureManager::Instance()->SetPlatformPathCallback(nullptr);
}
BENCHMARK(BM_Load512FromQ5)->Unit(benchmark::kMillisecond);

// Reference: the same picture decoded from PNG and converted.
void BM_Load512FromPng(benchmark::State& state) {
    TheWorld();
    // The request is the same "/pic.png" as in the .q5 benchmark; only the callback differs, so
    // the two times compare the two file forms.
    static TextureManager::PlatformPathCallback callback(&ToNothing);
    TextureManager::Instance()->SetPlatformPathCallback(&callback);
    for (auto _ : state) {
        TextureBase<TextureImpl>* t = TextureManager::Instance()->LoadTexture("/pic.png", TextureManager::MIPMAP_NONE);
        t->RemoveReference();
    }
    TextureManager::Instance()->SetPlatformPathCallback(nullptr);
}
BENCHMARK(BM_Load512FromPng)->Unit(benchmark::kMillisecond);

// N small textures (a gradient's 8 x 8) made through the manager's path for
// textures whose size comes from data, then released in creation order or in
// reverse: what unloading a movie of many small gradients costs. The deaths
// alone are timed; each takes its own record out of the manager's list.
void CreatedTexturesDie(benchmark::State& state, bool reverse) {
    TheWorld();
    const size_t n = size_t(state.range(0));
    std::vector<TextureBase<TextureImpl>*> made(n);
    for (auto _ : state) {
        // Creation is kept off the clock; only the release loop is measured.
        state.PauseTiming();
        for (size_t i = 0; i < n; ++i)
            made[i] = TextureManager::Instance()->TryCreateTexture(8, 8, TEXTURE_FORMAT_RGBA8, 1, 1);
        state.ResumeTiming();
        // With n = 256 the reverse order releases index 255 first and index 0 last. Both orders
        // release each texture exactly once.
        for (size_t i = 0; i < n; ++i) made[reverse ? n - 1 - i : i]->RemoveReference();
    }
    // Gives the library the n against which it fits the growth of the time.
    state.SetComplexityN(state.range(0));
}
void BM_CreatedTexturesDieInOrder(benchmark::State& state) { CreatedTexturesDie(state, false); }
void BM_CreatedTexturesDieInReverse(benchmark::State& state) { CreatedTexturesDie(state, true); }
// Runs at 256, 1024, 4096 and 16384 textures. Complexity() without an argument picks the
// best-fitting curve, which shows whether a single release gets dearer as the list grows.
BENCHMARK(BM_CreatedTexturesDieInOrder)
    ->RangeMultiplier(4)
    ->Range(256, 16384)
    ->Complexity()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CreatedTexturesDieInReverse)
    ->RangeMultiplier(4)
    ->Range(256, 16384)
    ->Complexity()
    ->Unit(benchmark::kMicrosecond);

// One draw holds 4 * 10,000 = 40,000 vertices. GX counts the vertices of a GXBegin in 16 bits, so
// this can't go above 16,383.
constexpr int kQuads = 10000;

// Everything both quad benchmarks share, made once and kept until the process ends. Using the same
// texture, camera and vertices is what makes their times comparable.
struct Quads {
    Quads() {
        TheWorld();
        // The attributes are added in the order in which Write() sends them: position, colour,
        // texture coordinate. That is 12 + 4 + 8 = 24 bytes a vertex, and a change here needs the
        // same change in Write() and in the direct GX setup.
        VertexDescription d;
        d.Add(AttributeDescription(Usage::USAGE_POSITION, AttributeDescription::TYPE_FLOAT32, 3, 0, 0));
        d.Add(AttributeDescription(Usage::USAGE_COLOR, AttributeDescription::TYPE_UINT8, 4, 0, 0));
        d.Add(AttributeDescription(Usage::USAGE_TEXCOORD, AttributeDescription::TYPE_FLOAT32, 2, 0, 0));
        declaration = new VertexDeclaration(d);
        texture = TextureManager::Instance()->CreateTexture(32, 32, TEXTURE_FORMAT_RGBA8, 1);
        material = new TextureColorShaderMaterial();
        material->SetTexture(texture, 0);
        shader = ShaderManager::Instance()->CreateShader("TextureColorShader");
        camera = new OrthogonalCamera();
        camera->Update(0.0f);
        RenderEngine::Instance()->PushCamera(camera);
        // Begun once for both benchmarks, so its cost stays outside their loops.
        RenderDevice::Instance()->GetBackBuffer()->BeginRender();
    }
    // Sends only vertex data, so it must run between a Begin and an End that announced kQuads * 4
    // vertices.
    static void Write() {
        for (int i = 0; i < kQuads; ++i) {
            // Spreads the quads by wrapping: i = 100 gives x = 700 % 600 = 100 and y = 1300 % 440
            // = 420.
            const f32 x = f32((i * 7) % 600), y = f32((i * 13) % 440);
            const f32 c[4][2] = {{x, y}, {x + 4, y}, {x + 4, y + 4}, {x, y + 4}};
            for (int k = 0; k < 4; ++k) {
                GXPosition3f32(c[k][0], c[k][1], 0.5f);
                GXColor1u32(0xFFFFFFFFu);
                // Corners 0 to 3 get (0,0), (1,0), (1,1) and (0,1), following the corner order of
                // c, so each quad shows the whole texture once.
                GXTexCoord2f32(f32(k == 1 || k == 2), f32(k >= 2));
            }
        }
    }
    VertexDeclaration* declaration;
    TextureBase<TextureImpl>* texture;
    TextureColorShaderMaterial* material;
    Shader* shader;
    OrthogonalCamera* camera;
};

Quads& TheQuads() {
    static Quads quads;
    return quads;
}

void BM_QuadsTextureColorShader(benchmark::State& state) {
    Quads& q = TheQuads();
    for (auto _ : state) {
        RenderImmediate::Begin(q.shader, q.material, q.declaration, PRIMITIVE_QUADS, kQuads * 4, 1);
        Quads::Write();
        RenderImmediate::End();
        // Waits until the drawing is finished; otherwise the loop would time little more than the
        // queueing of commands.
        GXDrawDone();
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(BM_QuadsTextureColorShader)->Unit(benchmark::kMillisecond);

// Reference: the same quads with the combiner, texture and vertex format set directly.
void BM_QuadsDirectGX(benchmark::State& state) {
    Quads& q = TheQuads();
    for (auto _ : state) {
        // The whole state is set again in each iteration, inside the timing, to stand against the
        // setup that RenderImmediate::Begin is given to do.
        GXSetNumChans(1);
        GXSetNumTexGens(1);
        GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
        GXSetNumTevStages(1);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
        GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
        GXLoadTexObj(q.texture->GetImpl()->GetTexObj(), GX_TEXMAP0);
        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
        GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
        GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
        GXBegin(GX_QUADS, GX_VTXFMT0, kQuads * 4);
        Quads::Write();
        GXEnd();
        GXDrawDone();
        // The calls above changed the vertex format without going through VertexDeclaration. Its
        // cache must be dropped, or a later draw could take its own format for still being set.
        VertexDeclaration::InvalidateCache();
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(BM_QuadsDirectGX)->Unit(benchmark::kMillisecond);

}  // namespace
