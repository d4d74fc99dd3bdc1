// The disc stand-in over a temporary host folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/dvd/DVD.h"
#include "platform/dvd/DVDFolderIndex.h"
#include "platform/os/OSTime.h"

namespace fs = std::filesystem;

namespace {

// Runs the DVD calls against a scratch host folder that serves as the disc, and checks path
// lookup, links, listings, asynchronous reads and the folder index. Before each test the fixture
// builds a small known tree and makes it the disc root; afterwards it clears the injected drive
// states and deletes the tree. Tests that read queue a request and then poll its command block,
// since the read finishes on the drive's own thread. Injected errors and spin-up belong to the
// drive and not to a test, so they must be cleared before the next one runs.
class DVDTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's
        // folders; the remove_all below clears what an earlier run with the same id may have left.
        root = fs::temp_directory_path() / ("dvd-test-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "Data" / "Sub");
        Write("Data/Sub/File.bin", Bytes(40));
        Write("top.txt", Bytes(5));
        DVDSetRoot(root.c_str());
    }
    void TearDown() override {
        // DVD_STATE_END stands for "no error" here. Without these two resets, a test that stopped
        // at a failed ASSERT would leave the drive holding the reads of later tests.
        DVDInjectError(DVD_STATE_END);
        DVDInjectSpinUp(0);
        fs::remove_all(root);
    }

    static std::vector<unsigned char> Bytes(size_t n) {
        std::vector<unsigned char> v(n);
        // Each byte is its offset plus one, so a read shows where it began: offset 4 holds 5. For
        // the short files used here no byte is 0, which sets file data apart from zero fill.
        for (size_t i = 0; i < n; ++i) v[i] = static_cast<unsigned char>(i + 1);
        return v;
    }
    void Write(const char* name, const std::vector<unsigned char>& bytes) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before the next call looks at it. The parent folder must already
        // exist, as a failed open goes unreported.
        std::ofstream(root / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          std::streamsize(bytes.size()));
    }
    static s32 WaitDone(DVDFileInfo& info) {
        // 20000 polls of at least 100 microseconds give the drive two seconds or more. Any state
        // but busy or waiting ends the loop, error states included, so an injected error must be
        // cleared before calling this.
        for (int i = 0; i < 20000; ++i) {
            s32 s = DVDGetCommandBlockStatus(&info.cb);
            if (s != DVD_STATE_BUSY && s != DVD_STATE_WAITING) return s;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        // A timeout returns busy, so a caller expecting DVD_STATE_END fails instead of hanging.
        return DVD_STATE_BUSY;
    }

    fs::path root;
};

TEST_F(DVDTest, PathsResolveWithoutRegardToCaseAndLeadingSlash) {
    s32 a = DVDConvertPathToEntrynum("/Data/Sub/File.bin");
    ASSERT_GE(a, 0);
    EXPECT_EQ(a, DVDConvertPathToEntrynum("data/sub/file.BIN"));
    // Doubled slashes and "." parts drop out, so this spelling gives the same entry number as the
    // plain path.
    EXPECT_EQ(a, DVDConvertPathToEntrynum("DATA//SUB/./file.bin"));
    EXPECT_FALSE(DVDEntrynumIsDir(a));
    EXPECT_TRUE(DVDEntrynumIsDir(DVDConvertPathToEntrynum("/data/sub")));
    EXPECT_LT(DVDConvertPathToEntrynum("/data/missing.bin"), 0);
    // top.txt is a file, so nothing can be found beneath it.
    EXPECT_LT(DVDConvertPathToEntrynum("top.txt/x"), 0);
}

// Which host file a path opens, told apart by length; -1 when none.
s32 OpenedLength(const char* path) {
    DVDFileInfo info{};
    if (!DVDOpen(path, &info)) return -1;
    const s32 length = s32(info.length);
    DVDClose(&info);
    return length;
}

TEST_F(DVDTest, CaseFoldedLookupsInAFolderKeepTheirAnswersAsItChanges) {
    fs::create_directories(root / "Pics");
    // Every file in this folder gets a length of its own (1, 3, 7 and later 9), which is how
    // OpenedLength tells them apart.
    Write("Pics/Pic.png", Bytes(1));
    Write("Pics/Twin.bin", Bytes(3));
    Write("Pics/TWIN.bin", Bytes(7));
    // An hour old, so the folder's own listing may be kept between lookups.
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
    // This has to follow the writes above, because creating a file in a folder renews the folder's
    // modification time.
    fs::last_write_time(root / "Pics", past);
    // Two names that differ only by case: a request in a third spelling
    // finds the first of them in the host's directory order, and from then on
    // every spelling of the name is that file (one entry per folded path).
    s32 firstTwin = -1;
    // The host's directory order is not specified, so the expected twin is worked out here by the
    // same first-match rule instead of being fixed in the test.
    for (const auto& e : fs::directory_iterator(root / "Pics")) {
        const std::string name = e.path().filename().string();
        if (firstTwin < 0 && (name == "Twin.bin" || name == "TWIN.bin")) firstTwin = name == "Twin.bin" ? 3 : 7;
    }
    struct Case {
        const char* path;
        s32 length;
    };
    // Order matters: the third spelling of the twins comes first, before either exact name has
    // been asked for. Late.png is asked for while it is absent, so a remembered miss would show up
    // once LATE.png is written below.
    const Case cases[] = {
        {"/pics/twin.BIN", firstTwin}, {"/Pics/Twin.bin", firstTwin}, {"/Pics/TWIN.bin", firstTwin},
        {"/Pics/Pic.png", 1},          {"pics/PIC.PNG", 1},           {"/PICS/pic.png", 1},
        {"/Pics/nope.png", -1},        {"/pics/pic.jpg", -1},         {"/Pics/Pic.png/x", -1},
        {"/Pics/Late.png", -1},
    };
    for (int round = 0; round < 2; ++round) {  // the second round runs on what the first kept
        for (const Case& c : cases) EXPECT_EQ(c.length, OpenedLength(c.path)) << c.path << " round " << round;
    }
    // A file written into the folder after the lookups is found in any case;
    // one taken away is gone.
    Write("Pics/LATE.png", Bytes(9));
    fs::remove(root / "Pics" / "Pic.png");
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(9, OpenedLength("/pics/late.PNG"));
        EXPECT_EQ(-1, OpenedLength("/pics/PIC.png"));
        // The first round ran with the folder just changed. This makes it old again, with a time
        // different from the first one, so the second round can use a kept listing but not the one
        // from before the change.
        fs::last_write_time(root / "Pics", past + std::chrono::minutes(1));
    }
}

TEST_F(DVDTest, PathsNeverLeaveTheRoot) {
    const fs::path outside = root.parent_path() / ("dvd-outside-" + std::to_string(getpid()));
    std::ofstream(outside) << "secret";
    // The file really exists beside the root, so this lookup would succeed if ".." could climb
    // out.
    const std::string escape = "../" + outside.filename().string();
    EXPECT_LT(DVDConvertPathToEntrynum(escape.c_str()), 0);
    // At the root ".." stays at the root, so both spellings give one entry number.
    EXPECT_EQ(DVDConvertPathToEntrynum("/../../top.txt"), DVDConvertPathToEntrynum("/top.txt"));
    fs::remove(outside);
}

TEST_F(DVDTest, SymbolicLinksOutOfTheRootAreRefused) {
    const fs::path outside = root.parent_path() / ("dvd-outside-dir-" + std::to_string(getpid()));
    fs::remove_all(outside);
    fs::create_directories(outside / "deep");
    std::ofstream(outside / "secret.txt") << "secret";
    std::ofstream(outside / "deep" / "more.txt") << "more";
    fs::create_directory_symlink(outside, root / "escape");           // a folder link out
    fs::create_symlink(outside / "secret.txt", root / "Data" / "s.txt");  // a file link out
    fs::create_directory_symlink(root / "Data" / "Sub", root / "inner");  // a link that stays inside
    // A relative link target is resolved from the link's own folder, so ../top.txt seen from Data
    // is the top.txt in the root.
    fs::create_symlink("../top.txt", root / "Data" / "top-link.txt");     // relative, inside

    // The refused paths cover a file behind a folder link, the same link in another case and one
    // level deeper, the link itself, a file link, and a file link reached through "..".
    for (const char* path : {"escape/secret.txt", "/ESCAPE/deep/more.txt", "escape", "escape/deep",
                             "data/s.txt", "Data/Sub/../s.txt"}) {
        EXPECT_LT(DVDConvertPathToEntrynum(path), 0) << path;
        DVDFileInfo info{};
        EXPECT_FALSE(DVDOpen(path, &info)) << path;
        DVDDir dir{};
        EXPECT_FALSE(DVDOpenDir(path, &dir)) << path;
    }
    EXPECT_FALSE(DVDChangeDir("escape"));

    // Links that stay inside the disc work.
    DVDFileInfo info{};
    ASSERT_TRUE(DVDOpen("inner/file.bin", &info));
    EXPECT_EQ(40u, info.length);
    DVDClose(&info);
    ASSERT_TRUE(DVDOpen("data/top-link.txt", &info));
    EXPECT_EQ(5u, info.length);
    DVDClose(&info);

    // Listings leave links out of the disc out, so their entries cannot be opened.
    for (const char* folder : {"/", "/data"}) {
        DVDDir dir{};
        ASSERT_TRUE(DVDOpenDir(folder, &dir)) << folder;
        DVDDirEntry entry{};
        std::set<std::string> names;
        while (DVDReadDir(&dir, &entry)) {
            names.insert(entry.name);
            DVDFileInfo opened{};
            if (!entry.isDir) {
                // Opening by entry number skips the path lookup, so this checks that whatever a
                // listing hands out can be opened.
                EXPECT_TRUE(DVDFastOpen(entry.entryNum, &opened)) << entry.name;
                DVDClose(&opened);
            }
        }
        DVDCloseDir(&dir);
        EXPECT_EQ(0u, names.count("escape")) << folder;
        EXPECT_EQ(0u, names.count("s.txt")) << folder;
    }

    // A file found while it was inside and then replaced by a link out is
    // not opened through its old entry.
    s32 top = DVDConvertPathToEntrynum("top.txt");
    ASSERT_GE(top, 0);
    fs::remove(root / "top.txt");
    fs::create_symlink(outside / "secret.txt", root / "top.txt");
    EXPECT_FALSE(DVDFastOpen(top, &info));
    EXPECT_FALSE(DVDOpen("top.txt", &info));
    fs::remove_all(outside);
}

// Folder links that lead back to a folder above them (or to two folders
// that point at each other) are left out of listings: a recursive walk over
// the disc ends. Links to folders elsewhere on the disc are kept.
TEST_F(DVDTest, FolderLinksThatFormALoopAreNotListed) {
    fs::create_directories(root / "A");
    fs::create_directories(root / "B");
    fs::create_directory_symlink(root, root / "Data" / "Sub" / "up");  // to the root
    fs::create_directory_symlink(root / "Data", root / "Data" / "self");
    fs::create_directory_symlink("../B", root / "A" / "toB");  // B and A point at each other
    fs::create_directory_symlink(root / "A", root / "B" / "toA");
    fs::create_directory_symlink(root / "Data" / "Sub", root / "inner");  // no loop

    std::set<std::string> seen;
    bool bounded = true;
    // The lambda receives itself as an argument in order to recurse. It returns void because
    // ASSERT_TRUE leaves its function with a plain return, which here ends only the current
    // folder's visit.
    auto walk = [&](auto& self, const std::string& folder, int depth) -> void {
        // The deepest folders expected, such as /Data/Sub and /A/toB, are at depth 2. Going past 4
        // means a loop was listed, and stopping there keeps the test itself from recursing without
        // end.
        if (depth > 4) {
            bounded = false;
            return;
        }
        DVDDir dir{};
        ASSERT_TRUE(DVDOpenDir(folder.c_str(), &dir)) << folder;
        DVDDirEntry entry{};
        std::vector<std::string> folders;
        while (DVDReadDir(&dir, &entry)) {
            // The root is turned into an empty prefix, so its children become "/Data" and not
            // "//Data".
            const std::string path = (folder == "/" ? "" : folder) + "/" + entry.name;
            seen.insert(path);
            if (entry.isDir) folders.push_back(path);
        }
        DVDCloseDir(&dir);
        // Subfolders are visited only after this folder is closed, so the walk holds one directory
        // open at a time.
        for (const std::string& f : folders) self(self, f, depth + 1);
    };
    walk(walk, "/", 0);
    EXPECT_TRUE(bounded);
    // A link is judged by where it is reached from: /A/toB is kept, but toA beneath it leads back
    // to A, which is already on the path.
    for (const char* loop : {"/Data/Sub/up", "/Data/self", "/A/toB/toA", "/B/toA/toB"}) {
        EXPECT_EQ(0u, seen.count(loop)) << loop;
    }
    for (const char* kept : {"/A/toB", "/B/toA", "/inner/File.bin", "/Data/Sub/File.bin"}) {
        EXPECT_EQ(1u, seen.count(kept)) << kept;
    }
}

TEST_F(DVDTest, ReadsWholeBlocksZeroFilledAndReportsTheTrueCount) {
    DVDFileInfo info{};
    ASSERT_TRUE(DVDOpen("data/sub/file.bin", &info));
    EXPECT_EQ(40u, info.length);
    alignas(32) unsigned char buffer[64];
    // The 0xEE fill proves that the zeros expected at 40 to 63 were written by the read.
    std::memset(buffer, 0xEE, sizeof buffer);
    ASSERT_TRUE(DVDReadAsyncPrio(&info, buffer, 64, 0, nullptr, 2));
    ASSERT_EQ(DVD_STATE_END, WaitDone(info));
    // 64 bytes were requested and the file has 40, so the count is 40 although the whole block was
    // filled.
    EXPECT_EQ(40u, info.cb.transferredSize.load());
    EXPECT_EQ(1, buffer[0]);
    EXPECT_EQ(40, buffer[39]);
    EXPECT_EQ(0, buffer[40]);
    EXPECT_EQ(0, buffer[63]);

    // Past the end: nothing is there.
    ASSERT_TRUE(DVDReadAsyncPrio(&info, buffer, 32, 64, nullptr, 2));
    ASSERT_EQ(DVD_STATE_END, WaitDone(info));
    EXPECT_EQ(0u, info.cb.transferredSize.load());
    EXPECT_TRUE(DVDClose(&info));
}

TEST_F(DVDTest, MisalignedReadsAreRefused) {
    DVDFileInfo info{};
    ASSERT_TRUE(DVDOpen("/data/sub/file.bin", &info));
    alignas(32) unsigned char buffer[96];
    EXPECT_FALSE(DVDReadAsyncPrio(&info, buffer + 1, 32, 0, nullptr, 2));  // address
    EXPECT_FALSE(DVDReadAsyncPrio(&info, buffer, 33, 0, nullptr, 2));      // length
    EXPECT_FALSE(DVDReadAsyncPrio(&info, buffer, 32, 2, nullptr, 2));      // offset
    EXPECT_FALSE(DVDReadAsyncPrio(&info, buffer, -32, 0, nullptr, 2));
    // Offset 4 is accepted where 2 was refused, so offsets follow a looser rule than the address
    // and length. Byte 4 of the file holds 5.
    EXPECT_TRUE(DVDReadAsyncPrio(&info, buffer, 32, 4, nullptr, 2));
    EXPECT_EQ(DVD_STATE_END, WaitDone(info));
    EXPECT_EQ(5, buffer[0]);
    DVDClose(&info);
}

TEST_F(DVDTest, OpenFailsForDirectoriesAndMissingFiles) {
    DVDFileInfo info{};
    EXPECT_FALSE(DVDOpen("/data", &info));
    EXPECT_FALSE(DVDOpen("/nothing", &info));
    EXPECT_FALSE(DVDOpen(nullptr, &info));
}

TEST_F(DVDTest, InjectedErrorsKeepReadsPendingUntilCleared) {
    DVDFileInfo info{};
    ASSERT_TRUE(DVDOpen("top.txt", &info));
    alignas(32) unsigned char buffer[32];
    // The error is set before the read is queued; otherwise the drive could finish the read first.
    DVDInjectError(DVD_STATE_NO_DISK);
    EXPECT_EQ(DVD_STATE_NO_DISK, DVDGetDriveStatus());
    ASSERT_TRUE(DVDReadAsyncPrio(&info, buffer, 32, 0, nullptr, 2));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(DVD_STATE_NO_DISK, DVDGetCommandBlockStatus(&info.cb));

    // Static because a lambda passed as a plain callback cannot capture locals, and atomic because
    // the callback may run on the drive's thread.
    static std::atomic<s32> checkResult{-5};
    DVDCommandBlock check{};
    // -5 marks "no answer yet", as the expected results are 0 and 1. It is set again here because
    // a static is initialised only once, even if the test is repeated in one process.
    checkResult = -5;
    ASSERT_TRUE(DVDCheckDiskAsync(&check, [](s32 result, DVDCommandBlock*) { checkResult = result; }));
    for (int i = 0; i < 2000 && checkResult == -5; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The check answers 0 while the earlier read is still pending, so it does not wait behind that
    // read.
    EXPECT_EQ(0, checkResult.load());

    // Clearing the error is enough to let the held read finish; it is not queued again.
    DVDInjectError(DVD_STATE_END);
    EXPECT_EQ(DVD_STATE_END, WaitDone(info));
    EXPECT_EQ(5u, info.cb.transferredSize.load());
    checkResult = -5;
    ASSERT_TRUE(DVDCheckDiskAsync(&check, [](s32 result, DVDCommandBlock*) { checkResult = result; }));
    for (int i = 0; i < 2000 && checkResult == -5; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(1, checkResult.load());
    DVDClose(&info);
}

TEST_F(DVDTest, ASpinningDiscOpensFilesButHoldsReadsWithoutAnError) {
    Write("top.txt", Bytes(5));
    DVDInjectSpinUp(1);
    DVDFileInfo info{};
    ASSERT_TRUE(DVDOpen("top.txt", &info));
    EXPECT_EQ(DVD_STATE_BUSY, DVDGetDriveStatus());
    alignas(32) unsigned char buffer[32];
    ASSERT_TRUE(DVDReadAsyncPrio(&info, buffer, 32, 0, nullptr, 2));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(DVD_STATE_BUSY, DVDGetCommandBlockStatus(&info.cb));
    DVDWaitIdle();  // returns: the held read cannot complete

    // The spin-up must end before WaitDone, which would otherwise poll a busy read until it times
    // out.
    DVDInjectSpinUp(0);
    EXPECT_EQ(DVD_STATE_END, WaitDone(info));
    EXPECT_EQ(5u, info.cb.transferredSize.load());
    EXPECT_EQ(DVD_STATE_END, DVDGetDriveStatus());
    DVDClose(&info);
}

TEST_F(DVDTest, CloseCancelsAQueuedRead) {
    DVDFileInfo info{};
    ASSERT_TRUE(DVDOpen("top.txt", &info));
    alignas(32) unsigned char buffer[32];
    // The injected state keeps the read from completing, so it is certain to be pending when the
    // file is closed.
    DVDInjectError(DVD_STATE_RETRY);
    ASSERT_TRUE(DVDReadAsyncPrio(&info, buffer, 32, 0, nullptr, 2));
    EXPECT_TRUE(DVDClose(&info));
    // The error is cleared before the status is checked, to show that a cancelled read does not
    // come back once the drive can work again.
    DVDInjectError(DVD_STATE_END);
    EXPECT_EQ(DVD_STATE_CANCELED, DVDGetCommandBlockStatus(&info.cb));
}

TEST_F(DVDTest, DirectoriesListWithoutDotEntries) {
    DVDDir dir{};
    ASSERT_TRUE(DVDOpenDir("/", &dir));
    std::set<std::string> names;
    DVDDirEntry entry{};
    while (DVDReadDir(&dir, &entry)) {
        names.insert(entry.name);
        EXPECT_EQ(std::string(entry.name) == "Data", entry.isDir != 0);
    }
    DVDCloseDir(&dir);
    // Comparing the whole set also rules out "." and "..", and names from deeper folders such as
    // Sub.
    EXPECT_EQ((std::set<std::string>{"Data", "top.txt"}), names);
    EXPECT_FALSE(DVDOpenDir("/top.txt", &dir));
}

TEST_F(DVDTest, ChangeDirMakesRelativePathsResolveThere) {
    char cwd[64];
    ASSERT_TRUE(DVDGetCurrentDir(cwd, sizeof cwd));
    EXPECT_STREQ("/", cwd);
    ASSERT_TRUE(DVDChangeDir("data"));
    ASSERT_TRUE(DVDGetCurrentDir(cwd, sizeof cwd));
    // The current folder is reported in the disc's own spelling, not in the one passed to
    // DVDChangeDir.
    EXPECT_STREQ("/Data", cwd);
    EXPECT_EQ(DVDConvertPathToEntrynum("/data/sub/file.bin"), DVDConvertPathToEntrynum("sub/file.bin"));
    EXPECT_FALSE(DVDChangeDir("/top.txt"));
    // "/Data" takes 6 bytes with its terminator. "/" would have fitted in 3, so the failure also
    // shows that the refused change above left the current folder alone.
    EXPECT_FALSE(DVDGetCurrentDir(cwd, 3));
}

TEST_F(DVDTest, TheFolderIndexKeepsAtMostItsFoldersAndStillAnswersForOnesItDropped) {
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
    // Six folders more than the index may keep, so the first round already forces some out.
    const size_t count = DVDFolderIndex::kMaxFolders + 6;
    for (size_t i = 0; i < count; ++i) {
        const fs::path dir = root / ("F" + std::to_string(i));
        fs::create_directories(dir);
        std::ofstream(dir / "Name.PNG") << 'x';
        // Set after the file is made, as creating it renews the folder's time; a recent time would
        // make the index answer Unknown.
        fs::last_write_time(dir, past);
    }
    fs::create_directories(root / "Fresh");
    std::ofstream(root / "Fresh" / "New.png") << 'x';
    DVDFolderIndex index;
    std::string name;
    for (int round = 0; round < 2; ++round) {  // the second finds the first folders dropped
        for (size_t i = 0; i < count; ++i) {
            const fs::path dir = root / ("F" + std::to_string(i));
            // The request is in lower case, and name receives the spelling found on the host.
            EXPECT_EQ(DVDFolderIndex::Answer::Found, index.Find(dir, "name.png", name)) << i;
            EXPECT_EQ("Name.PNG", name);
            EXPECT_EQ(DVDFolderIndex::Answer::Missing, index.Find(dir, "name.tex", name)) << i;
            EXPECT_LE(index.KeptBytes(), DVDFolderIndex::kMaxBytes);
            // In the first round the count grows by one per folder until it reaches the limit; in
            // the second it stays there, as each newly read folder replaces a kept one.
            EXPECT_EQ(round == 0 ? std::min(i + 1, DVDFolderIndex::kMaxFolders) : DVDFolderIndex::kMaxFolders,
                      index.KeptFolders());
        }
    }
    // A folder changed a moment ago, or not a folder, is left to the caller.
    EXPECT_EQ(DVDFolderIndex::Answer::Unknown, index.Find(root / "Fresh", "new.png", name));
    EXPECT_EQ(DVDFolderIndex::Answer::Unknown, index.Find(root / "top.txt", "x", name));
    EXPECT_EQ(DVDFolderIndex::Answer::Unknown, index.Find(root / "Gone", "x", name));
    index.Clear();
    EXPECT_EQ(0u, index.KeptBytes());
    EXPECT_EQ(0u, index.KeptFolders());
}

}  // namespace

// A headless run's main thread sees a read it queued as the drive finished
// it, however long the drive's thread took: the first read's callback holds
// that thread (a slow host), and the second read, queued behind it, is
// already done when the main thread first looks, as is the drive.
TEST_F(DVDTest, TheMainThreadOfAVirtualTimeRunLooksOnlyOnceTheDriveHasDoneItsWork) {
    OSSetVirtualTime(true);
    struct Restore {
        // A destructor restores real time even when a failed ASSERT returns early, so later tests
        // do not run in virtual time.
        ~Restore() { OSSetVirtualTime(false); }
    } restore;
    DVDFileInfo first{}, second{};
    ASSERT_TRUE(DVDOpen("top.txt", &first));
    ASSERT_TRUE(DVDOpen("data/sub/file.bin", &second));
    alignas(32) unsigned char a[32], b[64];
    static std::atomic<bool> held{false};
    // Cleared on each run, since the static keeps its value if the test is repeated.
    held = false;
    ASSERT_TRUE(DVDReadAsyncPrio(&first, a, 32, 0,
                                 [](s32, DVDFileInfo*) {
                                     held = true;
                                     std::this_thread::sleep_for(std::chrono::milliseconds(150));
                                 },
                                 2));
    ASSERT_TRUE(DVDReadAsyncPrio(&second, b, 64, 0, nullptr, 2));
    // One look with no polling: the status call itself has to wait for the drive. Without that
    // wait it would report the second read as unfinished while the first callback sleeps.
    EXPECT_EQ(DVD_STATE_END, DVDGetCommandBlockStatus(&second.cb));
    EXPECT_TRUE(held.load());
    EXPECT_EQ(40u, second.cb.transferredSize.load());
    EXPECT_EQ(DVD_STATE_END, DVDGetDriveStatus());
    DVDClose(&first);
    DVDClose(&second);
}
