/*
 * Takes one snapshot of the heaps and either lets the player step through it or prints a summary.
 * Run is the entry: CollectInfos fills an array of HeapInfo on the stack, whose record and
 * rectangle pointers lead into the reserved block, and RunScreen or PrintAndEnd then uses it.
 * RunScreen draws before it handles input, because the two Render methods write the item
 * rectangles and row count that UpdateInput and FindNearestItem need for up and down. The snapshot
 * is not renewed while the screen is up, but FormatStatistics asks the heap manager afresh on each
 * call.
 */
#include "engine/debug/MemoryBrowser.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/core/ExitApplication.h"
#include "base/input/InputController.h"
#include "base/memory/MemoryAllocation.h"
#include "base/memory/MemoryHint.h"
#include "engine/debug/DebugFontDisplay.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/frame/HalcyrumApplication.h"
#include "engine/render/OrthogonalCamera.h"
#include "engine/render/Render3D.h"
#include "engine/render/RenderEngine.h"
#include "platform/gx/GXEnum.h"
#include "platform/host/HostWindow.h"
#include "platform/os/OSTime.h"

// The order matters: UpdateInput takes index 0 as left, 1 as right, 2 as up and 3 as down, and
// ResetKeyRepeat writes the same order back.
MemoryBrowser::KeyRepeatItem MemoryBrowser::keyRepeatItems[4] = {
    {kInputLeft, 0.0f, false, false},
    {kInputRight, 0.0f, false, false},
    {kInputUp, 0.0f, false, false},
    {kInputDown, 0.0f, false, false},
};

// Gives std::sort in CollectInfos its order. The addresses are compared as integers because C++
// does not specify the result of < on pointers into unrelated objects.
bool operator<(const Heap::AllocationInfo& a, const Heap::AllocationInfo& b) {
    return reinterpret_cast<uintptr_t>(a.address) < reinterpret_cast<uintptr_t>(b.address);
}

namespace {

constexpr double kMegabyte = 1048576.0;
// In pixels. The factor 4.0 in MakeLayout and WalkSegments is this same height and has to change
// with it.
constexpr s32 kRowHeight = 4;
// The delay comes on top of the first interval: a held direction repeats after just over 0.3 s,
// then about every 0.1 s.
constexpr float kRepeatDelay = 0.2f;
constexpr float kRepeatInterval = 0.1f;

// On Linux the main thread's id equals the process id; other threads have ids of their own.
bool OnProcessMainThread() { return syscall(SYS_gettid) == getpid(); }

// At most 15 characters and the terminating zero.
void CopyName(char* out, const char* name) {
    size_t i = 0;
    // The length test leaves room for the zero, and a null name gives an empty string.
    for (; name != nullptr && name[i] != '\0' && i + 1 < MemoryBrowser::kNameLength; ++i) out[i] = name[i];
    out[i] = '\0';
}

float Read(u32 id) { return InputController::Instance()->ReadInput(id, 0, 0); }

void DrawRect(double x0, double y0, double x1, double y1, u32 colour) {
    const Vector3 corners[4] = {{float(x0), float(y0), 0.0f}, {float(x1), float(y0), 0.0f},
                                {float(x1), float(y1), 0.0f}, {float(x0), float(y1), 0.0f}};
    const unsigned colours[4] = {colour, colour, colour, colour};
    Render3D::InternalRenderQuad(corners, colours);
}

// Spreads neighbouring indices over different mixes of red (30 to 199) and blue (10 to 139). Green
// stays 0, so no allocation can be mistaken for the green background that stands for the rest of
// the heap. Index 0 gives red 30 and blue 10, index 1 gives red 171 and blue 49.
u32 AllocationColour(u32 k) {
    const u32 red = 30 + u32((2521ull * k) % 170), blue = 10 + u32((9269ull * k) % 130);
    return (red << 24) | (blue << 8) | 0xFF;
}

// Opaque grey from a level clamped to 0 to 1; the fraction is cut off, so 0.5 gives 127 in the
// three colour channels.
u32 Grey(float level) {
    const u32 v = u32(std::clamp(level, 0.0f, 1.0f) * 255.0f);
    return (v << 24) | (v << 16) | (v << 8) | 0xFF;
}

// For drawing inside a BlendScope: 0.5 gives 0xFFFFFF7F, which lets about half of the colour
// underneath show through.
u32 WhiteWithAlpha(float alpha) { return 0xFFFFFF00u | u32(std::clamp(alpha, 0.0f, 1.0f) * 255.0f); }

// Distance from the start of the map in bytes. An address at or below the lowest region gives 0,
// so the unsigned subtraction cannot wrap.
uintptr_t OffsetOf(const MemoryBrowser::HeapInfo& info, const Heap::AllocationInfo& a) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(a.address);
    return address > info.lowestAddress ? address - info.lowestAddress : 0;
}

// The multi-row map: rows of 4 pixels, each pixel b bytes.
struct MultiRowLayout {
    double bytesPerPixel;
    double rowBytes;
    s32 left, top, right, bottom;
};

// Walks the segments of one allocation on the multi-row map; draw(x0, y, x1)
// for each segment that is drawn. Rows below the map are not walked.
template <class Draw>
MemoryBrowser::ItemRect WalkSegments(const MultiRowLayout& layout, uintptr_t offset, u32 size, Draw&& draw) {
    // Example with 16 bytes per pixel, a map 100 pixels wide and so 6400 bytes per row: offset
    // 6000 and size 1600 start in row 0 at x 93.75 with 25 pixels to place. Row 0 takes 6.25 of
    // them and row 1 the other 18.75, so endRow is 1.
    const u64 row = u64(double(offset) / layout.rowBytes);
    double x = layout.left + (double(offset) - double(row) * layout.rowBytes) / (4.0 * layout.bytesPerPixel);
    double remaining = double(size) / (4.0 * layout.bytesPerPixel);
    const s32 rows = (layout.bottom - layout.top) / kRowHeight;
    MemoryBrowser::ItemRect rect{};
    rect.startX = s32(x);
    // The row is capped before it is multiplied so that the product fits s32 even for an offset
    // far beyond the map.
    rect.startY = layout.top + s32(std::min<u64>(row, u64(INT32_MAX / 8)) * kRowHeight);
    rect.startRow = u32(std::min<u64>(row, UINT32_MAX));
    rect.endX = rect.startX;
    rect.endY = rect.startY;
    rect.endRow = rect.startRow;
    // When the first row already lies below the map the loop does not run, and the rectangle keeps
    // its start position as its end.
    for (u64 r = row; r < u64(rows); ++r) {
        const s32 y = layout.top + s32(r) * kRowHeight;
        const double room = layout.right - x;
        // An exact fit counts as the last segment, so no empty segment follows in the next row.
        const bool last = remaining <= room;
        const double width = last ? remaining : room;
        // A segment cut off by the row end needs 2 pixels to be drawn, the final one only 1. The
        // rectangle is updated either way, so allocations too small to see can still be selected.
        if (width >= 2.0 || (last && width >= 1.0)) draw(x, y, x + width);
        rect.endX = s32(x + width);
        rect.endY = y + kRowHeight;
        rect.endRow = u32(r);
        remaining -= width;
        if (last) break;
        x = layout.left;
    }
    return rect;
}

// Returns false, leaving layout unset, when there is nothing to divide by or not even one row
// fits.
bool MakeLayout(const MemoryBrowser::HeapInfo& info, const IRect& area, MultiRowLayout& layout) {
    if (info.totalSize == 0 || area.width <= 0 || area.height < kRowHeight) return false;
    // Spreads the whole heap over the pixels of the area. For 64000 bytes on 100 by 40 pixels this
    // is 16 bytes per pixel, and a row of 4 pixel lines holds 4 x 16 x 100 = 6400 bytes, which
    // makes 10 rows.
    const double b = double(info.totalSize) / (double(area.width) * double(area.height));
    const double s = std::sqrt(b);
    layout.bytesPerPixel = b;
    layout.rowBytes = std::ceil(4.0 * s * s * area.width);
    if (!(layout.rowBytes >= 1.0)) return false;
    layout.left = area.x;
    layout.top = area.y;
    layout.right = area.x + area.width;
    layout.bottom = area.y + area.height;
    return true;
}

// Source alpha over the map, restored afterwards.
struct BlendScope {
    BlendScope() {
        states.Set(RenderState::BlendMode, s32(GX_BM_BLEND));
        states.Set(RenderState::BlendSrc, s32(GX_BL_SRCALPHA));
        states.Set(RenderState::BlendDst, s32(GX_BL_INVSRCALPHA));
    }
    ~BlendScope() { states.Reset(); }
    RenderStatesBuffer states;
};

}  // namespace

void MemoryBrowser::ReserveSnapshotMemory(size_t bytes) {
    // A second reservation replaces the first, so HeapInfo pointers from an earlier CollectInfos
    // are no longer valid after it.
    ReleaseSnapshotMemory();
    snapshotBlock = static_cast<unsigned char*>(std::malloc(bytes));
    // If malloc fails the size stays 0. CollectInfos then has room for no records, and the heaps
    // are listed with a count of 0.
    snapshotBytes = snapshotBlock != nullptr ? bytes : 0;
}

void MemoryBrowser::ReleaseSnapshotMemory() {
    std::free(snapshotBlock);
    snapshotBlock = nullptr;
    snapshotBytes = 0;
}

unsigned MemoryBrowser::CollectInfos(HeapInfo* infos) {
    unsigned count = 0;
    size_t used = 0;
    // The block holds, heap after heap, count records followed by count rectangles. The assertion
    // below keeps the rectangles aligned directly behind the records.
    constexpr size_t kPerAllocation = sizeof(Heap::AllocationInfo) + sizeof(ItemRect);
    static_assert(sizeof(Heap::AllocationInfo) % alignof(ItemRect) == 0);
    for (unsigned index = 0; index < HeapManager::GetNumHeapTypes() && count < kMaxHeaps; ++index) {
        HeapInfo& info = infos[count];
        info = HeapInfo{};
        info.heapType = HeapManager::GetHeapType(index);
        // Number of allocations that still fit. Once the block is full, later heaps get fewer
        // entries or none, but keep their name and statistics.
        const size_t room = (snapshotBytes - used) / kPerAllocation;
        auto* allocations = reinterpret_cast<Heap::AllocationInfo*>(snapshotBlock + used);
        if (Heap* heap = HeapManager::GetHeap(info.heapType)) {
            const char* name = heap->GetName();
            CopyName(info.name, name);
            // The call without a buffer gives the number to expect. The result of the second call
            // is clamped to the capacity, so count never goes past the entries that were set
            // aside.
            const unsigned capacity = unsigned(std::min<size_t>(heap->GetAllocations(nullptr, 0, false), room));
            const unsigned listed = capacity > 0 ? heap->GetAllocations(allocations, capacity, false) : 0;
            info.count = std::min(listed, capacity);
        } else {
            HeapManager::HeapFunctions functions;
            // Leaves count as it is, so the next heap type reuses this slot and the array has no
            // gaps.
            if (!HeapManager::GetCallbacks(info.heapType, functions) || functions.listAllocations == nullptr) continue;
            CopyName(info.name, "User HeapType");
            // The pairs are written where the records go, then widened in place
            // from the back (a record is never smaller than a pair).
            static_assert(sizeof(UserAllocation) <= sizeof(Heap::AllocationInfo));
            const unsigned capacity = unsigned(std::min<size_t>(functions.listAllocations(nullptr, 0), room));
            auto* pairs = reinterpret_cast<UserAllocation*>(allocations);
            const unsigned listed = capacity > 0 ? functions.listAllocations(pairs, capacity) : 0;
            info.count = std::min(listed, capacity);
            for (unsigned i = info.count; i-- > 0;) {
                // Copied out first because the record for index 0 is written over its own pair.
                // The allocation also serves as its own region, which lets the search for the
                // lowest address treat both kinds of heap alike.
                const UserAllocation pair = pairs[i];
                allocations[i] = Heap::AllocationInfo{pair.address, pair.size, pair.address, pair.size, false};
            }
        }
        info.allocations = info.count > 0 ? allocations : nullptr;
        info.itemRects = info.count > 0 ? reinterpret_cast<ItemRect*>(snapshotBlock + used +
                                                                       info.count * sizeof(Heap::AllocationInfo))
                                        : nullptr;
        // Advances by what was listed, not by the capacity, so unused room goes to the next heap.
        used += info.count * kPerAllocation;
        ++count;
    }
    for (unsigned i = 0; i < count; ++i) {
        HeapInfo& info = infos[i];
        // Sorted order makes the index follow the map, so left and right step to the neighbour in
        // memory.
        std::sort(info.allocations, info.allocations + info.count);
        info.lowestAddress = 0;
        for (u32 k = 0; k < info.count; ++k) {
            // The map starts at the lowest region rather than the lowest allocation address, so
            // bytes in front of the first allocation in its region show up as an offset. Zero
            // means no region and is passed over.
            const uintptr_t region = reinterpret_cast<uintptr_t>(info.allocations[k].regionStart);
            if (region != 0 && (info.lowestAddress == 0 || region < info.lowestAddress)) info.lowestAddress = region;
        }
        HeapManager::HeapStatistics stats;
        HeapManager::GetStatistics(info.heapType, stats);
        info.totalSize = stats.totalBytes;
        if (info.count > 0) std::memset(info.itemRects, 0, info.count * sizeof(ItemRect));
    }
    return count;
}

void MemoryBrowser::FormatStatistics(const HeapInfo& info, char* line1, char* line2, size_t size) {
    HeapManager::HeapStatistics stats;
    HeapManager::GetStatistics(info.heapType, stats);
    std::snprintf(line1, size, "Heap: %s, %d allocations, Total size: %.2f MB, Allocated: %.2f MB", info.name,
                  int(info.count), stats.totalBytes / kMegabyte, stats.usedBytes / kMegabyte);
    std::snprintf(line2, size, "  Free: %.2f MB, Biggest Free: %.2f MB",
                  (double(stats.totalBytes) - double(stats.usedBytes)) / kMegabyte, stats.largestFreeBytes / kMegabyte);
}

bool MemoryBrowser::Run(const char* message, bool allowExit) {
    if (message == nullptr) message = "";
    // Memory ran out inside the browser: no second browser.
    if (running.exchange(true)) MemoryAllocation::Fatal(message);
    MemoryHint::PushHeap(1, 0);
    HeapInfo infos[kMaxHeaps];
    const unsigned heapCount = CollectInfos(infos);
    // Reads the pointer itself to learn whether a device exists; RunScreen relies on this check
    // and on the application instance tested below.
    RenderDevice* device = RenderDevice::instance.load();
    const bool screen = OnProcessMainThread() && HostWindowIsOpen() && HalcyrumApplication::instance != nullptr &&
                        device != nullptr && device->GetBackBuffer() != nullptr;
    if (screen) {
        RunScreen(message, allowExit, infos, heapCount);
    } else {
        PrintAndEnd(message, infos, heapCount, allowExit);
    }
    MemoryHint::PopHeap();
    running.store(false);
    // Reached only with allowExit true: otherwise RunScreen has no way out of its loop but ending
    // the program, and PrintAndEnd ends it after printing.
    return true;
}

void MemoryBrowser::PrintAndEnd(const char* message, HeapInfo* infos, unsigned heapCount, bool allowExit) {
    std::fprintf(stderr, "%s\n", message);
    for (unsigned i = 0; i < heapCount; ++i) {
        char line1[160], line2[160];
        FormatStatistics(infos[i], line1, line2, sizeof line1);
        std::fprintf(stderr, "%s\n%s\n", line1, line2);
    }
    std::fflush(stderr);
    if (!allowExit) QuickExitApplication(ERROR_CODE_FATAL);
}

void MemoryBrowser::RunScreen(const char* message, bool allowExit, HeapInfo* infos, unsigned heapCount) {
    RenderDevice* device = RenderDevice::Instance();
    BackBuffer* backBuffer = device->GetBackBuffer();
    OrthogonalCamera camera;
    camera.Update(0.0f);
    const s32 screenWidth = s32(camera.right), screenHeight = s32(camera.bottom);

    BrowseState state;
    // The items are static, so key state left by an earlier run would otherwise carry over.
    ResetKeyRepeat();
    InputController* input = InputController::Instance();
    // The mapper is switched off at the end only if it was switched on here, which leaves a mapper
    // that was already enabled as it was.
    const bool enableMapper = !input->IsInputMapperEnabled("halcyrum");
    if (enableMapper) input->SetEnabled("halcyrum", true);

    OSTime previous = OSGetTime();
    for (;;) {
        const OSTime now = OSGetTime();
        const float timeStep = HalcyrumApplication::TicksToSeconds(now - previous);
        previous = now;
        HostPumpEvents();
        // Closing the window is a power-off.
        if (HostTakePowerOffRequest()) QuickExitApplication(ERROR_CODE_FATAL);
        HalcyrumApplication::instance->UpdateInput(timeStep);

        device->GetCriticalSection().Lock();
        RenderEngine::Instance()->PushCamera(&camera);
        backBuffer->BeginRender();
        device->BeginRender();
        device->Clear(RenderDevice::CLEAR_COLOR | RenderDevice::CLEAR_DEPTH, ColorRGBA::BLACK, 1.0f, 0);
        RenderStatesBuffer states;
        states.Set(RenderState::CullMode, s32(GX_CULL_NONE));

        // Null without heaps, in which case only the message is drawn. UpdateInput keeps heapIndex
        // below heapCount.
        HeapInfo* heap = heapCount > 0 ? &infos[state.heapIndex] : nullptr;
        DebugFontDisplay::RenderString(message, 40, 14, ColorRGBA::WHITE, 1.0f);
        if (heap != nullptr) {
            char line1[160], line2[160];
            FormatStatistics(*heap, line1, line2, sizeof line1);
            DebugFontDisplay::RenderString(line1, 40, 26, ColorRGBA::WHITE, 1.0f);
            DebugFontDisplay::RenderString(line2, 40, 38, ColorRGBA::WHITE, 1.0f);
        }
        // For a 640 by 480 screen the map is 560 by 180 at (40, 60) and the information area 560
        // by 170 at (40, 250).
        state.mapArea = IRect(40, 60, screenWidth - 80, screenHeight / 2 - 60);
        const s32 infoY = state.mapArea.y + state.mapArea.height + 10;
        state.infoArea = IRect(40, infoY, screenWidth - 80, screenHeight - infoY - 60);
        if (heap != nullptr && heap->totalSize != 0) {
            if (state.multiRow) {
                RenderHeapItemsMultiRow(heap, state.mapArea, state);
            } else {
                RenderHeapItemsSingleRow(heap, state.mapArea, state);
            }
            if (heap->count > 0 && state.selected < heap->count) {
                const Heap::AllocationInfo& a = heap->allocations[state.selected];
                char line[160];
                std::snprintf(line, sizeof line, "# %d, %p, Size = %d byte (%.2f kB, %.2f MB)", int(state.selected),
                              a.address, int(a.size), a.size / 1024.0, a.size / kMegabyte);
                DebugFontDisplay::RenderString(line, float(state.infoArea.x), float(state.infoArea.y),
                                               ColorRGBA::WHITE, 1.0f);
                DebugFontDisplay::RenderString("Callstack not available - MemoryTracker disabled",
                                               float(state.infoArea.x), float(state.infoArea.y + 12),
                                               ColorRGBA::WHITE, 1.0f);
            }
        }
        states.Reset();
        device->EndRender();
        backBuffer->EndRender();
        RenderEngine::Instance()->PopCamera();
        // Has to follow the drawing, which has just filled in the rectangles and row count of the
        // heap on show. A new selection appears in the next frame.
        UpdateInput(timeStep, state, infos, heapCount);
        backBuffer->Present();
        device->GetCriticalSection().Unlock();
        // Tested after Unlock, so leaving the loop does not keep the device's critical section
        // locked.
        if (allowExit && Read(kInputLeave) != 0.0f) break;
    }
    if (enableMapper) input->SetEnabled("halcyrum", false);
}

void MemoryBrowser::ResetKeyRepeat() {
    const u32 ids[4] = {kInputLeft, kInputRight, kInputUp, kInputDown};
    for (int i = 0; i < 4; ++i) keyRepeatItems[i] = KeyRepeatItem{ids[i], 0.0f, false, false};
}

void MemoryBrowser::UpdateInput(float timeStep, BrowseState& state, HeapInfo* infos, unsigned heapCount) {
    if (Read(kInputNextHeap) > 0.0f && heapCount > 0) {
        // The index belongs to the old heap and could lie past the end of the next one.
        state.selected = 0;
        state.heapIndex = (state.heapIndex + 1) % heapCount;
    }
    if (Read(kInputToggleMap) > 0.0f) state.multiRow = !state.multiRow;
    HandleKeyRepeatInput(timeStep);
    if (heapCount > 0 && state.heapIndex < heapCount && infos[state.heapIndex].count > 0) {
        HeapInfo& heap = infos[state.heapIndex];
        const u32 n = heap.count;
        if (state.selected >= n) state.selected = 0;
        if (keyRepeatItems[0].triggered) {
            // Full brightness makes the new selection visible at once, wherever the blink cycle
            // stood.
            state.blink = 1.0f;
            state.selected = state.selected == 0 ? n - 1 : state.selected - 1;
        }
        if (keyRepeatItems[1].triggered) {
            state.blink = 1.0f;
            state.selected = state.selected + 1 >= n ? 0 : state.selected + 1;
        }
        // Down looks in the row after the selection's last one and wraps to the top: with 10 rows,
        // endRow 9 leads to row 0. A row count of 0 means no map has been laid out, and the test
        // also keeps the modulo from dividing by zero.
        if (keyRepeatItems[3].triggered && state.rowCount > 0) {
            state.blink = 1.0f;
            const ItemRect& rect = heap.itemRects[state.selected];
            state.selected = FindNearestItem(u32(std::max(rect.startX, 0)), (rect.endRow + 1) % state.rowCount,
                                             state.selected, heap, state, false);
        }
        if (keyRepeatItems[2].triggered && state.rowCount > 0) {
            state.blink = 1.0f;
            const ItemRect& rect = heap.itemRects[state.selected];
            // Up starts from the first row of the selection, and row 0 wraps to the last row in
            // use.
            const u32 row = rect.startRow == 0 ? state.rowCount - 1 : rect.startRow - 1;
            state.selected = FindNearestItem(u32(std::max(rect.startX, 0)), row, state.selected, heap, state, true);
        }
    }
    // Swings between 0.2 and 1 at 2 per second, so 0.4 s each way. The direction turns before the
    // clamp, which catches the overshoot of a long frame.
    state.blink += state.blinkDirection * timeStep * 2.0f;
    if (state.blinkDirection > 0.0f && state.blink >= 1.0f) state.blinkDirection = -1.0f;
    if (state.blinkDirection < 0.0f && state.blink <= 0.2f) state.blinkDirection = 1.0f;
    state.blink = std::clamp(state.blink, 0.0f, 1.0f);
}

void MemoryBrowser::HandleKeyRepeatInput(float timeStep) {
    for (KeyRepeatItem& item : keyRepeatItems) {
        item.triggered = false;
        const bool down = Read(item.inputId) > 0.0f;
        if (down) {
            // The first frame of a press triggers at once; later ones wait for the timer.
            if (!item.wasDown) item.triggered = true;
            item.repeatTimer += timeStep;
            if (item.wasDown && item.repeatTimer > kRepeatInterval) {
                item.triggered = true;
                // Subtracting the interval instead of clearing the timer carries the excess over,
                // so the rate does not depend on the frame time. One call triggers an item at most
                // once.
                item.repeatTimer -= kRepeatInterval;
            }
        } else {
            // Released keys rest at -0.2, so the next press has to count through the delay first.
            item.repeatTimer = -kRepeatDelay;
        }
        item.wasDown = down;
    }
}

// Picks the item that covers pixel x of the wanted row, or else the one with the smallest distance
// in the direction of travel. x is a screen coordinate like those in the rectangles. Without
// another item, current is returned.
unsigned MemoryBrowser::FindNearestItem(unsigned x, unsigned row, unsigned current, HeapInfo& info,
                                        BrowseState& state, bool upward) {
    s64 best = INT_MAX;
    unsigned result = current;
    const s64 width = state.mapArea.width, height = state.mapArea.height;
    for (unsigned i = 0; i < info.count; ++i) {
        if (i == current) continue;
        const ItemRect& r = info.itemRects[i];
        const s64 sx = r.startX, ex = r.endX;
        // The start and end columns limit an item only in its first and last row; the rows between
        // are covered over their whole width.
        if (r.startRow <= row && row <= r.endRow && (row != r.startRow || s64(x) >= sx) &&
            (row != r.endRow || s64(x) <= ex)) {
            return i;
        }
        // A row counts as one map width. With a map 560 by 180, going down to x 100 in row 5, an
        // item starting at x 120 and ending in row 6 is 20 + 560 = 580 away. One ending in row 3
        // gives 20 - 1120 = -1100 and, with the map's area of 100800 added, 99700, so items behind
        // are reached last, by wrapping round.
        const s64 d = upward ? s64(row) - s64(r.startRow) : s64(r.endRow) - s64(row);
        s64 distance = std::llabs(sx - s64(x)) + d * width;
        if (distance < 0) distance += width * height;
        if (distance < best) {
            best = distance;
            result = i;
        }
    }
    return result;
}

void MemoryBrowser::RenderHeapItemsMultiRow(HeapInfo* info, const IRect& area, BrowseState& state) {
    MultiRowLayout layout;
    if (!MakeLayout(*info, area, layout)) return;
    DrawRect(area.x, area.y, area.x + area.width, area.y + area.height, ColorRGBA::GREEN.value);
    state.rowCount = 0;
    for (u32 k = 0; k < info->count; ++k) {
        const Heap::AllocationInfo& a = info->allocations[k];
        const u32 colour = AllocationColour(k);
        // Stored for each allocation, drawn or not, since selection works from these rectangles.
        info->itemRects[k] = WalkSegments(layout, OffsetOf(*info, a), a.size,
                                          [&](double x0, s32 y, double x1) { DrawRect(x0, y, x1, y + kRowHeight, colour); });
        // Ends as the last row used plus one, so up and down wrap within the occupied rows and
        // skip the empty ones below.
        state.rowCount = std::max(state.rowCount, info->itemRects[k].endRow + 1);
    }
    if (state.selected >= info->count) return;
    const Heap::AllocationInfo& selected = info->allocations[state.selected];
    const ItemRect& rect = info->itemRects[state.selected];
    {
        BlendScope blend;
        const u32 highlight = WhiteWithAlpha(state.blink);
        // The same walk as above, so the highlight covers exactly the segments that were drawn,
        // widened to 2 pixels where they are thinner.
        WalkSegments(layout, OffsetOf(*info, selected), selected.size, [&](double x0, s32 y, double x1) {
            DrawRect(x0, y, std::max(x1, x0 + 2.0), y + kRowHeight, highlight);
        });
    }
    const u32 marker = Grey(state.blink);
    const s32 right = area.x + area.width, bottom = area.y + area.height;
    // Four marks outside the map, above, below, left and right, line up with the first pixel of
    // the selection, so it can be found even when it is too small to be drawn.
    DrawRect(rect.startX, area.y - 9, rect.startX + 4, area.y - 1, marker);
    DrawRect(rect.startX, bottom + 1, rect.startX + 4, bottom + 9, marker);
    DrawRect(area.x - 9, rect.startY, area.x - 1, rect.startY + 4, marker);
    DrawRect(right + 1, rect.startY, right + 9, rect.startY + 4, marker);
}

void MemoryBrowser::RenderHeapItemsSingleRow(HeapInfo* info, const IRect& area, BrowseState& state) {
    if (info->totalSize == 0 || area.width <= 0 || area.height <= 0) return;
    const double pixelsPerByte = double(area.width) / double(info->totalSize);
    const s32 bottom = area.y + area.height;
    DrawRect(area.x, area.y, area.x + area.width, bottom, ColorRGBA::GREEN.value);
    // With one row, up and down both look in row 0 and move to the nearest other item by x.
    state.rowCount = 1;
    for (u32 k = 0; k < info->count; ++k) {
        const Heap::AllocationInfo& a = info->allocations[k];
        // Example: 57344 bytes on 560 pixels are 102.4 bytes per pixel, so 10240 bytes at offset
        // 1024 start 10 pixels in and are 100 wide.
        const double x = area.x + double(OffsetOf(*info, a)) * pixelsPerByte;
        const double width = double(a.size) * pixelsPerByte;
        // Below one pixel nothing is drawn here, but the highlight further down is still at least
        // 2 pixels wide.
        if (width >= 1.0) DrawRect(x, area.y, x + width, bottom, AllocationColour(k));
        info->itemRects[k] = ItemRect{s32(x), area.y, s32(x + width), bottom, 0, 0};
    }
    if (state.selected >= info->count) return;
    const ItemRect& rect = info->itemRects[state.selected];
    {
        BlendScope blend;
        DrawRect(rect.startX, area.y, std::max(rect.endX, rect.startX + 2), bottom, WhiteWithAlpha(state.blink));
    }
    const u32 marker = Grey(state.blink);
    DrawRect(rect.startX, area.y - 9, rect.startX + 4, area.y - 1, marker);
    DrawRect(rect.startX, bottom + 1, rect.startX + 4, bottom + 9, marker);
}
