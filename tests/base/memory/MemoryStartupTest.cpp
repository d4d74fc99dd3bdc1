// Memory start-up before the static initialisers, its report lines, the C
// library hooks and the C libraries that allocate through them, and the
// heaps' shut-down as the very last thing at program exit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/files/CompressorZLib.h"
#include "base/files/DecompressorZLib.h"
#include "base/files/MemoryFile.h"
#include "base/image/Image.h"
#include "base/image/PngReader.h"
#include "base/image/PngWriter.h"
#include "base/memory/Heap.h"
#include "base/memory/HeapManager.h"
#include "base/memory/HeapSanitizer.h"
#include "base/memory/MemoryHint.h"
#include "base/memory/SysAlloc.h"
#include "platform/os/OSMemory.h"
#include "platform/os/OSThread.h"

namespace {

// What the program's earliest static initialiser after the start-up finds.
struct EarlyLook {
    bool running = false;
    unsigned heapTypes = 0;
    bool threadBlock = false;
};
EarlyLook gEarly;

// Priority 102: before every initialiser without a priority, in any object.
[[gnu::constructor(102)]] void LookEarly() {
    gEarly.running = HeapManager::IsRunning();
    gEarly.heapTypes = HeapManager::GetNumHeapTypes();
    gEarly.threadBlock = OSGetThreadSpecific(0) != nullptr;
}

std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A heap of its own in place of heap type 0 for the calling thread (the
// per-thread override): everything this thread allocates from type 0 while
// it lives lands there, and nothing of another thread does.
class OverrideOfTypeZero {
public:
    explicit OverrideOfTypeZero(unsigned size) : memory(size + 64), heap("OVERRIDE", Aligned(), size) {
        // Held throughout, so that the heap's region (whose sentinel counts as
        // used) exists before and after what is measured.
        anchor = heap.TreeAlloc(16);
        HeapManager::UserHeaps* user = HeapManager::GetUserHeaps();
        EXPECT_NE(nullptr, user);
        if (user == nullptr) return;
        user->heaps[HeapManager::GetHeapTypeIndex(0)] = &heap;
        user->count = 1;
        installed = true;
    }
    ~OverrideOfTypeZero() {
        if (!installed) return;
        HeapManager::UserHeaps* user = HeapManager::GetUserHeaps();
        user->heaps[HeapManager::GetHeapTypeIndex(0)] = nullptr;
        user->count = 0;
        heap.Free(anchor);
        heap.Exit(Heap::IgnoreLeaks);
    }
    Heap& Get() { return heap; }

private:
    void* Aligned() {
        auto a = reinterpret_cast<std::uintptr_t>(memory.data());
        return reinterpret_cast<void*>((a + 63) & ~std::uintptr_t{63});
    }
    std::vector<unsigned char> memory;
    Heap heap;
    void* anchor = nullptr;
    bool installed = false;
};

}  // namespace

TEST(MemoryStartupTest, HeapsAreUpBeforeEveryOtherStaticInitialiser) {
    EXPECT_TRUE(gEarly.running);
    EXPECT_GE(gEarly.heapTypes, 3u) << "DEFAULT, MEM2 and TEMP";
    EXPECT_TRUE(gEarly.threadBlock) << "the main thread's block";
}

// The debug output of a start of this program, sent to a file: the memory
// layer's two lines, then the line before the static initialisers.
TEST(MemoryStartupTest, ReportsItsLinesInOrderWhereHalcOsReportSendsThem) {
    const std::filesystem::path report =
        std::filesystem::temp_directory_path() / ("osreport_" + std::to_string(getpid()) + ".txt");
    std::filesystem::remove(report);
    const std::string command = "HALC_OSREPORT='" + report.string() + "' /proc/" + std::to_string(getpid()) +
                                "/exe --gtest_list_tests >/dev/null 2>&1";
    ASSERT_EQ(0, std::system(command.c_str()));
    const std::string text = ReadWhole(report);
    std::filesystem::remove(report);
    EXPECT_EQ(0u, text.rfind("START OSMemoryLayer::Init\nEND OSMemoryLayer::Init\nCalling static initializers...\n", 0))
        << text;
}

TEST(MemoryStartupTest, SysAllocServesHeapZeroWhateverTheHint) {
#if defined(HALC_HEAP_ASAN)
    GTEST_SKIP() << "the C library serves the hooks under AddressSanitizer";
#endif
    Heap* def = HeapManager::GetHeap(0);
    Heap* mem2 = HeapManager::GetHeap(1);
    for (unsigned long size : {0ul, 24ul, 300ul, 70000ul}) {
        void* p = nullptr;
        {
            MemoryHint hint(1, 0);
            p = __sys_alloc(size);
        }
        ASSERT_NE(nullptr, p) << size;
        EXPECT_TRUE(def->Owns(p)) << size;
        EXPECT_FALSE(mem2->Owns(p)) << size;
        EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(p) % 16) << size;
        __sys_free(p);
        EXPECT_FALSE(def->Owns(p)) << size << ": freed";
    }
}

// Memory that no heap owns is the C library's: it goes back there (a leak
// here is reported by the sanitizer build).
TEST(MemoryStartupTest, SysFreeGivesTheCLibraryItsOwnMemory) {
    void* p = std::malloc(40);
    ASSERT_NE(nullptr, p);
    __sys_free(p);
    __sys_free(nullptr);
}

// Stream results are taken inside the override's scope and checked outside
// it: gtest's own records of a failure must not come from the override.
struct UseOfTheOverride {
    bool done = false;
    u32 peakBefore = 0;
    u32 peak = 0;
    u32 Growth() const { return peak - peakBefore; }
    unsigned usedBefore = 0;  // live blocks
    unsigned usedAfter = 0;
};

TEST(MemoryStartupTest, ZLibStreamsAllocateInHeapTypeZero) {
#if defined(HALC_HEAP_ASAN)
    GTEST_SKIP() << "the C library serves the hooks under AddressSanitizer";
#endif
    std::vector<unsigned char> text(20000);
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<unsigned char>("abcabd"[i % 6] + i / 1000);
    std::vector<unsigned char> packed(text.size() + 1024);
    std::vector<unsigned char> unpacked(text.size());
    u32 packedSize = u32(packed.size());
    u32 unpackedSize = u32(unpacked.size());
    CompressorZLib compressor;
    DecompressorZLib decompressor;
    UseOfTheOverride compressing, decompressing;
    {
        OverrideOfTypeZero heap(2u << 20);
        compressing.usedBefore = heap.Get().GetAllocations(nullptr, 0, true);
        compressing.peakBefore = heap.Get().GetPeakUsedBytes();
        compressing.done = compressor.CompressBlock(text.data(), u32(text.size()), packed.data(), packedSize);
        compressing.peak = heap.Get().GetPeakUsedBytes();
        compressing.usedAfter = heap.Get().GetAllocations(nullptr, 0, true);
    }
    {
        OverrideOfTypeZero heap(2u << 20);
        decompressing.usedBefore = heap.Get().GetAllocations(nullptr, 0, true);
        decompressing.peakBefore = heap.Get().GetPeakUsedBytes();
        decompressing.done = decompressor.DecompressBlock(packed.data(), packedSize, unpacked.data(), unpackedSize);
        decompressing.peak = heap.Get().GetPeakUsedBytes();
        decompressing.usedAfter = heap.Get().GetAllocations(nullptr, 0, true);
    }
    ASSERT_TRUE(compressing.done);
    ASSERT_TRUE(decompressing.done);
    // The deflate state holds its window, hash chains and pending buffer.
    EXPECT_GE(compressing.Growth(), 64u * 1024);
    // The inflate state (its window only when the output needs more than one call).
    EXPECT_GE(decompressing.Growth(), 4u * 1024);
    EXPECT_EQ(compressing.usedBefore, compressing.usedAfter) << "every block of the stream freed there";
    EXPECT_EQ(decompressing.usedBefore, decompressing.usedAfter) << "every block of the stream freed there";
    ASSERT_EQ(text.size(), unpackedSize);
    EXPECT_EQ(text, unpacked);
}

TEST(MemoryStartupTest, LibpngAllocatesInHeapTypeZero) {
#if defined(HALC_HEAP_ASAN)
    GTEST_SKIP() << "the C library serves the hooks under AddressSanitizer";
#endif
    Image image(4, 4, 32);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) image.SetPixelRGBA(x, y, ColorRGBA(u8(x * 60), u8(y * 60), 7, 255));
    }
    std::vector<unsigned char> buffer(65536);
    MemoryFile file(buffer.data(), u32(buffer.size()), false);
    PngWriter writer;
    PngReader reader;
    UseOfTheOverride writing, reading;
    ColorRGBA pixel;
    {
        OverrideOfTypeZero heap(2u << 20);
        writing.usedBefore = heap.Get().GetAllocations(nullptr, 0, true);
        writing.peakBefore = heap.Get().GetPeakUsedBytes();
        writing.done = writer.Write(&image, &file);
        writing.peak = heap.Get().GetPeakUsedBytes();
        writing.usedAfter = heap.Get().GetAllocations(nullptr, 0, true);
    }
    file.Seek(0, File::FILE_SEEK_START);
    {
        OverrideOfTypeZero heap(2u << 20);
        reading.usedBefore = heap.Get().GetAllocations(nullptr, 0, true);
        reading.peakBefore = heap.Get().GetPeakUsedBytes();
        Image* back = reader.Read(&file);
        reading.done = back != nullptr;
        if (back != nullptr) pixel = back->GetPixelRGBA(3, 2);
        delete back;
        reading.peak = heap.Get().GetPeakUsedBytes();
        reading.usedAfter = heap.Get().GetAllocations(nullptr, 0, true);
    }
    ASSERT_TRUE(writing.done);
    ASSERT_TRUE(reading.done);
    EXPECT_EQ(ColorRGBA(180, 120, 7, 255), pixel);
    // The writer's own rows are a few dozen bytes: the rest is libpng's
    // structures and its deflate stream (window, hash chains, pending buffer).
    EXPECT_GE(writing.Growth(), 64u * 1024);
    // libpng's read structures and its inflate state.
    EXPECT_GE(reading.Growth(), 8u * 1024);
    EXPECT_EQ(writing.usedBefore, writing.usedAfter) << "every block of the writer freed there";
    EXPECT_EQ(reading.usedBefore, reading.usedAfter) << "every block of the reader freed there";
}

namespace {

// Set by the exit test's child.
void* gBlockFromBeforeExit = nullptr;
bool gHeapsUpInLaterAtExit = false;
bool gCheckAfterTheLastDestructor = false;

void LookFromAnAtExitHandler() { gHeapsUpInLaterAtExit = HeapManager::IsRunning(); }

// Runs after every atexit handler and static destructor (with the loaded
// objects' finalisers), so after the memory start-up's destructor.
[[gnu::destructor]] void LookAfterTheLastDestructor() {
    if (!gCheckAfterTheLastDestructor) return;
    bool ok = gHeapsUpInLaterAtExit && !HeapManager::IsRunning() && OSGetThreadSpecific(0) == nullptr;
    // The main thread's block is gone: nothing may still point into it (every
    // free of this thread would read the override table there).
    if (HeapManager::GetUserHeaps() != nullptr) _exit(44);
    // A block of the heaps freed now is ignored; a new one is the C library's.
    delete[] static_cast<char*>(gBlockFromBeforeExit);
    char* late = new char[100];
    late[99] = 1;
    ok = ok && !OSIsArenaAddress(late);
    delete[] late;
    _exit(ok ? 42 : 43);
}

}  // namespace

// The heaps end after everything that an atexit handler or a static
// destructor registered during the run does; what runs after them still
// allocates and frees safely.
TEST(MemoryStartupDeathTest, HeapsEndAfterTheLastStaticDestructor) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            gBlockFromBeforeExit = new char[64];
            std::atexit(&LookFromAnAtExitHandler);
            gCheckAfterTheLastDestructor = true;
            std::exit(0);
        },
        testing::ExitedWithCode(42), "");
}
