#include <gtest/gtest.h>

#include "engine/textures/HalcyrumDebugHelper.h"
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "base/files/FileSystem.h"
#include "base/memory/HeapManager.h"
#include "base/memory/HeapSanitizer.h"
#include "base/memory/MemoryHint.h"
#include "engine/textures/TextureManager.h"
#include "platform/dvd/DVD.h"
#include "tests/engine/device/DeviceTestSupport.h"
#include "tests/engine/support/LargestRequest.h"
#include "tests/support/SmallDefaultHeap.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<u8>;

// The engine texture file of a picture: same folder, extension "q5".
String ToQ5(const String& path) {
    std::string p = path.c_str();
    const size_t dot = p.rfind('.');
    return String((p.substr(0, dot) + ".q5").c_str());
}

void Put32(Bytes& b, size_t at, u32 v) {
    b[at] = u8(v >> 24);
    b[at + 1] = u8(v >> 16);
    b[at + 2] = u8(v >> 8);
    b[at + 3] = u8(v);
}

// An engine texture file: header, level sizes, then each level filled with its number + 1.
Bytes Q5(u32 format, u32 w, u32 h, std::vector<u32> sizes, u32 flags) {
    Bytes b(64 + sizes.size() * 4);
    std::memcpy(b.data(), "fitness q5 texture  ", 20);
    Put32(b, 20, format);
    Put32(b, 24, w);
    Put32(b, 28, h);
    Put32(b, 32, u32(sizes.size()));
    Put32(b, 36, flags);
    for (size_t i = 0; i < sizes.size(); ++i) {
        Put32(b, 64 + i * 4, sizes[i]);
        b.insert(b.end(), sizes[i], u8(i + 1));
    }
    return b;
}

// An uncompressed 24-bit TGA, rows from the top.
Bytes Tga(u32 w, u32 h) {
    Bytes b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, u8(w), u8(w >> 8), u8(h), u8(h >> 8), 24, 0x20};
    for (u32 i = 0; i < w * h; ++i) {
        b.push_back(10);   // B
        b.push_back(20);   // G
        b.push_back(200);  // R
    }
    return b;
}

class TextureManagerTest : public devicetest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        static std::atomic<int> counter{0};
        root = fs::temp_directory_path() / ("render-textures-" + std::to_string(getpid()) + "-" +
                                            std::to_string(counter++));
        fs::create_directories(root / "tex");
        DVDSetRoot(root.c_str());
        FileSystem::Instance()->Init();
        manager = TextureManager::Instance();
        manager->Init();
        manager->SetPlatformPathCallback(&callback);
    }
    void TearDown() override {
        manager->SetPlatformPathCallback(nullptr);
        manager->Exit();
        FileSystem::Instance()->Exit();
        fs::remove_all(root);
        DeviceTest::TearDown();
    }
    void Write(const std::string& name, const Bytes& bytes) {
        std::ofstream(root / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                           std::streamsize(bytes.size()));
    }

    fs::path root;
    TextureManager* manager = nullptr;
    TextureManager::PlatformPathCallback callback{&ToQ5};
};

}  // namespace

TEST_F(TextureManagerTest, CacheByNormalisedPath) {
    Write("tex/wall.tga", Tga(8, 8));
    TextureBase<TextureImpl>* a = manager->LoadTexture("/tex/wall.tga", TextureManager::MIPMAP_NONE);
    TextureBase<TextureImpl>* b = manager->LoadTexture("/TEX\\Wall.TGA", TextureManager::MIPMAP_NONE);
    EXPECT_EQ(a, b);
    EXPECT_NE(manager->GetMissingTexture(), a);
    EXPECT_EQ(2, a->GetReferenceCount());
    EXPECT_EQ(1u, manager->GetLoadedCount());
    a->RemoveReference();
    b->RemoveReference();
    EXPECT_EQ(0u, manager->GetLoadedCount());  // the last release unlists it
    TextureBase<TextureImpl>* again = manager->LoadTexture("/tex/wall.tga", TextureManager::MIPMAP_NONE);
    EXPECT_EQ(1u, manager->GetLoadedCount());
    EXPECT_EQ(1, again->GetReferenceCount());
    again->RemoveReference();

    TextureBase<TextureImpl>* missing = manager->GetMissingTexture();
    const s32 count = missing->GetReferenceCount();
    EXPECT_EQ(missing, manager->LoadTexture("/tex/none.tga", TextureManager::MIPMAP_BUILD));
    EXPECT_EQ(missing, manager->LoadTexture("/tex/none.tga", TextureManager::MIPMAP_BUILD));
    EXPECT_EQ(count + 2, missing->GetReferenceCount());
    EXPECT_EQ(0u, manager->GetLoadedCount());
    missing->RemoveReference();
    missing->RemoveReference();
    // The missing texture is magenta.
    const GXColor texel = GXHostDecodeTexel(missing->GetImpl()->GetStorage(), 32, 32, GX_TF_RGBA8, 1, 1);
    EXPECT_EQ(255, texel.r);
    EXPECT_EQ(255, texel.b);
}

TEST_F(TextureManagerTest, LevelsFromImages) {
    struct Case {
        u32 w, h;
        TextureManager::MipMapFlag flag;
        u32 levels;
    };
    int i = 0;
    for (const Case& c : {Case{256, 256, TextureManager::MIPMAP_BUILD, 7}, Case{256, 100, TextureManager::MIPMAP_BUILD, 1},
                          Case{64, 64, TextureManager::MIPMAP_NONE, 1}, Case{64, 16, TextureManager::MIPMAP_BUILD_2, 3}}) {
        const std::string name = "tex/p" + std::to_string(i++) + ".tga";
        Write(name, Tga(c.w, c.h));
        TextureBase<TextureImpl>* t = manager->LoadTexture(String(("/" + name).c_str()), c.flag);
        ASSERT_NE(nullptr, t->GetImpl());
        EXPECT_EQ(c.levels, t->GetImpl()->GetLevelCount()) << c.w << "x" << c.h;
        const GXColor texel = GXHostDecodeTexel(t->GetImpl()->GetStorage(), u16(c.w), u16(c.h), GX_TF_RGBA8, 3, 2);
        EXPECT_EQ(200, texel.r);
        EXPECT_EQ(20, texel.g);
        t->RemoveReference();
    }
}

TEST_F(TextureManagerTest, EngineTextureFiles) {
    // 64 x 64 RGBA8, two levels: sizes 16,384 and 4,096 at offset 64, data from 72.
    for (u32 flags : {0x100u, 0x180u, 0u}) {
        const Bytes file = Q5(6, 64, 64, {16384, 4096}, flags);
        ASSERT_EQ(20552u, file.size());
        EXPECT_EQ(0x40, file[64 + 2]);
        Write("tex/brick.q5", file);
        TextureBase<TextureImpl>* t = manager->LoadTexture("/tex/brick.tga", TextureManager::MIPMAP_BUILD);
        ASSERT_NE(manager->GetMissingTexture(), t) << flags;
        const TextureImpl* impl = t->GetImpl();
        EXPECT_EQ(2u, impl->GetLevelCount());
        EXPECT_EQ(1, impl->GetStorage()[0]);
        EXPECT_EQ(1, impl->GetStorage()[16383]);
        EXPECT_EQ(2, impl->GetStorage()[16384]);  // level 1 lands behind level 0
        EXPECT_EQ(2, impl->GetStorage()[16384 + 4095]);
        t->RemoveReference();
    }
}

// Stands in for the second memory bank ("MEM2") while it lives: notes each
// request with the algorithm hint in force and serves it from the C library.
// Fixed storage: a request made in here must not allocate again.
class Mem2Recorder {
public:
    struct Request {
        unsigned long size;
        unsigned alignment;
        AllocationAlgorithm algorithm;
        void* p;
        bool freed;
    };
    Mem2Recorder() {
        count = 0;
        savedHeap = HeapManager::GetHeap(1);
        hadType = HeapManager::GetCallbacks(1, savedFunctions);
        HeapManager::HeapFunctions f;
        f.allocate = &Allocate;
        f.contains = &Contains;
        f.release = &Release;
        HeapManager::DoAddHeapType(1, nullptr, f);
    }
    ~Mem2Recorder() {
        if (hadType) {
            HeapManager::DoAddHeapType(1, savedHeap, savedFunctions);
        } else {
            HeapManager::RemoveHeapType(1);
        }
    }
    Mem2Recorder(const Mem2Recorder&) = delete;
    Mem2Recorder& operator=(const Mem2Recorder&) = delete;

    static const Request* Find(unsigned long size) {
        for (unsigned i = 0; i < count; ++i) {
            if (requests[i].size == size) return &requests[i];
        }
        return nullptr;
    }

private:
    static void* Allocate(unsigned long size, unsigned alignment) {
        if (count == kMax) return nullptr;
        const unsigned long rounded = (size + alignment - 1) / alignment * alignment;
        void* p = std::aligned_alloc(alignment, rounded == 0 ? alignment : rounded);
        requests[count++] = {size, alignment, MemoryHint::GetAllocationAlgorithm(), p, false};
        return p;
    }
    static bool Contains(void* p) {
        for (unsigned i = 0; i < count; ++i) {
            if (requests[i].p == p && !requests[i].freed) return true;
        }
        return false;
    }
    static void Release(void* p) {
        for (unsigned i = 0; i < count; ++i) {
            if (requests[i].p == p && !requests[i].freed) {
                requests[i].freed = true;
                std::free(p);
                return;
            }
        }
    }

    static constexpr unsigned kMax = 64;
    static inline Request requests[kMax];
    static inline unsigned count = 0;
    Heap* savedHeap = nullptr;
    HeapManager::HeapFunctions savedFunctions;
    bool hadType = false;
};

// The engine texture file is read into a buffer of the second memory bank,
// taken from its top (last fit), 32-byte aligned and a multiple of 32 bytes
// long, and given back once the texture is filled.
TEST_F(TextureManagerTest, EngineTextureFileIsReadIntoTheSecondBank) {
#if defined(HALC_HEAP_ASAN)
    // The buffer is sized by the file's claim (TryAlloc), which the sanitizer
    // build serves from the C library without the heaps' routing.
    GTEST_SKIP() << "no heap routing for TryAlloc in the sanitizer build";
#endif
    const Bytes file = Q5(6, 64, 64, {16384, 4096}, 0x100);
    ASSERT_EQ(20552u, file.size());
    Write("tex/bank.q5", file);
    TextureManager::Info info{TextureManager::MIPMAP_NONE, new TextureBase<TextureImpl>()};
    bool loaded = false;
    bool found = false;
    Mem2Recorder::Request buffer{};
    {
        Mem2Recorder bank;
        loaded = manager->LoadTextureQ5("/tex/bank.tga", info);
        if (const Mem2Recorder::Request* r = Mem2Recorder::Find(20576)) {  // 20552 rounded up to 32
            buffer = *r;
            found = true;
        }
        info.texture->RemoveReference();  // its storage may be the stand-in's too
    }
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(found) << "no request of the rounded file size in heap 1";
    EXPECT_EQ(32u, buffer.alignment);
    EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(buffer.p) % 32);
    EXPECT_EQ(AllocationLastFit, buffer.algorithm);
    EXPECT_TRUE(buffer.freed);
    EXPECT_EQ(1u, MemoryHint::GetHeapDepth()) << "every hint popped";
}

TEST_F(TextureManagerTest, CorruptEngineTextureFilesAreRefused) {
    struct Case {
        const char* name;
        Bytes file;
    };
    Bytes truncated = Q5(6, 64, 64, {16384, 4096}, 0);
    truncated.resize(truncated.size() - 1);
    Bytes shortHeader = Q5(6, 4, 4, {64}, 0);
    shortHeader.resize(40);
    const Case cases[] = {
        {"truncated data", truncated},
        {"short header", shortHeader},
        {"unknown format", Q5(7, 4, 4, {64}, 0)},
        {"palette format", Q5(9, 8, 4, {32}, 0)},
        {"zero width", Q5(6, 0, 4, {64}, 0)},
        {"oversized side", Q5(6, 4096, 4, {65536}, 0)},
        {"level size too large", Q5(6, 4, 4, {128}, 0)},
        {"level size too small", Q5(6, 4, 4, {32}, 0x100)},
        {"too many levels", Q5(6, 4, 4, {64, 64, 64, 64}, 0)},
        {"zero levels", Q5(6, 4, 4, {}, 0)},
    };
    for (const Case& c : cases) {
        Write("tex/bad.q5", c.file);
        TextureManager::Info info{TextureManager::MIPMAP_NONE, new TextureBase<TextureImpl>()};
        EXPECT_FALSE(manager->LoadTextureQ5("/tex/bad.tga", info)) << c.name;
        info.texture->RemoveReference();
        // No picture either: the missing texture, nothing cached.
        TextureBase<TextureImpl>* t = manager->LoadTexture("/tex/bad.tga", TextureManager::MIPMAP_NONE);
        EXPECT_EQ(manager->GetMissingTexture(), t) << c.name;
        t->RemoveReference();
    }
    // With a readable picture beside it, the picture is used.
    Write("tex/bad.tga", Tga(4, 4));
    TextureBase<TextureImpl>* t = manager->LoadTexture("/tex/bad.tga", TextureManager::MIPMAP_NONE);
    EXPECT_NE(manager->GetMissingTexture(), t);
    t->RemoveReference();
}

// An engine texture file whose length the heaps cannot hold (a packed
// member's claim): the texture is the missing one, and no block of the
// claimed size is asked for.
TEST_F(TextureManagerTest, AClaimTheHeapsCannotHoldGivesTheMissingTexture) {
    const std::uintmax_t claim = 301585000;
    Write("tex/claimed.q5", Q5(6, 4, 4, {64}, 0));
    fs::resize_file(root / "tex/claimed.q5", claim);  // sparse: no disc space
    const enginetest::LargestRequest watch;
    const enginetest::OutOfMemoryCalls outOfMemory;
    TextureManager::Info info{TextureManager::MIPMAP_NONE, new TextureBase<TextureImpl>()};
    EXPECT_FALSE(manager->LoadTextureQ5("/tex/claimed.tga", info));
    info.texture->RemoveReference();
    TextureBase<TextureImpl>* t = manager->LoadTexture("/tex/claimed.tga", TextureManager::MIPMAP_NONE);
    EXPECT_EQ(manager->GetMissingTexture(), t);
    t->RemoveReference();
    EXPECT_LT(watch.Largest(), claim);
    EXPECT_EQ(outOfMemory.Calls(), 0);
}

// Distinct pictures (and engine texture files) each make a 64 KB texture:
// taken where "MEM2" keeps its reserve (an eighth of it), then where the
// default heap does; the first the heaps cannot spare is a failed load (the
// missing texture, nothing cached) that does not end the program.
TEST_F(TextureManagerTest, FileTexturesTheHeapsCannotSpareAreRefused) {
    constexpr int kFiles = 40;
    auto pathOf = [](bool engineFiles, int i) {
        return std::string("/tex/") + (engineFiles ? "q" : "p") + std::to_string(i) + ".tga";
    };
    for (int i = 0; i < kFiles; ++i) {
        Write(pathOf(false, i).substr(1), Tga(128, 128));
        const String q5 = ToQ5(String(pathOf(true, i).c_str()));
        Write(q5.c_str() + 1, Q5(TEXTURE_FORMAT_RGBA8, 128, 128, {128 * 128 * 4}, 0));
    }
    // Each loaded once before the small heaps: the drive keeps what it has
    // resolved for the session.
    for (const bool engineFiles : {false, true}) {
        for (int i = 0; i < kFiles; ++i) {
            const String path(pathOf(engineFiles, i).c_str());
            manager->LoadTexture(path, TextureManager::MIPMAP_NONE)->RemoveReference();
        }
    }
    ASSERT_EQ(0u, manager->GetLoadedCount());
    for (const bool engineFiles : {false, true}) {
        SCOPED_TRACE(engineFiles ? "q5" : "tga");
        std::vector<TextureBase<TextureImpl>*> loaded;
        loaded.reserve(kFiles);
        SmallDefaultHeap mem2(1u << 19, 1);
        SmallDefaultHeap mem1(1u << 20, 0);
        if (!mem2.Installed() || !mem1.Installed()) {
            GTEST_SKIP() << "the sanitizer builds serve requests from the C library";
        }
        for (unsigned type : {0u, 1u}) {  // each heap lays out its block on first use
            MemoryHint hint(type, type);
            MemoryAllocation::Free(MemoryAllocation::TryAlloc(32, 32), false);
        }
        const enginetest::OutOfMemoryCalls outOfMemory;
        int inMem2 = 0, inMem1 = 0;
        TextureBase<TextureImpl>* refused = nullptr;
        for (int i = 0; i < kFiles && refused == nullptr; ++i) {
            TextureBase<TextureImpl>* t =
                manager->LoadTexture(String(pathOf(engineFiles, i).c_str()), TextureManager::MIPMAP_NONE);
            if (t == manager->GetMissingTexture()) {
                refused = t;
                break;
            }
            loaded.push_back(t);
            const u8* storage = t->GetImpl()->GetStorage();
            inMem2 += mem2.Get().Owns(storage);
            inMem1 += mem1.Get().Owns(storage);
        }
        ASSERT_NE(nullptr, refused);
        EXPECT_EQ(size_t(inMem2 + inMem1), loaded.size());
        EXPECT_GT(inMem2, 0);
        EXPECT_GT(inMem1, 0);
        EXPECT_EQ(loaded.size(), manager->GetLoadedCount());
        for (const Heap* heap : {&mem2.Get(), &mem1.Get()}) {
            EXPECT_GE(heap->GetTotalSize() - heap->GetUsedTreeBytes(), heap->GetTotalSize() / 8);
        }
        EXPECT_EQ(0, outOfMemory.Calls());
        refused->RemoveReference();
        for (TextureBase<TextureImpl>* t : loaded) t->RemoveReference();
        EXPECT_EQ(0u, manager->GetLoadedCount());
    }
}

// Distinct files' textures together hold at most their total while they
// live, whatever the heaps could spare: four 4 MB engine texture files fill
// it, a fifth name is a failed load (the missing texture, nothing cached,
// nothing counted) until one of the four dies. A name loaded again shares
// its texture and counts nothing more; made and missing textures count
// nothing.
TEST_F(TextureManagerTest, FileTexturesShareTheirTotal) {
    ASSERT_EQ(0u, TextureManager::GetFileTextureBytes());
    constexpr u32 kSide = 1024, kBytes = kSide * kSide * 4;
    static_assert(TextureManager::kMaxFileTextureBytes == 4ull * kBytes);
    auto pathOf = [](int i) { return String(("/tex/big" + std::to_string(i) + ".tga").c_str()); };
    for (int i = 0; i < 5; ++i) {
        Write("tex/big" + std::to_string(i) + ".q5", Q5(TEXTURE_FORMAT_RGBA8, kSide, kSide, {kBytes}, 0));
    }
    TextureBase<TextureImpl>* made = manager->CreateTexture(kSide, kSide, TEXTURE_FORMAT_RGBA8, 1);
    TextureBase<TextureImpl>* missing = manager->LoadTexture("/tex/none.tga", TextureManager::MIPMAP_NONE);
    EXPECT_EQ(0u, TextureManager::GetFileTextureBytes());
    std::vector<TextureBase<TextureImpl>*> held;
    for (int i = 0; i < 4; ++i) {
        held.push_back(manager->LoadTexture(pathOf(i), TextureManager::MIPMAP_NONE));
        ASSERT_NE(manager->GetMissingTexture(), held.back()) << i;
    }
    EXPECT_EQ(4ull * kBytes, TextureManager::GetFileTextureBytes());
    TextureBase<TextureImpl>* again = manager->LoadTexture(pathOf(0), TextureManager::MIPMAP_NONE);
    EXPECT_EQ(held[0], again);
    again->RemoveReference();
    EXPECT_EQ(manager->GetMissingTexture(), manager->LoadTexture(pathOf(4), TextureManager::MIPMAP_NONE));
    manager->GetMissingTexture()->RemoveReference();
    EXPECT_EQ(4u, manager->GetLoadedCount());
    EXPECT_EQ(4ull * kBytes, TextureManager::GetFileTextureBytes());
    held[1]->RemoveReference();
    EXPECT_EQ(3ull * kBytes, TextureManager::GetFileTextureBytes());
    held[1] = manager->LoadTexture(pathOf(4), TextureManager::MIPMAP_NONE);
    ASSERT_NE(manager->GetMissingTexture(), held[1]);
    EXPECT_EQ(4ull * kBytes, TextureManager::GetFileTextureBytes());
    for (TextureBase<TextureImpl>* t : held) t->RemoveReference();
    made->RemoveReference();
    missing->RemoveReference();
    EXPECT_EQ(0u, TextureManager::GetFileTextureBytes());
}

// Each file texture also keeps its handle, its record and its name: however
// small their storage, at most kMaxFileTextures distinct files' textures
// live at once; the next name is a failed load until one of them dies.
TEST_F(TextureManagerTest, FileTexturesShareTheirCount) {
    ASSERT_EQ(0u, TextureManager::GetFileTextureCount());
    constexpr u32 kMax = TextureManager::kMaxFileTextures;
    auto pathOf = [](u32 i) { return String(("/tex/s" + std::to_string(i) + ".tga").c_str()); };
    const Bytes tiny = Q5(TEXTURE_FORMAT_I8, 8, 4, {32}, 0);
    for (u32 i = 0; i <= kMax; ++i) Write("tex/s" + std::to_string(i) + ".q5", tiny);
    std::vector<TextureBase<TextureImpl>*> held;
    for (u32 i = 0; i < kMax; ++i) {
        held.push_back(manager->LoadTexture(pathOf(i), TextureManager::MIPMAP_NONE));
        ASSERT_NE(manager->GetMissingTexture(), held.back()) << i;
    }
    EXPECT_EQ(kMax, TextureManager::GetFileTextureCount());
    EXPECT_EQ(u64(kMax) * 32, TextureManager::GetFileTextureBytes());
    EXPECT_EQ(manager->GetMissingTexture(), manager->LoadTexture(pathOf(kMax), TextureManager::MIPMAP_NONE));
    manager->GetMissingTexture()->RemoveReference();
    held[0]->RemoveReference();
    held[0] = manager->LoadTexture(pathOf(kMax), TextureManager::MIPMAP_NONE);
    EXPECT_NE(manager->GetMissingTexture(), held[0]);
    for (TextureBase<TextureImpl>* t : held) t->RemoveReference();
    EXPECT_EQ(0u, TextureManager::GetFileTextureCount());
}

TEST_F(TextureManagerTest, FourThreadsLoadAndReleaseOnePath) {
    Write("tex/shared.tga", Tga(16, 16));
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    RenderDevice::Instance()->GetCriticalSection().Unlock();  // texture storage takes the device lock
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            for (int k = 0; k < 50; ++k) {
                TextureBase<TextureImpl>* t = manager->LoadTexture("/tex/shared.tga", TextureManager::MIPMAP_NONE);
                if (t == manager->GetMissingTexture() || t->GetImpl() == nullptr || t->GetReferenceCount() <= 0) ++wrong;
                t->RemoveReference();
            }
        });
    }
    for (std::thread& t : threads) t.join();
    RenderDevice::Instance()->GetCriticalSection().Lock();
    EXPECT_EQ(0, wrong.load());
    EXPECT_EQ(0u, manager->GetLoadedCount());
}

TEST_F(TextureManagerTest, CreatedTexturesAndExit) {
    TextureBase<TextureImpl>* created = manager->CreateTexture(16, 16, TEXTURE_FORMAT_I8, 1);
    EXPECT_EQ(1u, manager->GetCreatedCount());
    created->AddReference();  // a holder that forgets to release
    Write("tex/kept.tga", Tga(4, 4));
    manager->LoadTexture("/tex/kept.tga", TextureManager::MIPMAP_NONE);
    manager->FreeAll();
    EXPECT_EQ(0u, manager->GetCreatedCount());
    EXPECT_EQ(0u, manager->GetLoadedCount());
}

// Each death takes out its own record and no other, in any order of deaths;
// a loaded file texture dying among them leaves the created list alone.
TEST_F(TextureManagerTest, EachDeathUnlistsOnlyItsOwnTexture) {
    constexpr int kMade = 6;
    const std::vector<std::vector<int>> orders = {
        {0, 1, 2, 3, 4, 5}, {5, 4, 3, 2, 1, 0}, {2, 4, 0, 5, 1, 3}, {3, 0, 5, 1, 4, 2}};
    Write("tex/file.tga", Tga(4, 4));
    for (const std::vector<int>& order : orders) {
        std::vector<TextureBase<TextureImpl>*> made(kMade);
        made[0] = manager->CreateTexture(8, 8, TEXTURE_FORMAT_RGBA8, 1);
        for (int i = 1; i < kMade; ++i) made[i] = manager->TryCreateTexture(8, 8 * i, TEXTURE_FORMAT_RGBA8, 1, 1);
        TextureBase<TextureImpl>* loaded = manager->LoadTexture("/tex/file.tga", TextureManager::MIPMAP_NONE);
        ASSERT_NE(manager->GetMissingTexture(), loaded);
        std::vector<bool> alive(kMade, true);
        for (size_t k = 0; k < order.size(); ++k) {
            made[order[k]]->RemoveReference();
            alive[order[k]] = false;
            if (k == 2) {
                loaded->RemoveReference();
                EXPECT_EQ(0u, manager->GetLoadedCount());
            }
            EXPECT_EQ(size_t(kMade) - k - 1, manager->GetCreatedCount()) << "death " << k;
            for (int i = 0; i < kMade; ++i) {
                if (!alive[i]) continue;
                EXPECT_TRUE(manager->IsCreated(made[i])) << "texture " << i << " after death " << k;
                ASSERT_NE(nullptr, made[i]->GetImpl());
                EXPECT_EQ(8u * (i == 0 ? 1u : unsigned(i)), made[i]->GetImpl()->GetHeight());
            }
        }
    }
    // Listed again after the list emptied; the manager's exit frees it.
    ASSERT_NE(nullptr, manager->CreateTexture(4, 4, TEXTURE_FORMAT_I8, 1));
    EXPECT_EQ(1u, manager->GetCreatedCount());
}

TEST(HalcyrumDebugHelperTest, EveryFormatReadsAsTheEmptyText) {
    for (TextureFormat format : {TEXTURE_FORMAT_I4, TEXTURE_FORMAT_RGBA8, TEXTURE_FORMAT_CMPR, TextureFormat(99)}) {
        EXPECT_STREQ("", HalcyrumDebugHelper::TextureFormatAsString(format)) << format;
    }
}
