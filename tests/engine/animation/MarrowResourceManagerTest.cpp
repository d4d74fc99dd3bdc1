// The resource manager over a temporary disc: which of the four forms is
// loaded, stubs and counts, who frees which block, packed and raw images
// that fail, and one file loaded and released from four threads.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "animation_format/MarrowExports.h"
#include "animation_format/MarrowStoredStructures.h"
#include "animation_format/writer/MarrowDescription.h"
#include "animation_format/writer/MarrowFileWriter.h"
#include "animation_format/writer/MarrowRawImage.h"
#include "base/files/Depack.h"
#include "base/files/FileBuffer.h"
#include "base/files/FileSystem.h"
#include "base/memory/MemoryAllocation.h"
#include "engine/animation/Marrow.h"
#include "engine/animation/MarrowResourceManager.h"
#include "platform/dvd/DVD.h"
#include "platform/marrow/MarrowAllocator.h"

namespace {

// Exercises the single MarrowResourceManager instance against a temporary directory that serves as
// the disc root. SetUp turns the small rig below into four byte forms: the written file, the raw
// image, and each of these packed. The tests write them under chosen names and load them by path,
// through a stub or from a memory block. Registered files and the platform callback belong to the
// shared instance and outlive a test, so the tests give back the references they take and TearDown
// checks that no file remains. ExpectRig compares names and a duration taken from this text, so
// the two must change together.
const char* const Description = R"(<marrow>
  <skeleton name="Rig"><bone name="root"/><bone name="arm" parent="root" position="1 0 0"/></skeleton>
  <model name="Rig" skeleton="Rig"/>
  <animation name="lift" duration="1">
    <group name="Rig"><track bone="arm"><key time="0" position="1 0 0"/><key time="1" position="1 1 0"/></track></group>
  </animation>
</marrow>)";

// Builds a packed file: four 32-bit big-endian words (magic, algorithm, unpacked size, packed
// size) followed by a zlib stream that starts at HEADER_SIZE. Tests that damage a packed file rely
// on this order: the algorithm sits at bytes 4 to 7, the unpacked size at bytes 8 to 11.
std::vector<u8> Packed(const std::vector<u8>& Data) {
    uLongf size = compressBound(uLong(Data.size()));
    std::vector<u8> block(Depack::HEADER_SIZE + size);
    // On entry size is the room available, on return the length really written. The block is
    // therefore allocated for the worst case first and cut to length afterwards.
    compress2(block.data() + Depack::HEADER_SIZE, &size, Data.data(), uLong(Data.size()), 9);
    block.resize(Depack::HEADER_SIZE + size);
    u32 algorithm = 0;
    for (u32 i = 0; i < Depack::ALGORITHM_COUNT; ++i) {
        if (std::strcmp(Depack::ALGORITHM[i], "DecompressorZLib") == 0) {
            // The stored number is the table index plus one, so 0 is left to mean that the name
            // was not found.
            algorithm = i + 1;
        }
    }
    const u32 fields[4] = {Depack::MAGIC, algorithm, u32(Data.size()), u32(size)};
    for (int f = 0; f < 4; ++f) {
        for (int b = 0; b < 4; ++b) {
            // The shift takes the highest byte first, whatever the host's byte order: a size of
            // 0x0123 is stored as 00 00 01 23.
            block[std::size_t(4 * f + b)] = u8(fields[f] >> (24 - 8 * b));
        }
    }
    return block;
}

// A platform callback that resolves shortcuts and changes nothing else, so the form picked while
// it is set depends on which files lie on the disc.
String Unchanged(const String& Path) { return FileSystem::Instance()->DecodePath(Path); }

class MarrowResourceManagerTest : public testing::Test {
protected:
    void SetUp() override {
        // Process id and counter together give each test its own directory, also when several test
        // processes run at once or one process repeats a test.
        static std::atomic<int> counter{0};
        root = std::filesystem::temp_directory_path() /
               ("h8-marrow-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(root);
        DVDSetRoot(root.c_str());
        // Makes "[PP]/rig.mrw" and "/rig.mrw" two spellings of one path, which the tests on shared
        // files depend on.
        FileSystem::Instance()->SetShortcut("[PP]", "/");
        MarrowSetDefaultFileReaderOpenCallback(&Marrow::ReaderOpen);
        std::string error;
        auto tree = marrow::BuildTreeFromDescription(Description, &error);
        // A fatal failure inside SetUp makes gtest skip the test body, so no test runs on
        // half-built forms. TearDown still runs.
        ASSERT_TRUE(tree) << error;
        ASSERT_TRUE(marrow::WriteMarrowFile(tree->Root, marrow::file_writer_options{}, &mrw, &error)) << error;
        ASSERT_TRUE(marrow::WriteMarrowRawImage(tree->Root, &mrr, &error)) << error;
        // The index into forms equals the format code that HasFormat tests: 0 mrw, 1 mrr, 2 mrwz,
        // 3 mrrz. Loops over code use it for both.
        forms[0] = mrw;
        forms[1] = mrr;
        forms[2] = Packed(mrw);
        forms[3] = Packed(mrr);
    }
    void TearDown() override {
        // Tests pass the address of a Delegate on their own stack. Clearing it here as well covers
        // a test that stopped early at a failed assertion and would otherwise leave the manager
        // with a dangling pointer.
        MarrowResourceManager::Instance()->SetPlatformPathCallback(nullptr);
        // One reference not given back would keep a file registered into the next test, where a
        // request for the same name would find it.
        EXPECT_EQ(MarrowResourceManager::Instance()->GetFileCount(), 0u) << "a file was left registered";
        std::filesystem::remove_all(root);
    }
    // Replaces a file of the same name. The stream is a temporary that is destroyed at the end of
    // the statement, so the bytes are flushed and the file closed before the manager can open it.
    void Write(const std::string& Name, const std::vector<u8>& Bytes) {
        std::ofstream(root / Name, std::ios::binary)
            .write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
    }
    // The counts are asserted before item 0 is read, because GetItem answers null for an index
    // past the count. A failed ASSERT leaves this helper alone; the calling test carries on.
    static void ExpectRig(const MarrowFile& File) {
        ASSERT_TRUE(File.IsLoaded());
        ASSERT_EQ(File.GetModelDataCount(), 1u);
        EXPECT_STREQ(File.GetModelData(0).GetItem()->Name, "Rig");
        ASSERT_EQ(File.GetAnimationDataCount(), 1u);
        EXPECT_STREQ(File.GetAnimationData(0).GetItem()->Name, "lift");
        EXPECT_EQ(File.GetAnimationData(0).GetItem()->Duration, 1.0f);
    }

    std::filesystem::path root;
    // The unpacked bytes are kept beside the forms because several tests patch a copy of them.
    std::vector<u8> mrw, mrr;
    std::vector<u8> forms[4];
};

TEST_F(MarrowResourceManagerTest, FormatCodesFollowTheExtensionCaseSensitively) {
    // Code 0 is also the answer for a missing or unknown extension, and "MRR" in capitals counts
    // as unknown. HasFormat(0) therefore does not prove that a name ends in "mrw".
    const std::pair<const char*, u32> cases[] = {{"/a.mrw", 0}, {"/a.mrr", 1}, {"/a.mrwz", 2}, {"/a.mrrz", 3},
                                                 {"/a.MRR", 0}, {"/a", 0},     {"/a.anim", 0}};
    for (auto [path, code] : cases) {
        // Built directly, without the manager: the file is never registered and its format comes
        // from the name alone, with nothing on the disc.
        MarrowFile file(nullptr, String(path), nullptr);
        EXPECT_TRUE(file.HasFormat(code)) << path;
        EXPECT_FALSE(file.IsLoaded());
        EXPECT_EQ(file.GetModelDataCount(), 0u);
    }
    EXPECT_STREQ(MarrowFile::GetExtension(3).c_str(), "mrrz");
}

// With the callback, "mrrz", "mrr", "mrwz", "mrw" in that order; without it
// the decoded path as given.
TEST_F(MarrowResourceManagerTest, GetFileToLoadPrefersPackedAndRawForms) {
    Delegate<String, const String&> callback(&Unchanged);
    struct row {
        std::vector<std::string> Present;
        const char* Expected;
    };
    // In the third row "mrr" beats "mrwz", so a raw image goes before a packed file that still has
    // to be parsed. In the last row nothing is present and the decoded request comes back
    // unchanged.
    const row rows[] = {
        {{"mrw"}, "/rig.mrw"},          {{"mrw", "mrrz"}, "/rig.mrrz"}, {{"mrr", "mrwz"}, "/rig.mrr"},
        {{"mrwz", "mrw"}, "/rig.mrwz"}, {{}, "/rig.mrw"},
    };
    MarrowResourceManager* manager = MarrowResourceManager::Instance();
    for (const row& r : rows) {
        for (const char* e : {"mrw", "mrr", "mrwz", "mrrz"}) {
            // Clears what the previous row wrote. Removing a file that does not exist is no error
            // here, it just answers false.
            std::filesystem::remove(root / (std::string("rig.") + e));
        }
        for (const std::string& e : r.Present) {
            // One byte is enough, since the search asks whether a file exists and does not read
            // it.
            Write("rig." + e, {1});
        }
        manager->SetPlatformPathCallback(&callback);
        EXPECT_STREQ(manager->GetFileToLoad(String("[PP]/rig.mrw")).c_str(), r.Expected);
        // With the callback, a file exists when one of its forms does: in the row with "mrr" and
        // "mrwz" there is no rig.mrw, and the answer is still true.
        EXPECT_EQ(manager->FileExists(String("[PP]/rig.mrw")), !r.Present.empty());
        manager->SetPlatformPathCallback(nullptr);
        // Without the callback there is no search, so "/rig.mrw" comes back even in rows where
        // just another form is present.
        EXPECT_STREQ(manager->GetFileToLoad(String("[PP]/rig.mrw")).c_str(), "/rig.mrw");
    }
}

TEST_F(MarrowResourceManagerTest, EveryFormLoadsFromDiscAndFromMemory) {
    MarrowResourceManager* manager = MarrowResourceManager::Instance();
    const char* names[4] = {"rig.mrw", "rig.mrr", "rig.mrwz", "rig.mrrz"};
    for (u32 code = 0; code < 4; ++code) {
        Write(names[code], forms[code]);
        MarrowFile* file = manager->LoadFile(String("/") + String(names[code]));
        ASSERT_NE(file, nullptr) << names[code];
        EXPECT_TRUE(file->HasFormat(code));
        ExpectRig(*file);
        // Codes 0 and 2 go through the runtime's file reader and keep its file object. Raw images
        // are used as they lie in memory and have none.
        EXPECT_EQ(file->GetRuntimeFile() != nullptr, code == 0 || code == 2) << names[code];
        // Must be the last reference: the stubs below reuse these names and have to start out
        // unloaded.
        file->RemoveReference();
    }
    // Stubs loaded from memory: format by name x ownsData. A block handed
    // over is the manager's to free; a kept block is never touched.
    for (u32 code = 0; code < 4; ++code) {
        for (bool owns : {true, false}) {
            // A stub is granted for a file that exists, so this depends on the files written by
            // the loop above, although the data then comes from memory.
            MarrowFile* stub = manager->CreateFileStub(String("/") + String(names[code]));
            ASSERT_NE(stub, nullptr);
            ASSERT_FALSE(stub->IsLoaded());
            // The block has to come from the file buffer allocator, because with owns set the
            // manager frees it. The test frees it itself in the other case; doing so in both would
            // free it twice.
            u8* block = AllocFileBuffer(u32(forms[code].size()));
            std::memcpy(block, forms[code].data(), forms[code].size());
            manager->LoadFileStubFromMemory(block, u32(forms[code].size()), stub, owns);
            ExpectRig(*stub);
            if (!owns) {
                // Using a raw image means turning its stored offsets into pointers. If that were
                // done in the caller's block instead of a copy, this comparison would fail.
                EXPECT_EQ(std::memcmp(block, forms[code].data(), forms[code].size()), 0) << names[code];
                FreeFileBuffer(block);
            }
            // Clear drops raw images only; a later load brings them back.
            stub->Clear();
            EXPECT_EQ(stub->IsLoaded(), code == 0 || code == 2) << names[code];
            // No block is passed this time, so a cleared raw image is read again from the file on
            // the disc.
            manager->LoadFileStub(stub);
            ExpectRig(*stub);
            stub->RemoveReference();
        }
    }
}

TEST_F(MarrowResourceManagerTest, StubsAndLoadsShareOneRegisteredFile) {
    Write("rig.mrw", mrw);
    MarrowResourceManager* manager = MarrowResourceManager::Instance();
    // A missing file gives null from both calls and leaves nothing registered, so there is no
    // reference to give back.
    EXPECT_EQ(manager->CreateFileStub(String("/missing.mrw")), nullptr);
    EXPECT_EQ(manager->LoadFile(String("/missing.mrw")), nullptr);
    MarrowFile* stub = manager->CreateFileStub(String("/rig.mrw"));
    ASSERT_NE(stub, nullptr);
    // A second request answers the registered object and adds a reference, which makes 2; the load
    // below fills that same object and makes 3.
    EXPECT_EQ(manager->CreateFileStub(String("/rig.mrw")), stub);
    EXPECT_EQ(stub->GetReferenceCount(), 2);
    EXPECT_FALSE(stub->IsLoaded());
    MarrowFile* loaded = manager->LoadFile(String("/rig.mrw"));
    EXPECT_EQ(loaded, stub);
    EXPECT_EQ(stub->GetReferenceCount(), 3);
    ExpectRig(*stub);
    {
        AnimationData animation = stub->GetAnimationData(0);
        AnimationData copy = animation;
        // Each data handle holds a reference to its file: 3 from the requests plus one for the
        // original and one for the copy.
        EXPECT_EQ(stub->GetReferenceCount(), 5);
        const AnimationData& self = copy;  // assigned to itself, through a reference
        // The assignment must leave the count balanced. An operator that took a reference without
        // releasing the old one, or the reverse, would show up as 6 or 4.
        copy = self;
        EXPECT_EQ(stub->GetReferenceCount(), 5);
    }
    EXPECT_EQ(stub->GetReferenceCount(), 3);
    // A request with shortcuts resolves to the registered name: the same file.
    MarrowFile* other = manager->LoadFile(String("[PP]/rig.mrw"));
    EXPECT_EQ(other, stub);
    EXPECT_EQ(manager->GetFileCount(), 1u);
    // Four references are out at this point, two from stubs and two from loads. After three
    // releases the file is still registered; the fourth removes it.
    other->RemoveReference();
    stub->RemoveReference();
    stub->RemoveReference();
    EXPECT_EQ(manager->GetFileCount(), 1u);
    stub->RemoveReference();
    EXPECT_EQ(manager->GetFileCount(), 0u);

    // Registered while it was there, gone before its load: the reader does
    // not open and the stub stays unloaded.
    Write("gone.mrw", mrw);
    MarrowFile* gone = manager->CreateFileStub(String("/gone.mrw"));
    ASSERT_NE(gone, nullptr);
    std::filesystem::remove(root / "gone.mrw");
    EXPECT_EQ(Marrow::ReaderOpen("/gone.mrw"), nullptr);
    manager->LoadFileStub(gone);
    EXPECT_FALSE(gone->IsLoaded());
    // The failed load does not consume the reference taken by CreateFileStub.
    gone->RemoveReference();
}

// Files are keyed by the name they resolve to: every spelling of one file
// (shortcuts, the resolved name itself and, with the platform callback, the
// extension the packed form replaces), stub or load, shares one registered
// file loaded once; another file stays apart.
TEST_F(MarrowResourceManagerTest, EverySpellingOfAPathSharesOneFile) {
    Delegate<String, const String&> callback(&Unchanged);
    Write("rig.mrrz", forms[3]);
    Write("rig.mrw", mrw);
    Write("arm.mrw", mrw);
    struct row {
        bool Callback;
        std::vector<const char*> Spellings;
    };
    // The second row lists no "mrrz" spelling: without the callback extensions are not exchanged,
    // so "/rig.mrrz" would be a different file from "/rig.mrw".
    const row rows[] = {
        {true, {"[PP]/rig.mrw", "/rig.mrw", "/rig.mrrz", "[PP]/rig.mrrz", "[PP]/rig.mrr"}},
        {false, {"[PP]/rig.mrw", "/rig.mrw", "[PP]/rig.mrw"}},
    };
    MarrowResourceManager* manager = MarrowResourceManager::Instance();
    for (const row& r : rows) {
        manager->SetPlatformPathCallback(r.Callback ? &callback : nullptr);
        MarrowFile* first = manager->LoadFile(String(r.Spellings[0]));
        ASSERT_NE(first, nullptr);
        // Remembers where the loaded data lies. A second load would replace it, and the pointer
        // compared after the loop would differ.
        const marrow_file_info* image = first->GetFileInfo();
        for (std::size_t i = 1; i < r.Spellings.size(); ++i) {
            const String spelling(r.Spellings[i]);
            // Odd positions ask for a stub and even ones for a load, so both kinds of request meet
            // a file that is already loaded.
            MarrowFile* again = (i % 2) ? manager->CreateFileStub(spelling) : manager->LoadFile(spelling);
            EXPECT_EQ(again, first) << r.Spellings[i];
            if (again && again != first) {
                // Runs just when the expectation above has failed, so that one wrong answer does
                // not also spoil the later file counts.
                again->RemoveReference();
            }
        }
        EXPECT_EQ(manager->GetFileCount(), 1u);
        EXPECT_EQ(first->GetFileInfo(), image) << "loaded a second time";
        ExpectRig(*first);
        // arm.mrw has the same bytes as rig.mrw. Getting a separate object shows that files are
        // told apart by name and not by content.
        MarrowFile* arm = manager->LoadFile(String("[PP]/arm.mrw"));
        ASSERT_NE(arm, nullptr);
        EXPECT_NE(arm, first);
        arm->RemoveReference();
        // Each spelling has taken one reference, 5 in the first row and 3 in the second. The
        // number is read before the loop because the last release may destroy the file, after
        // which it must not be asked.
        const s32 references = first->GetReferenceCount();
        EXPECT_EQ(references, s32(r.Spellings.size()));
        for (s32 i = 0; i < references; ++i) {
            first->RemoveReference();
        }
        EXPECT_EQ(manager->GetFileCount(), 0u);
    }
}

// Many distinct files registered, their names out of the order they came in
// ("f10" before "f2"): a request by any spelling finds its own file, a file
// released leaves the registry while the others are still found, and a
// request for it afterwards registers a new one.
TEST_F(MarrowResourceManagerTest, ManyDistinctFilesAreEachFoundAndLeaveWhenReleased) {
    constexpr int Files = 40;
    MarrowResourceManager* manager = MarrowResourceManager::Instance();
    std::vector<MarrowFile*> stubs;
    for (int i = Files - 1; i >= 0; --i) {
        Write("f" + std::to_string(i) + ".mrw", mrw);
    }
    for (int i = 0; i < Files; ++i) {
        stubs.push_back(manager->CreateFileStub(String(("/f" + std::to_string(i) + ".mrw").c_str())));
        ASSERT_NE(stubs.back(), nullptr);
    }
    EXPECT_EQ(manager->GetFileCount(), u32(Files));
    // Gives its reference back at once, so the counts stay as they were. The returned pointer is
    // meant for comparison and stays valid just as long as the caller's own stub holds the file.
    auto find = [&](int i) {
        MarrowFile* file = manager->CreateFileStub(String(("[PP]/f" + std::to_string(i) + ".mrw").c_str()));
        if (file) {
            file->RemoveReference();
        }
        return file;
    };
    for (int i = 0; i < Files; ++i) {
        EXPECT_EQ(find(i), stubs[std::size_t(i)]) << i;
    }
    // Released from the middle of the order outwards.
    for (int step = 0; step < Files; ++step) {
        // Steps 0, 1, 2, 3 give 20, 19, 21, 18, and the last two, 38 and 39, give 39 and 0. Each
        // of the 40 indices comes up once.
        const int gone = (Files / 2 + (step % 2 ? -1 : 1) * ((step + 1) / 2)) % Files;
        // Shows that the calls to find have left no reference behind, so the release below is the
        // last one.
        ASSERT_EQ(stubs[std::size_t(gone)]->GetReferenceCount(), 1) << gone;
        stubs[std::size_t(gone)]->RemoveReference();
        stubs[std::size_t(gone)] = nullptr;
        EXPECT_EQ(manager->GetFileCount(), u32(Files - step - 1));
        for (int i = 0; i < Files; ++i) {
            // Released files are skipped because they are still on the disc: find would register a
            // new object for them instead of answering null.
            if (stubs[std::size_t(i)]) {
                EXPECT_EQ(find(i), stubs[std::size_t(i)]) << i << " after " << gone;
            }
        }
    }
    MarrowFile* again = manager->LoadFile(String("/f7.mrw"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(manager->GetFileCount(), 1u);
    ExpectRig(*again);
    again->RemoveReference();
}

TEST_F(MarrowResourceManagerTest, DamagedPackedAndRawFilesStayUnloaded) {
    MarrowResourceManager* manager = MarrowResourceManager::Instance();
    std::vector<u8> badPack = forms[2];
    // Flips a byte inside the zlib stream and leaves the header intact, so the failure arises
    // while unpacking.
    badPack[Depack::HEADER_SIZE + 4] ^= 0xFF;
    std::vector<u8> badOffset = mrr;
    const u64 beyond = mrr.size() + 64;
    std::memcpy(badOffset.data() + 16, &beyond, 8);  // the root's file name
    std::vector<u8> foreign(mrr.size(), 0xA5);
    // Algorithm 2 (BZ2) is a valid index whose decompressor this program
    // does not build: refused, not fatal.
    std::vector<u8> bz2 = forms[2];
    // Byte 7 is the low byte of the big-endian algorithm word.
    bz2[7] = 2;
    std::vector<u8> truncated(mrw.begin(), mrw.begin() + std::ptrdiff_t(mrw.size() / 2));
    // "bad.mrrz" unpacks without error into a damaged raw image, so the check on offsets has to
    // work behind the packing too. "tiny.mrr" is shorter than the structure a raw image begins
    // with.
    const std::pair<const char*, std::vector<u8>> cases[] = {
        {"bad.mrwz", badPack}, {"bad.mrr", badOffset}, {"foreign.mrr", foreign},
        {"bad.mrrz", Packed(badOffset)}, {"bad.mrw", truncated}, {"tiny.mrr", {1, 2, 3}}, {"bz2.mrwz", bz2},
    };
    for (const auto& [name, bytes] : cases) {
        Write(name, bytes);
        MarrowFile* file = manager->LoadFile(String("/") + String(name));
        // A file that exists but cannot be used still gives a registered object, unlike a missing
        // one, and its reference has to be released.
        ASSERT_NE(file, nullptr) << name;
        EXPECT_FALSE(file->IsLoaded()) << name;
        EXPECT_EQ(file->GetModelDataCount(), 0u);
        // Handed over from memory, the block is released all the same.
        u8* block = AllocFileBuffer(u32(bytes.size()));
        std::memcpy(block, bytes.data(), bytes.size());
        // Second attempt on the same object, now from memory. The manager owns the block even when
        // the load fails, so the test must not free it.
        manager->LoadFileStubFromMemory(block, u32(bytes.size()), file, true);
        EXPECT_FALSE(file->IsLoaded()) << name;
        file->RemoveReference();
    }
}

// Lives outside the test because the handler is a plain function pointer and cannot capture
// anything.
int outOfMemoryCalls = 0;
int CountOutOfMemory(unsigned long, unsigned int&) {
    ++outOfMemoryCalls;
    return 0;
}

// Sizes from a damaged file that no heap can hold: a packed header's unpacked
// size, a compressed section's expanded size. Through the engine's allocator
// the file stays unloaded; the out-of-memory handler (which ends the program)
// is never asked.
TEST_F(MarrowResourceManagerTest, FilesAskingForMoreThanTheHeapsHoldStayUnloaded) {
    std::string error;
    auto tree = marrow::BuildTreeFromDescription(Description, &error);
    ASSERT_TRUE(tree) << error;
    marrow::file_writer_options options;
    options.PointerSize = 32;
    // The section has to be compressed, so that its expanded size is a number of its own in the
    // file and can be raised without adding data.
    options.CompressSection = marrow::KompaSectionCompressor(2, marrow::file_byte_order::Little);
    std::vector<u8> compressed;
    ASSERT_TRUE(marrow::WriteMarrowFile(tree->Root, options, &compressed, &error)) << error;
    // Section 0's expanded size (section array at 104, field 12): 200 MB.
    const u32 huge = 200u << 20;
    std::memcpy(compressed.data() + 104 + 12, &huge, 4);
    std::vector<u8> packed = forms[2];
    // The packed header is big-endian, so the highest byte comes first. The section size above is
    // copied in host order instead.
    packed[8] = 0x0C;  // unpacked size 0x0C800000: 200 MB
    packed[9] = 0x80;
    packed[10] = packed[11] = 0;

    marrow::allocator_callbacks previousAllocator{};
    // Allocator and handler are global to the process. Both are saved here and put back after the
    // loop, so that later tests run with the ones they expect.
    marrow::GetAllocator(&previousAllocator);
    MarrowSetAllocator(&Marrow::CustomAllocator, &Marrow::CustomDeallocator);
    const MemoryAllocation::OutOfMemCallback previousHandler = MemoryAllocation::outOfMemCallback;
    MemoryAllocation::outOfMemCallback = &CountOutOfMemory;
    outOfMemoryCalls = 0;
    MarrowResourceManager* manager = MarrowResourceManager::Instance();
    const std::pair<const char*, std::vector<u8>> cases[] = {{"huge.mrw", compressed}, {"huge.mrwz", packed}};
    for (const auto& [name, bytes] : cases) {
        Write(name, bytes);
        MarrowFile* file = manager->LoadFile(String("/") + String(name));
        ASSERT_NE(file, nullptr) << name;
        EXPECT_FALSE(file->IsLoaded()) << name;
        u8* block = AllocFileBuffer(u32(bytes.size()));
        std::memcpy(block, bytes.data(), bytes.size());
        manager->LoadFileStubFromMemory(block, u32(bytes.size()), file, true);
        EXPECT_FALSE(file->IsLoaded()) << name;
        file->RemoveReference();
    }
    MemoryAllocation::outOfMemCallback = previousHandler;
    marrow::SetAllocator(previousAllocator);
    // Zero calls mean that the sizes were refused before an allocation was tried; an attempt that
    // failed would have reached the handler.
    EXPECT_EQ(outOfMemoryCalls, 0);
}

// A raw image whose list of models or of animations is null while its count
// is not loads with none of them; an index past the count gives an empty
// handle.
TEST_F(MarrowResourceManagerTest, NullListsHoldNothing) {
    MarrowResourceManager* manager = MarrowResourceManager::Instance();
    struct row {
        const char* name;
        std::size_t slot;
        u32 models, animations;
    };
    const row rows[] = {{"nomodels.mrr", offsetof(marrow_file_info, Models), 0, 1},
                        {"noanimations.mrr", offsetof(marrow_file_info, Animations), 1, 0}};
    for (const row& r : rows) {
        std::vector<u8> image = mrr;
        // A raw image starts with marrow_file_info in the host's layout, so the member's offset is
        // also its place in the file. Just the pointer is cleared; the count beside it keeps its
        // value.
        std::memset(image.data() + r.slot, 0, sizeof(void*));
        Write(r.name, image);
        MarrowFile* file = manager->LoadFile(String("/") + String(r.name));
        ASSERT_NE(file, nullptr) << r.name;
        ASSERT_TRUE(file->IsLoaded()) << r.name;
        EXPECT_EQ(file->GetModelDataCount(), r.models) << r.name;
        EXPECT_EQ(file->GetAnimationDataCount(), r.animations) << r.name;
        // The reported count is the first index out of range, which makes it the tightest test of
        // the bound.
        EXPECT_EQ(file->GetModelData(r.models).GetItem(), nullptr) << r.name;
        EXPECT_EQ(file->GetAnimationData(r.animations).GetItem(), nullptr) << r.name;
        EXPECT_EQ(file->GetMeshData(file->GetMeshDataCount()).GetItem(), nullptr) << r.name;
        file->RemoveReference();
    }
}

TEST_F(MarrowResourceManagerTest, FourThreadsLoadAndReleaseOneFile) {
    Write("rig.mrrz", forms[3]);
    Write("rig.mrw", forms[0]);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop goes on changing it. With no callback set, each
        // name resolves to itself: threads 0 and 2 share rig.mrw, threads 1 and 3 share rig.mrrz.
        threads.emplace_back([&, t] {
            const char* name = t % 2 ? "/rig.mrrz" : "/rig.mrw";
            for (int i = 0; i < 40; ++i) {
                MarrowFile* file = MarrowResourceManager::Instance()->LoadFile(String(name));
                if (!file || !file->IsLoaded() || file->GetModelDataCount() != 1) {
                    ++failures;
                }
                if (file) {
                    // The handle has its own reference, so the release below is not this thread's
                    // last one. That comes when the handle goes out of scope, which puts the
                    // handle's destructor into the race as well.
                    ModelData model = file->GetModelData(0);
                    file->RemoveReference();
                }
            }
        });
    }
    for (std::thread& t : threads) {
        // The threads must be finished before failures is read, and before TearDown counts the
        // registered files.
        t.join();
    }
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace
