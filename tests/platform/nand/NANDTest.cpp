// The flash stand-in over a temporary host folder.
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/host/HostOptions.h"
#include "platform/nand/NAND.h"

namespace fs = std::filesystem;

namespace {

class NANDTest : public testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("nand-test-" + std::to_string(getpid()));
        fs::remove_all(root);
        NANDHostReset();
        NANDHostSetRoot(root.c_str());
    }
    void TearDown() override {
        NANDHostReset();
        NANDHostSetRoot(nullptr);
        fs::remove_all(root);
    }

    // Creates (when missing) and writes the whole file through the stand-in.
    s32 Store(const char* name, const std::vector<u8>& bytes) {
        const s32 created = NANDCreate(name, 0x30, 0);
        if (created != 0 && created != NAND_RESULT_EXISTS) return created;
        NANDFileInfo info;
        if (const s32 r = NANDOpen(name, &info, NAND_ACCESS_RW); r != 0) return r;
        const s32 written = NANDWrite(&info, bytes.data(), u32(bytes.size()));
        const s32 closed = NANDClose(&info);
        if (written < 0) return written;
        return closed;
    }
    std::vector<u8> HostBytes(const char* name) {
        std::ifstream in(root / name, std::ios::binary);
        return std::vector<u8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static std::vector<u8> Pattern(size_t n, u8 seed) {
        std::vector<u8> v(n);
        for (size_t i = 0; i < n; ++i) v[i] = u8(i * 7 + seed);
        return v;
    }

    fs::path root;
};

TEST_F(NANDTest, FolderIsMadeAtFirstUseAndFilesRoundTrip) {
    EXPECT_FALSE(fs::exists(root));
    EXPECT_EQ(NAND_RESULT_NOEXISTS, NANDGetStatus("PROFILE0", nullptr));
    EXPECT_TRUE(fs::is_directory(root));
    EXPECT_EQ(0, NANDCreate("PROFILE0", 0x30, 0));
    EXPECT_EQ(NAND_RESULT_EXISTS, NANDCreate("PROFILE0", 0x30, 0));
    NANDStatus status;
    EXPECT_EQ(0, NANDGetStatus("PROFILE0", &status));
    const std::vector<u8> data = Pattern(40000, 3);
    ASSERT_EQ(0, Store("PROFILE0", data));
    EXPECT_EQ(data, HostBytes("PROFILE0"));

    NANDFileInfo info;
    ASSERT_EQ(0, NANDOpen("PROFILE0", &info, NAND_ACCESS_READ));
    u32 length = 0;
    EXPECT_EQ(0, NANDGetLength(&info, &length));
    EXPECT_EQ(40000u, length);
    std::vector<u8> back(50000);
    EXPECT_EQ(40000, NANDRead(&info, back.data(), 50000));  // bytes moved, not asked
    back.resize(40000);
    EXPECT_EQ(data, back);
    EXPECT_EQ(NAND_RESULT_ACCESS, NANDWrite(&info, data.data(), 4));
    EXPECT_EQ(0, NANDClose(&info));
    EXPECT_EQ(NAND_RESULT_INVALID, NANDClose(&info));
    EXPECT_EQ(0, NANDDelete("PROFILE0"));
    EXPECT_EQ(NAND_RESULT_NOEXISTS, NANDDelete("PROFILE0"));
    EXPECT_EQ(NAND_RESULT_NOEXISTS, NANDOpen("PROFILE0", &info, NAND_ACCESS_READ));
}

// One process may run the program more than once on different flash folders
// (the program's option changes between runs): each folder is made at its
// own first use. The second folder's create used to fail (it was never made).
TEST_F(NANDTest, AnotherFolderFromTheOptionIsMadeAtItsFirstUse) {
    NANDHostSetRoot(nullptr);
    const std::string saved = HostGetOptions().nandDir;
    HostGetOptions().nandDir = (root / "first").string();
    EXPECT_EQ(0, NANDCreate("PROFILE0", 0x30, 0));
    HostGetOptions().nandDir = (root / "second").string();
    EXPECT_EQ(NAND_RESULT_NOEXISTS, NANDGetStatus("PROFILE0", nullptr));
    EXPECT_EQ(0, NANDCreate("PROFILE0", 0x30, 0));
    EXPECT_TRUE(fs::exists(root / "first" / "PROFILE0"));
    EXPECT_TRUE(fs::exists(root / "second" / "PROFILE0"));
    HostGetOptions().nandDir = saved;
}

TEST_F(NANDTest, NamesThatCouldLeaveTheFolderAreRefused) {
    fs::create_directories(root.parent_path());
    for (const char* name : {"../escape", "a/b", "..", "/abs", "", "x..y", "PROFILE0.nandcopy~"}) {
        EXPECT_EQ(NAND_RESULT_INVALID, NANDCreate(name, 0x30, 0)) << name;
        NANDFileInfo info;
        EXPECT_EQ(NAND_RESULT_INVALID, NANDOpen(name, &info, NAND_ACCESS_RW)) << name;
        EXPECT_EQ(NAND_RESULT_INVALID, NANDDelete(name)) << name;
        EXPECT_EQ(NAND_RESULT_INVALID, NANDGetStatus(name, nullptr)) << name;
    }
    EXPECT_FALSE(fs::exists(root.parent_path() / "escape"));
}

TEST_F(NANDTest, WritesReachTheFileOnlyAtClose) {
    ASSERT_EQ(0, Store("f", Pattern(100, 1)));
    NANDFileInfo info;
    ASSERT_EQ(0, NANDOpen("f", &info, NAND_ACCESS_RW));
    const std::vector<u8> next = Pattern(100, 9);
    ASSERT_EQ(10, NANDWrite(&info, next.data(), 10));
    EXPECT_EQ(Pattern(100, 1), HostBytes("f"));  // untouched until the close
    u32 length = 0;
    EXPECT_EQ(0, NANDGetLength(&info, &length));
    EXPECT_EQ(100u, length);  // the copy starts as the file
    ASSERT_EQ(0, NANDClose(&info));
    std::vector<u8> expected = Pattern(100, 1);
    std::copy(next.begin(), next.begin() + 10, expected.begin());
    EXPECT_EQ(expected, HostBytes("f"));
    for (const auto& entry : fs::directory_iterator(root)) EXPECT_EQ("f", entry.path().filename().string());
}

TEST_F(NANDTest, CapacityCountsBlocksAndEntries) {
    NANDHostSetLimits(5, 3);
    u32 answer = 99;
    EXPECT_EQ(0, NANDCheck(5, 3, &answer));
    EXPECT_EQ(0u, answer);
    EXPECT_EQ(0, NANDCheck(6, 4, &answer));
    EXPECT_EQ(NAND_CHECK_HOME_NOSPACE | NAND_CHECK_HOME_NOINODE, answer);
    ASSERT_EQ(0, Store("a", std::vector<u8>(16385)));  // two blocks
    EXPECT_EQ(0, NANDCheck(3, 2, &answer));
    EXPECT_EQ(0u, answer);
    EXPECT_EQ(0, NANDCheck(4, 0, &answer));
    EXPECT_EQ(NAND_CHECK_HOME_NOSPACE, answer);
    // Rewriting a file needs no room for the old content.
    EXPECT_EQ(0, Store("a", std::vector<u8>(16384 * 5)));
    EXPECT_EQ(NAND_RESULT_MAXBLOCKS, Store("b", std::vector<u8>(1)));
    EXPECT_TRUE(HostBytes("b").empty());
    EXPECT_EQ(0, NANDCreate("c", 0x30, 0));
    EXPECT_EQ(NAND_RESULT_MAXFILES, NANDCreate("d", 0x30, 0));
}

// The check answers for the host folder too: with the flash's own limits at
// plenty, more blocks than its file system has free do not fit (a save folder
// on a nearly full disk), while a few do.
TEST_F(NANDTest, CheckSeesTheHostFoldersFreeSpace) {
    ASSERT_EQ(NAND_RESULT_NOEXISTS, NANDGetStatus("x", nullptr));  // the folder made
    struct statvfs host {};
    ASSERT_EQ(0, ::statvfs(root.c_str(), &host));
    const unsigned long long freeBlocks =
        (unsigned long long)host.f_bavail * host.f_frsize / NAND_BLOCK_SIZE;
    // A tenth and 64 blocks more than is free: room others free meanwhile cannot close the gap.
    const unsigned long long tooMany = freeBlocks + freeBlocks / 10 + 64;
    if (tooMany > 0xFFFFFFFFull) GTEST_SKIP() << "the host folder has more free space than a check can ask";
    u32 answer = 0;
    ASSERT_EQ(0, NANDCheck(u32(tooMany), 1, &answer));
    EXPECT_EQ(NAND_CHECK_HOME_NOSPACE, answer);
    ASSERT_EQ(0, NANDCheck(1, 1, &answer));
    EXPECT_EQ(0u, answer);
    if (host.f_files != 0 && host.f_favail < 0xFFFFFFF0ull) {
        ASSERT_EQ(0, NANDCheck(1, u32(host.f_favail + host.f_favail / 10 + 64), &answer));
        EXPECT_EQ(NAND_CHECK_HOME_NOINODE, answer);
    }
}

TEST_F(NANDTest, InjectedFaultsHitTheNthCallOfTheirKind) {
    ASSERT_EQ(0, Store("f", Pattern(64, 1)));
    NANDHostFailCall(NANDCall::Open, 2, NAND_RESULT_FATAL_ERROR);
    NANDFileInfo info;
    ASSERT_EQ(0, NANDOpen("f", &info, NAND_ACCESS_READ));
    EXPECT_EQ(0, NANDClose(&info));
    EXPECT_EQ(NAND_RESULT_FATAL_ERROR, NANDOpen("f", &info, NAND_ACCESS_READ));
    EXPECT_EQ(0, NANDOpen("f", &info, NAND_ACCESS_READ));
    EXPECT_EQ(0, NANDClose(&info));

    // A short write moves fewer bytes; a failed close keeps the old content.
    NANDHostShortWrite(1, 5);
    ASSERT_EQ(0, NANDOpen("f", &info, NAND_ACCESS_RW));
    const std::vector<u8> next = Pattern(64, 7);
    EXPECT_EQ(5, NANDWrite(&info, next.data(), 64));
    NANDHostFailCall(NANDCall::Close, 1, -4);
    EXPECT_EQ(-4, NANDClose(&info));
    EXPECT_EQ(Pattern(64, 1), HostBytes("f"));
    EXPECT_EQ(0, Store("f", next));
    EXPECT_EQ(next, HostBytes("f"));
}

// A write that fell short or failed leaves the copy unlike what the caller
// meant to write: the close refuses to commit it and the old bytes stay.
TEST_F(NANDTest, ShortOrFailedWriteIsNeverCommitted) {
    const std::vector<u8> old = Pattern(300, 1);
    const std::vector<u8> next = Pattern(300, 9);
    struct Case {
        const char* what;
        void (*arm)();
    };
    const Case cases[] = {
        {"short", [] { NANDHostShortWrite(1, 100); }},
        {"failed", [] { NANDHostFailCall(NANDCall::Write, 1, NAND_RESULT_FATAL_ERROR); }},
        {"no room", [] { NANDHostSetLimits(1, 10); }},
    };
    for (const Case& c : cases) {
        NANDHostReset();
        NANDHostSetRoot(root.c_str());
        ASSERT_EQ(0, Store("f", old)) << c.what;
        c.arm();
        std::vector<u8> big = next;
        if (std::string(c.what) == "no room") big.resize(20000, 3);  // two blocks where one is free
        NANDFileInfo info;
        ASSERT_EQ(0, NANDOpen("f", &info, NAND_ACCESS_RW)) << c.what;
        EXPECT_NE(s32(big.size()), NANDWrite(&info, big.data(), u32(big.size()))) << c.what;
        EXPECT_EQ(NAND_RESULT_FATAL_ERROR, NANDClose(&info)) << c.what;
        EXPECT_EQ(old, HostBytes("f")) << c.what;
        EXPECT_EQ(1, std::distance(fs::directory_iterator(root), fs::directory_iterator())) << c.what;
        // The handle is gone; a whole write after it commits.
        EXPECT_EQ(NAND_RESULT_INVALID, NANDClose(&info)) << c.what;
        NANDHostSetLimits(100, 10);
        EXPECT_EQ(0, Store("f", next)) << c.what;
        EXPECT_EQ(next, HostBytes("f")) << c.what;
    }
}

// The copy reaches the disk before it replaces the file, and the folder's
// new entry after: a cut never leaves a renamed but unwritten file.
TEST_F(NANDTest, CopyIsSyncedBeforeTheRenameAndTheFolderAfter) {
    ASSERT_EQ(0, Store("PROFILE0", Pattern(100, 1)));
    NANDHostLogSyncs(true);
    ASSERT_EQ(0, Store("PROFILE0", Pattern(100, 2)));
    EXPECT_EQ((std::vector<std::string>{"fsync PROFILE0", "rename PROFILE0", "fsync folder"}), NANDHostTakeSyncLog());
    NANDHostSetFsync(false);
    ASSERT_EQ(0, Store("PROFILE0", Pattern(100, 3)));
    EXPECT_EQ(std::vector<std::string>{"rename PROFILE0"}, NANDHostTakeSyncLog());
    EXPECT_EQ(Pattern(100, 3), HostBytes("PROFILE0"));
}

TEST_F(NANDTest, PowerCutKeepsTheOldFileAndRestartTidies) {
    const std::vector<u8> p = Pattern(65536, 1);
    const std::vector<u8> q = Pattern(65536, 2);
    ASSERT_EQ(0, Store("PROFILE0", p));
    for (u64 cut : {u64(0), u64(1), u64(30000), u64(65535), u64(65536)}) {
        NANDHostCutPowerAfter(cut);
        EXPECT_NE(0, Store("PROFILE0", q)) << cut;
        EXPECT_TRUE(NANDHostPowerCut());
        EXPECT_EQ(NAND_RESULT_FATAL_ERROR, NANDGetStatus("PROFILE0", nullptr));  // every call fails
        NANDHostRestart();
        EXPECT_EQ(0, NANDGetStatus("PROFILE0", nullptr));
        EXPECT_EQ(p, HostBytes("PROFILE0")) << cut;
        EXPECT_EQ(1, std::distance(fs::directory_iterator(root), fs::directory_iterator())) << cut;
    }
    // Between the flush and the rename, with and without fsync.
    for (bool sync : {true, false}) {
        NANDHostSetFsync(sync);
        NANDHostCutPowerBeforeRename(1);
        EXPECT_NE(0, Store("PROFILE0", q));
        NANDHostRestart();
        EXPECT_EQ(p, HostBytes("PROFILE0"));
    }
    EXPECT_EQ(0, Store("PROFILE0", q));
    EXPECT_EQ(q, HostBytes("PROFILE0"));
}

TEST_F(NANDTest, BannerLinesAreBigEndianAtTheirOffsets) {
    std::vector<u8> banner(200, 0xEE);
    const u16 title[] = {'A', 0x3042, 0};
    const u16 comment[] = {'z', 0};
    ASSERT_EQ(0, NANDInitBanner(banner.data(), 0x12345678, title, comment));
    EXPECT_EQ(0x12, banner[0]);
    EXPECT_EQ(0x78, banner[3]);
    EXPECT_EQ(0x00, banner[8]);
    EXPECT_EQ(0x00, banner[32]);
    EXPECT_EQ('A', banner[33]);
    EXPECT_EQ(0x30, banner[34]);
    EXPECT_EQ(0x42, banner[35]);
    EXPECT_EQ(0x00, banner[36]);
    EXPECT_EQ('z', banner[97]);
    EXPECT_EQ(0x00, banner[159]);
    EXPECT_EQ(0xEE, banner[160]);  // the picture is not the header's
}

}  // namespace
