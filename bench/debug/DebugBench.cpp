// The debug screens' drawing: a full screen of debug-font text, batched,
// beside the same characters as one textured quad each; and the memory
// browser's multi-row map of a heap of 10,000 allocations.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/debug/DebugFontDisplay.h"
#include "engine/debug/MemoryBrowser.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/render/OrthogonalCamera.h"
#include "engine/render/Render3D.h"
#include "engine/render/RenderEngine.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/textures/TextureManager.h"
#include "platform/gx/GX.h"
#include "platform/os/OSTime.h"

namespace {

// Times drawing on a device that the first case to run starts and the later ones reuse. The two
// text cases draw the same 80 x 28 grid of characters, one with a call per row and one with a call
// per character. The heap case builds a made-up allocation list once and then draws only its map.
// Each pass ends with GXDrawDone, so the drawing is finished inside the measured time.
constexpr int kColumns = 80;
constexpr int kRows = 28;

// The device and the debug font, started once for the whole run, its lock held.
struct Device {
    Device() {
        OSSetVirtualTime(true);
        BackBufferDescription d;
        // Without v-sync, a pass is not stretched to the display's refresh.
        d.vSync = false;
        RenderDevice::Instance()->Init(d);
        RenderEngine::Instance()->Init();
        TextureManager::Instance()->Init();
        ShaderManager::Instance()->Init();
        Render3D::Init();
        DebugFontDisplay::Init();
        // Taken after the last Init and never released here, so the cases draw with the lock
        // already held.
        RenderDevice::Instance()->GetCriticalSection().Lock();
        camera = new OrthogonalCamera();
        camera->Update(0.0f);
        RenderEngine::Instance()->PushCamera(camera);
        states.Set(RenderState::CullMode, s32(GX_CULL_NONE));
        // No matching end follows: all cases draw within the frame begun here.
        RenderDevice::Instance()->GetBackBuffer()->BeginRender();
        for (int row = 0; row < kRows; ++row) {
            std::string line;
            // Codes 33 to 126, the printable ASCII characters without the space, so no cell is
            // blank. Row 0 runs from '!' to 'p' and row 1 goes on with 'q', returning to '!' at
            // column 14.
            for (int column = 0; column < kColumns; ++column) line += char(33 + (row * kColumns + column) % 94);
            lines.push_back(line);
        }
    }
    OrthogonalCamera* camera;
    RenderStatesBuffer states;
    std::vector<std::string> lines;
};

Device& TheDevice() {
    // Built on the first call. The cases call this before their loops, which keeps the start-up
    // out of the timings.
    static Device device;
    return device;
}

void BM_TextScreenRenderString(benchmark::State& state) {
    Device& device = TheDevice();
    for (auto _ : state) {
        for (int row = 0; row < kRows; ++row) {
            DebugFontDisplay::RenderString(device.lines[row].c_str(), 0.0f, float(row * 16), ColorRGBA::WHITE, 1.0f);
        }
        // Waits for the graphics processor. Without it a pass would measure little more than
        // issuing the commands.
        GXDrawDone();
    }
    // One item is one character, 2,240 a pass in both text cases, so their item rates compare
    // directly.
    state.SetItemsProcessed(state.iterations() * kColumns * kRows);
}
BENCHMARK(BM_TextScreenRenderString)->Unit(benchmark::kMillisecond);

// Reference: every character as its own textured quad.
void BM_TextScreenRender3DQuads(benchmark::State& state) {
    Device& device = TheDevice();
    const unsigned colours[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    for (auto _ : state) {
        for (int row = 0; row < kRows; ++row) {
            const std::string& line = device.lines[row];
            for (int column = 0; column < kColumns; ++column) {
                const unsigned c = static_cast<unsigned char>(line[column]);
                const float x = float(column * 8), y = float(row * 16);
                // The font texture is addressed as 32 columns by 8 rows in character order: 'A'
                // (65) is column 1, row 2, so u = 1/32 and v = 0.25.
                const float u = float(c % 32) / 32.0f, v = float(c / 32) / 8.0f;
                // Corners go round the 8 x 16 cell from (x, y), and uv below must keep the same
                // order.
                const Vector3 corners[4] = {{x, y, 0}, {x + 8, y, 0}, {x + 8, y + 16, 0}, {x, y + 16, 0}};
                const Vector2 uv[4] = {{u, v}, {u + 1.0f / 32, v}, {u + 1.0f / 32, v + 0.125f}, {u, v + 0.125f}};
                Render3D::InternalRenderQuad(corners, colours, uv, DebugFontDisplay::GetFontTexture());
            }
        }
        GXDrawDone();
    }
    state.SetItemsProcessed(state.iterations() * kColumns * kRows);
}
BENCHMARK(BM_TextScreenRender3DQuads)->Unit(benchmark::kMillisecond);

// A 24 MB heap of 10,000 allocations of mixed sizes with gaps, on the map of
// a 640 x 456 screen.
void BM_HeapMapMultiRow10000(benchmark::State& state) {
    // Called for its effect alone: the device must be up and the frame begun before the map is
    // drawn.
    TheDevice();
    constexpr u32 kCount = 10000, kTotal = 24u << 20;
    // Supplies only a start address. The allocations' addresses are computed from it as integers,
    // so no 24 MB block is needed.
    static unsigned char base[1];
    std::vector<Heap::AllocationInfo> allocations(kCount);
    std::vector<MemoryBrowser::ItemRect> rects(kCount);
    uintptr_t offset = 0;
    for (u32 k = 0; k < kCount; ++k) {
        // Sizes run from 64 to 3,063 bytes in a scattered but repeatable order: 64, 1983, 902 and
        // so on. With the gaps they stay below about 18 MB, inside kTotal.
        const u32 size = 64 + (k * 7919u) % 3000;
        allocations[k] = {reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(base) + offset), size, base, kTotal, false};
        // The gap is 256 bytes after every third allocation, starting with the first, and 16 after
        // the others. The second one therefore starts at 64 + 256 = 320, the third at 320 + 1983 +
        // 16 = 2319.
        offset += size + (k % 3 == 0 ? 256 : 16);
    }
    MemoryBrowser::HeapInfo info{};
    // These point into the two vectors, which must not be resized while info is in use.
    info.allocations = allocations.data();
    info.itemRects = rects.data();
    info.count = kCount;
    info.totalSize = kTotal;
    info.lowestAddress = reinterpret_cast<uintptr_t>(base);
    MemoryBrowser::BrowseState browse;
    browse.selected = kCount / 2;
    const IRect area(40, 60, 560, 168);
    for (auto _ : state) {
        MemoryBrowser::RenderHeapItemsMultiRow(&info, area, browse);
        GXDrawDone();
    }
    state.counters["rows"] = browse.rowCount;
}
BENCHMARK(BM_HeapMapMultiRow10000)->Unit(benchmark::kMillisecond);

}  // namespace
