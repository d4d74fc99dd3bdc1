// The voice archive's index and keys, from archives written byte by byte.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/files/FileSystem.h"
#include "base/files/StdFile.h"
#include "platform/dvd/DVD.h"
#include "sound/CSound_VoiceArchive.h"
#include "tests/support/SmallDefaultHeap.h"

using CSound::VoiceArchive;
using CSound::VoiceIndex;

namespace {

using Bytes = std::vector<u8>;

void Be32(Bytes& v, u32 x) {
    for (int i = 3; i >= 0; --i) v.push_back(u8(x >> (8 * i)));
}
void Name(Bytes& v, const std::string& name) {
    Bytes field(24, 0);
    std::copy(name.begin(), name.end(), field.begin());
    v.insert(v.end(), field.begin(), field.end());
}

class VoiceArchiveTest : public testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        root = std::filesystem::temp_directory_path() /
               ("voice-archive-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(root);
        DVDSetRoot(root.c_str());
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    void Write(const Bytes& bytes) {
        std::ofstream(root / "ALLVOICES.BIN", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::filesystem::path root;
};

}  // namespace

TEST(VoiceKey, KnownAnswers) {
    EXPECT_EQ(VoiceArchive::Key(""), 0u);
    EXPECT_EQ(VoiceArchive::Key(nullptr), 0u);
    // "a": hash 0x61, halves swapped 0x00610000, times 0x6C078965.
    EXPECT_EQ(VoiceArchive::Key("a"), 0x0F450000u);
    // 0x01 then 0xF0 (-16 as a signed byte): (1 << 4) - 16 = 0, so 1.
    EXPECT_EQ(VoiceArchive::Key("\x01\xF0"), 1u);
    // 0x80 taken as -128: 0xFFFFFF80, folded to 0x0FFFFF70, swapped 0xFF700FFF.
    EXPECT_EQ(VoiceArchive::Key("\x80"), 0xC3BEC69Bu);
    EXPECT_EQ(VoiceArchive::Key("VO_TRAINER_001"), 0x6170084Bu);
}

TEST_F(VoiceArchiveTest, OffsetsFollowTheTables) {
    Bytes v;
    Be32(v, 2);
    Name(v, "first");
    Name(v, "second");
    Be32(v, 100);
    Be32(v, 50);
    v.resize(v.size() + 150, 0xAB);
    Write(v);
    VoiceIndex index;
    ASSERT_TRUE(VoiceArchive::ReadIndex("ALLVOICES.BIN", index));
    ASSERT_EQ(index.Size(), 2u);
    ASSERT_NE(index.Find(VoiceArchive::Key("first")), nullptr);
    EXPECT_EQ(index.Find(VoiceArchive::Key("first"))->offset, 60u);
    EXPECT_EQ(index.Find(VoiceArchive::Key("first"))->size, 100u);
    EXPECT_EQ(index.Find(VoiceArchive::Key("third")), nullptr);
    ASSERT_NE(index.Find(VoiceArchive::Key("second")), nullptr);
    const CSound::SNonDlcVoiceHelper second = *index.Find(VoiceArchive::Key("second"));
    EXPECT_EQ(second.offset, 160u);
    EXPECT_EQ(second.size, 50u);
    EXPECT_STREQ(VoiceArchive::SubFileName("/disc/SOUND/LOCALIZED/EN/ALLVOICES.BIN", second).c_str(),
                 "*/disc/SOUND/LOCALIZED/EN/ALLVOICES.BIN*50*160.VORNA");
}

TEST_F(VoiceArchiveTest, HostileTables) {
    VoiceIndex index;
    EXPECT_FALSE(VoiceArchive::ReadIndex("MISSING.BIN", index));
    EXPECT_TRUE(index.Empty());

    // A count whose tables reach past the file: nothing.
    Bytes v;
    Be32(v, 0x10000000);
    Name(v, "x");
    Write(v);
    ASSERT_TRUE(index.Reserve(1));
    index.Add(5, {1, 2});
    index.Finish();
    EXPECT_TRUE(VoiceArchive::ReadIndex("ALLVOICES.BIN", index));
    EXPECT_TRUE(index.Empty());
    EXPECT_EQ(index.Find(5), nullptr);

    // Three files: the second reaches past the end and is left out, and the
    // third starts behind it, past the end too; a 24-byte name without NUL.
    v.clear();
    Be32(v, 3);
    Name(v, "abcdefghijklmnopqrstuvwx");
    Name(v, "gone");
    Name(v, "late");
    Be32(v, 10);
    Be32(v, 1000);
    Be32(v, 0);
    v.resize(v.size() + 10);
    Write(v);
    EXPECT_TRUE(VoiceArchive::ReadIndex("ALLVOICES.BIN", index));
    ASSERT_EQ(index.Size(), 1u);
    const CSound::SNonDlcVoiceHelper* kept = index.Find(VoiceArchive::Key("abcdefghijklmnopqrstuvwx"));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->offset, 4u + 28 * 3);
    EXPECT_EQ(kept->size, 10u);

    // A later file of the same name replaces the earlier one, also one at
    // the same offset behind an empty one; other keys around them stay.
    struct {
        u32 firstSize, secondSize;
        u32 offset, size;
    } duplicates[] = {{4, 4, 4 + 28 * 4 + 4, 4}, {0, 4, 4 + 28 * 4, 4}, {4, 0, 4 + 28 * 4 + 4, 0}};
    for (const auto& d : duplicates) {
        v.clear();
        Be32(v, 4);
        Name(v, "zz");
        Name(v, "dup");
        Name(v, "dup");
        Name(v, "aa");
        Be32(v, 0);
        Be32(v, d.firstSize);
        Be32(v, d.secondSize);
        Be32(v, 1);
        v.resize(v.size() + d.firstSize + d.secondSize + 1);
        Write(v);
        EXPECT_TRUE(VoiceArchive::ReadIndex("ALLVOICES.BIN", index));
        ASSERT_EQ(index.Size(), 3u);
        const CSound::SNonDlcVoiceHelper* dup = index.Find(VoiceArchive::Key("dup"));
        ASSERT_NE(dup, nullptr);
        EXPECT_EQ(dup->offset, d.offset) << d.firstSize << " " << d.secondSize;
        EXPECT_EQ(dup->size, d.size) << d.firstSize << " " << d.secondSize;
        ASSERT_NE(index.Find(VoiceArchive::Key("aa")), nullptr);
        EXPECT_EQ(index.Find(VoiceArchive::Key("aa"))->size, 1u);
        ASSERT_NE(index.Find(VoiceArchive::Key("zz")), nullptr);
    }

    // Shorter than its count.
    Write(Bytes{0, 0});
    EXPECT_TRUE(VoiceArchive::ReadIndex("ALLVOICES.BIN", index));
    EXPECT_TRUE(index.Empty());
}

// An archive whose tables, or the index they make, the heaps cannot hold now
// (a 1 MB default heap here) has no voices, and the program plays on; one
// the heap holds is read whole. All along the read, and for the session
// after it, the heap keeps its reserve (an eighth of it): an index of 64
// bytes a voice beside its tables once took the whole heap.
TEST_F(VoiceArchiveTest, AnArchiveTheHeapsCannotHoldHasNoVoices) {
    struct {
        const char* what;
        u32 count;
        size_t voices;
    } cases[] = {
        {"tables of 1.7 MB", 60000, 0},
        {"tables of 672 KB, an index of 288 KB beyond the reserve", 24000, 0},
        {"tables of 560 KB, an index of 240 KB", 20000, 20000},
        {"tables of 308 KB, an index of 132 KB", 11000, 11000},
        {"tables of 28 KB, an index of 12 KB", 1000, 1000},
    };
    for (const auto& c : cases) {
        Bytes v;
        Be32(v, c.count);
        for (u32 i = 0; i < c.count; ++i) Name(v, "v" + std::to_string(i));
        v.resize(v.size() + 4 * size_t(c.count), 0);  // every file empty
        Write(v);
        v = Bytes();
        // Opened before the small heap stands in for the default one: the
        // disc layer keeps what it learns of its files.
        // A first read starts the drive's own thread and state: made here,
        // not in the small heap, which goes at the end of the scope.
        {
            StdFile first;
            ASSERT_TRUE(first.Open("ALLVOICES.BIN", File::FILE_ACCESS_READ | File::FILE_ACCESS_BINARY));
            u8 word[4];
            ASSERT_EQ(4u, first.Read(word, 4));
        }
        StdFile file;
        ASSERT_TRUE(file.Open("ALLVOICES.BIN", File::FILE_ACCESS_READ | File::FILE_ACCESS_BINARY));
        bool installed = false, open = false;
        size_t voices = 0;
        {
            SmallDefaultHeap small(1u << 20);
            installed = small.Installed();
            if (installed) {
                const Heap& heap = small.Get();
                const u32 before = heap.GetUsedTreeBytes();
                VoiceIndex index;
                open = VoiceArchive::ReadIndex(file, index);
                voices = index.Size();
                EXPECT_LE(heap.GetPeakUsedBytes(), heap.GetTotalSize() - heap.GetTotalSize() / 8) << c.what;
                // Kept for the session: 12 bytes a voice (the file's read
                // buffer, about 16 KB, is in the heap too until it closes).
                EXPECT_LE(heap.GetUsedTreeBytes() - before, VoiceIndex::kEntryBytes * voices + 32 * 1024) << c.what;
            }
        }
        file.Close();
        if (!installed) GTEST_SKIP() << "the C library serves every request in this build";
        EXPECT_TRUE(open) << c.what;
        EXPECT_EQ(voices, c.voices) << c.what;
    }
}
