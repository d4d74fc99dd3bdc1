#include <gtest/gtest.h>

#include <SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "base/input/InputController.h"
#include "base/input/InputMapper.h"
#include "base/memory/HeapManager.h"
#include "base/memory/MemoryAllocation.h"
#include "base/memory/MemoryHint.h"
#include "engine/debug/MemoryBrowser.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/frame/HalcyrumApplication.h"
#include "engine/frame/HalcyrumUserApplication.h"
#include "platform/host/HostWindow.h"
#include "engine/render/OrthogonalCamera.h"
#include "engine/render/Render3D.h"
#include "engine/shaders/MaterialDescriptionRegistry.h"
#include "engine/shaders/ShaderManager.h"
#include "tests/engine/device/DeviceTestSupport.h"

namespace {

using Browser = MemoryBrowser;

// Serves the browser's inputs from a table the test sets.
class TableMapper : public InputMapper {
public:
    float ReadInput(unsigned id, int, int) override {
        if ((id >> 16) != 0x4010) return NOT_HANDLED;
        auto it = values.find(id);
        return it != values.end() ? it->second : 0.0f;
    }
    std::map<unsigned, float> values;
};

// A heap of allocations with hand-made map rectangles.
struct FakeHeap {
    std::vector<Heap::AllocationInfo> allocations;
    std::vector<Browser::ItemRect> rects;
    Browser::HeapInfo info{};

    explicit FakeHeap(std::vector<Browser::ItemRect> r = {}, u32 count = 0) : rects(std::move(r)) {
        if (count == 0) count = u32(rects.size());
        rects.resize(count);
        allocations.resize(count);
        info.allocations = allocations.data();
        info.itemRects = rects.data();
        info.count = count;
        info.totalSize = 4000;
    }
};

class MemoryBrowserInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        InputController::Instance()->RegisterInputMapper("browser test", &mapper);
        Browser::ResetKeyRepeat();
        state.mapArea = IRect(0, 0, 100, 40);
    }
    void TearDown() override {
        // Unregistering deletes: take the stack object out by replacing it.
        InputController::Instance()->RegisterInputMapper("browser test", new TableMapper());
        InputController::Instance()->UnregisterInputMapper("browser test");
    }
    // One pass with these inputs held (everything else released).
    void Pass(std::map<unsigned, float> held, float timeStep, Browser::HeapInfo* infos, unsigned count) {
        mapper.values = std::move(held);
        Browser::UpdateInput(timeStep, state, infos, count);
    }

    TableMapper mapper;
    Browser::BrowseState state;
};

}  // namespace

TEST_F(MemoryBrowserInputTest, BCyclesThroughTheHeapsAndResetsTheSelection) {
    FakeHeap heaps[3] = {FakeHeap({}, 5), FakeHeap({}, 2), FakeHeap({}, 0)};
    Browser::HeapInfo infos[3] = {heaps[0].info, heaps[1].info, heaps[2].info};
    state.selected = 3;
    const unsigned expected[] = {1, 2, 0, 1};
    for (unsigned heap : expected) {
        Pass({{Browser::kInputNextHeap, 1.0f}}, 0.016f, infos, 3);
        EXPECT_EQ(heap, state.heapIndex);
        EXPECT_EQ(0u, state.selected);
        Pass({}, 0.016f, infos, 3);
    }
    // No heaps: nothing to cycle, no division by zero.
    Pass({{Browser::kInputNextHeap, 1.0f}, {Browser::kInputRight, 1.0f}}, 0.016f, infos, 0);
    // Button 1 toggles the layout.
    Pass({{Browser::kInputToggleMap, 1.0f}}, 0.016f, infos, 3);
    EXPECT_FALSE(state.multiRow);
    Pass({{Browser::kInputToggleMap, 1.0f}}, 0.016f, infos, 3);
    EXPECT_TRUE(state.multiRow);
}

TEST_F(MemoryBrowserInputTest, LeftAndRightWrapAround) {
    FakeHeap heap({}, 4);
    Pass({}, 0.016f, &heap.info, 1);
    Pass({{Browser::kInputLeft, 1.0f}}, 0.016f, &heap.info, 1);
    EXPECT_EQ(3u, state.selected);  // left on the first selects the last
    Pass({}, 0.016f, &heap.info, 1);
    Pass({{Browser::kInputRight, 1.0f}}, 0.016f, &heap.info, 1);
    EXPECT_EQ(0u, state.selected);  // right on the last selects the first
    Pass({}, 0.016f, &heap.info, 1);
    Pass({{Browser::kInputRight, 1.0f}}, 0.016f, &heap.info, 1);
    EXPECT_EQ(1u, state.selected);
    // A heap without allocations ignores the directions.
    FakeHeap empty({}, 0);
    state.selected = 0;
    Pass({}, 0.016f, &empty.info, 1);
    Pass({{Browser::kInputLeft, 1.0f}}, 0.016f, &empty.info, 1);
    EXPECT_EQ(0u, state.selected);
}

TEST_F(MemoryBrowserInputTest, HeldDirectionRepeatsAfterThreeTenthsThenEveryTenth) {
    FakeHeap heap({}, 100);
    Pass({}, 1.0f / 32, &heap.info, 1);  // released
    std::vector<unsigned> moves;
    for (int k = 1; k <= 20; ++k) {
        const unsigned before = state.selected;
        Pass({{Browser::kInputRight, 1.0f}}, 1.0f / 32, &heap.info, 1);
        if (state.selected != before) moves.push_back(k);
    }
    // Held 0.35 s (11 passes of 1/32 s): at the press and once after 0.3 s
    // (passes 1 and 10); then every 0.1 s, the remainder carried over.
    EXPECT_EQ((std::vector<unsigned>{1, 10, 13, 17, 20}), moves);
    // Released: the next press moves at once.
    Pass({}, 1.0f / 32, &heap.info, 1);
    const unsigned before = state.selected;
    Pass({{Browser::kInputRight, 1.0f}}, 1.0f / 32, &heap.info, 1);
    EXPECT_EQ(before + 1, state.selected);
}

TEST_F(MemoryBrowserInputTest, BlinkFadesBetweenOneAndAFifth) {
    FakeHeap heap({}, 1);
    EXPECT_EQ(1.0f, state.blink);
    Pass({}, 0.25f, &heap.info, 1);
    EXPECT_FLOAT_EQ(0.5f, state.blink);
    Pass({}, 0.25f, &heap.info, 1);
    EXPECT_NEAR(0.0f, state.blink, 1e-6);
    EXPECT_EQ(1.0f, state.blinkDirection);
    Pass({}, 0.25f, &heap.info, 1);
    Pass({}, 0.25f, &heap.info, 1);
    EXPECT_EQ(1.0f, state.blink);
    EXPECT_EQ(-1.0f, state.blinkDirection);
}

TEST_F(MemoryBrowserInputTest, FindNearestItemGeometry) {
    // A 100 x 40 map of three rows: 0 | 1 across rows 0 and 1 | 2 | 3 in row 2.
    FakeHeap heap({
        {0, 0, 50, 4, 0, 0},
        {50, 0, 20, 8, 0, 1},
        {20, 4, 80, 8, 1, 1},
        {10, 8, 30, 12, 2, 2},
    });
    struct Case {
        unsigned x, row, current;
        bool upward;
        unsigned expected;
    };
    const Case cases[] = {
        {0, 1, 0, false, 1},    // row 1 at x 0: the tail of item 1
        {20, 1, 1, false, 2},   // x 20 is covered by item 1's end (current: skipped) and item 2's start
        {20, 2, 2, false, 3},
        {10, 0, 3, false, 0},   // wrapped round to the first row
        {0, 2, 0, true, 3},     // nothing covers (0, 2): the nearest start, one row up counts most
        {60, 0, 2, true, 1},    // covered by item 1's first row
        {99, 2, 3, false, 0},   // nothing below the last row: rows above count from the top
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, Browser::FindNearestItem(c.x, c.row, c.current, heap.info, state, c.upward))
            << c.x << "," << c.row << " from " << c.current;
    }
    // A single item stays selected.
    FakeHeap one({{0, 0, 10, 4, 0, 0}});
    EXPECT_EQ(0u, Browser::FindNearestItem(5, 0, 0, one.info, state, false));
}

TEST_F(MemoryBrowserInputTest, DownAndUpMoveBetweenRowsAndWrap) {
    FakeHeap heap({
        {0, 0, 50, 4, 0, 0},
        {50, 0, 20, 8, 0, 1},
        {20, 4, 80, 8, 1, 1},
        {10, 8, 30, 12, 2, 2},
    });
    state.rowCount = 3;
    state.selected = 2;
    Pass({}, 0.016f, &heap.info, 1);
    Pass({{Browser::kInputDown, 1.0f}}, 0.016f, &heap.info, 1);
    EXPECT_EQ(3u, state.selected);
    Pass({}, 0.016f, &heap.info, 1);
    Pass({{Browser::kInputDown, 1.0f}}, 0.016f, &heap.info, 1);
    EXPECT_EQ(0u, state.selected);  // from the last row to the first
    Pass({}, 0.016f, &heap.info, 1);
    Pass({{Browser::kInputUp, 1.0f}}, 0.016f, &heap.info, 1);
    EXPECT_EQ(3u, state.selected);  // from the first row to the last
    // Without a drawn map (no rows) up and down do nothing.
    state.rowCount = 0;
    Pass({}, 0.016f, &heap.info, 1);
    Pass({{Browser::kInputUp, 1.0f}}, 0.016f, &heap.info, 1);
    EXPECT_EQ(3u, state.selected);
}

namespace {

class MemoryBrowserMapTest : public devicetest::OrthoScreenTest {
protected:
    static u32 Pixel(unsigned x, unsigned y) {
        const GXColor c = GXHostReadEfbColor(x, y);
        return u32(c.r) << 16 | u32(c.g) << 8 | c.b;
    }
};

}  // namespace

TEST_F(MemoryBrowserMapTest, AllocationCrossingARowIsTwoSegmentsHighlightedAsAWhole) {
    // 100 x 40 pixels for 16,000 bytes: 4 bytes a pixel, 1,600 bytes a row of 4 pixels.
    static unsigned char region[16000];
    FakeHeap heap({}, 3);
    heap.info.totalSize = 16000;
    heap.info.lowestAddress = reinterpret_cast<uintptr_t>(region);
    heap.allocations[0] = {region, 800, region, 16000, false};         // row 0, x 0..50
    heap.allocations[1] = {region + 800, 2000, region, 16000, false};  // x 50..100, then row 1 x 0..75
    heap.allocations[2] = {region + 3200, 100, region, 16000, false};  // row 2, x 0..6.25
    const IRect area(200, 100, 100, 40);
    Browser::BrowseState state;
    state.selected = 1;
    state.blink = 0.0f;  // no highlight yet
    Browser::RenderHeapItemsMultiRow(&heap.info, area, state);
    EXPECT_EQ(3u, state.rowCount);
    const Browser::ItemRect& crossing = heap.rects[1];
    EXPECT_EQ(250, crossing.startX);
    EXPECT_EQ(100, crossing.startY);
    EXPECT_EQ(0u, crossing.startRow);
    EXPECT_EQ(1u, crossing.endRow);
    EXPECT_EQ(275, crossing.endX);
    EXPECT_EQ(108, crossing.endY);
    // Colours of allocations 0 and 1 (red 30 + 2521k mod 170, blue 10 + 9269k mod 130).
    const u32 first = 30u << 16 | 10u, second = u32(30 + 2521 % 170) << 16 | u32(10 + 9269 % 130);
    EXPECT_EQ(first, Pixel(210, 101));
    EXPECT_EQ(second, Pixel(260, 101));
    EXPECT_EQ(second, Pixel(210, 105));
    EXPECT_EQ(0x00FF00u, Pixel(280, 105));  // free memory
    EXPECT_EQ(0x00FF00u, Pixel(250, 113));
    // Highlighted: both segments white, the others not.
    state.blink = 1.0f;
    Browser::RenderHeapItemsMultiRow(&heap.info, area, state);
    EXPECT_EQ(0xFFFFFFu, Pixel(260, 101));
    EXPECT_EQ(0xFFFFFFu, Pixel(210, 105));
    EXPECT_EQ(first, Pixel(210, 101));
    EXPECT_EQ(0x00FF00u, Pixel(280, 105));
    // Markers beside the map at the start of the selection.
    EXPECT_EQ(0xFFFFFFu, Pixel(251, 95));   // above
    EXPECT_EQ(0xFFFFFFu, Pixel(251, 145));  // below
    EXPECT_EQ(0xFFFFFFu, Pixel(195, 101));  // left
    EXPECT_EQ(0xFFFFFFu, Pixel(305, 101));  // right

    // One row: strips over the whole height.
    state.blink = 0.0f;
    Browser::RenderHeapItemsSingleRow(&heap.info, area, state);
    EXPECT_EQ(1u, state.rowCount);
    EXPECT_EQ(second, Pixel(215, 130));  // bytes 800..2800 of 16,000: x 5..17.5
    EXPECT_EQ(first, Pixel(202, 135));
    EXPECT_EQ(0x00FF00u, Pixel(260, 120));
    EXPECT_EQ(0u, GXHostGetError()) << GXHostGetErrorText();
}

// Run by OutOfMemoryProgramTest in a process of its own: exhausts MEM2 and
// DEFAULT through the allocator with the frame's out-of-memory callback.
TEST(MemoryBrowserProgram, DISABLED_ExhaustHeaps) {
    Browser::ReserveSnapshotMemory();
    MemoryAllocation::outOfMemCallback = &HalcyrumApplication::OnOutOfMem;
    MemoryHint::PushHeap(1, 0);
    for (int i = 0; i < 100000; ++i) MemoryAllocation::Alloc(1 << 20, nullptr, 0, false, 16);
    std::fprintf(stderr, "still running\n");
}

TEST(MemoryBrowserProgramTest, OutOfMemoryPrintsTheMessageAndEveryHeapOnceThenEnds226) {
    const std::string command = std::string(HALC_BINARY_DIR) +
                                "/bin/test_engine --gtest_also_run_disabled_tests "
                                "--gtest_filter=MemoryBrowserProgram.DISABLED_ExhaustHeaps 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(nullptr, pipe);
    std::string output;
    std::array<char, 512> buffer{};
    while (fgets(buffer.data(), int(buffer.size()), pipe) != nullptr) output += buffer.data();
    const int raw = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(raw)) << output;
    EXPECT_EQ(226, WEXITSTATUS(raw)) << output;
    auto count = [&](const std::string& text) {
        size_t n = 0;
        for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(1u, count("Out of Memory (Heap: 1 Size: 1048576 bytes)\n")) << output;
    EXPECT_EQ(1u, count("Heap: DEFAULT, ")) << output;
    EXPECT_EQ(1u, count("Heap: MEM2, ")) << output;
    EXPECT_EQ(count("\nHeap: "), count("\n  Free: ")) << output;
    EXPECT_EQ(0u, count("still running")) << output;
    // DEFAULT is full: its biggest free block is under the request.
    const size_t line = output.find("Heap: DEFAULT, ");
    ASSERT_NE(std::string::npos, line);
    EXPECT_NE(std::string::npos, output.find("Total size: 24.00 MB", line)) << output;
}

namespace {

unsigned char userBlock[64];

// A heap type served by callbacks: two allocations, listed backwards.
unsigned ListTwo(void* pairs, unsigned capacity) {
    auto* out = static_cast<MemoryBrowser::UserAllocation*>(pairs);
    if (out != nullptr && capacity >= 2) {
        out[0] = {userBlock + 32, 16};
        out[1] = {userBlock, 8};
    }
    return 2;
}

unsigned ReenterBrowser(void*, unsigned) {
    MemoryBrowser::Run("Out of Memory inside the browser", false);
    return 0;
}

}  // namespace

TEST(MemoryBrowserHeadlessTest, WithAllowExitItPrintsAndReturnsAndListsUserHeapTypes) {
    HeapManager::HeapFunctions functions;
    functions.listAllocations = &ListTwo;
    ASSERT_TRUE(HeapManager::DoAddHeapType(11, nullptr, functions));
    // The program's block: the heaps listed before the user type (the
    // default heap holds thousands of blocks when the program routes its
    // memory) must leave room for it.
    Browser::ReserveSnapshotMemory();
    Browser::HeapInfo infos[Browser::kMaxHeaps];
    const unsigned count = Browser::CollectInfos(infos);
    const Browser::HeapInfo* user = nullptr;
    for (unsigned i = 0; i < count; ++i) {
        if (infos[i].heapType == 11) user = &infos[i];
    }
    ASSERT_NE(nullptr, user);
    EXPECT_STREQ("User HeapType", user->name);
    ASSERT_EQ(2u, user->count);
    EXPECT_EQ(userBlock, user->allocations[0].address);  // sorted by address
    EXPECT_EQ(8u, user->allocations[0].size);
    EXPECT_EQ(userBlock + 32, user->allocations[1].regionStart);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(userBlock), user->lowestAddress);

    testing::internal::CaptureStderr();
    EXPECT_TRUE(Browser::Run("Out of Memory (Heap: 11 Size: 64 bytes)", true));
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, printed.find("Out of Memory (Heap: 11 Size: 64 bytes)\n")) << printed;
    EXPECT_NE(std::string::npos, printed.find("Heap: User HeapType, 2 allocations, ")) << printed;
    HeapManager::RemoveHeapType(11);

    // A snapshot larger than the block is cut to what fits, never written past it.
    Browser::ReserveSnapshotMemory(sizeof(Heap::AllocationInfo) + sizeof(Browser::ItemRect));
    unsigned listed = 0;
    for (unsigned i = 0, n = Browser::CollectInfos(infos); i < n; ++i) listed += infos[i].count;
    EXPECT_LE(listed, 1u);
    Browser::ReleaseSnapshotMemory();
}

TEST(MemoryBrowserDeathTest, RunningOutAgainInsideTheBrowserIsFatal) {
    EXPECT_EXIT(
        {
            HeapManager::HeapFunctions functions;
            functions.listAllocations = &ReenterBrowser;
            HeapManager::DoAddHeapType(12, nullptr, functions);
            Browser::Run("Out of Memory (Heap: 0 Size: 1 bytes)", false);
        },
        testing::ExitedWithCode(226), "Out of Memory inside the browser");
}

namespace {

std::atomic<bool> firstInside{false};
std::atomic<bool> secondDone{false};

// The first browser's snapshot waits here until the second thread has run
// out. Relaxed: the flags order nothing between the two threads, so the
// browser's own guard is all that keeps them apart (and a race detector sees
// an unguarded flag).
unsigned HoldFirstBrowser(void*, unsigned) {
    firstInside.store(true, std::memory_order_relaxed);
    for (int i = 0; i < 5000 && !secondDone.load(std::memory_order_relaxed); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 0;
}

}  // namespace

// Two threads run out of memory at once: one shows the browser, the other
// ends the program instead of opening a second one.
TEST(MemoryBrowserDeathTest, ASecondThreadRunningOutWhileTheBrowserRunsIsFatal) {
    EXPECT_EXIT(
        {
            HeapManager::HeapFunctions functions;
            functions.listAllocations = &HoldFirstBrowser;
            HeapManager::DoAddHeapType(12, nullptr, functions);
            std::thread first([] { Browser::Run("Out of Memory (Heap: 12 Size: 1 bytes)", true); });
            while (!firstInside.load(std::memory_order_relaxed)) std::this_thread::yield();
            Browser::Run("Out of Memory on the second thread", false);
            secondDone.store(true, std::memory_order_relaxed);
            first.join();
            std::fflush(stderr);
            _exit(0);
        },
        testing::ExitedWithCode(226), "Out of Memory on the second thread");
}

namespace {

class IdleApplication : public HalcyrumUserApplication {
public:
    void Init(const HalcyrumApplication*) override {}
    void Exit() override {}
    void Update(float) override {}
    void Render() const override {}
    bool IsFinished() const override { return true; }
    const char* GetProjectPath() const override { return ""; }
    const char* GetShaderPath() const override { return ""; }
    const char* GetSettings() const override { return "<Config/>"; }
    void SetFinished() override {}
};

// Holds minus; after `passes` passes of the browser it closes the window.
class MinusHeldMapper : public InputMapper {
public:
    float ReadInput(unsigned id, int, int) override {
        if (id == MemoryBrowser::kInputNextHeap && ++passes == closeAfter) {
            std::fprintf(stderr, "closing after %d passes\n", passes);
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
        if (id == MemoryBrowser::kInputLeave) return 1.0f;
        return (id >> 16) == 0x4010 ? 0.0f : NOT_HANDLED;
    }
    int passes = 0;
    int closeAfter = 0;
};

// The browser on screen (a window of the dummy video driver) inside a frame.
void RunOnScreen(bool allowExit, int closeAfter) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    OSSetVirtualTime(true);
    if (!HostWindowOpen(640, 480, "browser test")) {
        std::fprintf(stderr, "no window\n");
        return;
    }
    IdleApplication user;
    HalcyrumApplication frame(0, nullptr, &user);
    auto* mapper = new MinusHeldMapper();
    mapper->closeAfter = closeAfter;
    mapper->priority = 255;
    InputController::Instance()->RegisterInputMapper("minus held", mapper);
    MemoryBrowser::Run("Out of Memory (Heap: 0 Size: 64 bytes)", allowExit);
    std::fprintf(stderr, "returned after %d passes\n", mapper->passes);
    InputController::Instance()->UnregisterInputMapper("minus held");
}

}  // namespace

TEST(MemoryBrowserScreenTest, MinusLeavesOnlyWhenLeavingIsAllowed) {
    EXPECT_EXIT(
        {
            RunOnScreen(true, 1000);
            std::fflush(stderr);
            _exit(0);
        },
        testing::ExitedWithCode(0), "returned after 1 passes");
    // Not allowed: minus is ignored; only closing the window (power-off) ends it.
    EXPECT_EXIT(RunOnScreen(false, 5), testing::ExitedWithCode(226), "closing after 5 passes");
}
