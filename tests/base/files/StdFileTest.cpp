// Disc files: direct and cached reads, the end of the file, disc trouble.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "base/files/FileSystem.h"
#include "base/files/FileUtil.h"
#include "base/files/StdFile.h"
#include "base/files/StdFileImpl.h"
#include "platform/os/OSAlarm.h"
#include "platform/os/OSHost.h"
#include "platform/os/OSTime.h"
#include "tests/base/files/FilesTestSupport.h"
#include "tests/support/SmallDefaultHeap.h"

namespace {

using files_test::Bytes;
using files_test::Pattern;

// A read that met a drive error leaves the file system probing the drive
// (a disc check and a 10 ms alarm that re-arms itself until the disc is
// back): the probing ends with the test, not on another test's time.
class StdFileTest : public files_test::DiscFixture {
protected:
    void TearDown() override {
        DVDInjectError(DVD_STATE_END);
        FileSystem* fs = FileSystem::Instance();
        for (int i = 0; i < 2000 && fs->GetStatus() != FileSystem::FILESYSTEM_STATUS_OK; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(FileSystem::FILESYSTEM_STATUS_OK, fs->GetStatus());
        // Alarms fire in the order they are due, on one thread: once an alarm
        // due after the probe's has fired, the probe's has too, and with the
        // disc back it did not re-arm.
        std::atomic<bool> fired{false};
        OSAlarm after;
        OSCreateAlarm(&after);
        OSSetAlarmUserData(&after, &fired);
        OSSetAlarm(&after, OSMillisecondsToTicks(20), [](OSAlarm* alarm, OSContext*) {
            static_cast<std::atomic<bool>*>(OSGetAlarmUserData(alarm))->store(true);
        });
        for (int i = 0; i < 5000 && !fired.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(fired.load());
        OSCancelAlarm(&after);
        DiscFixture::TearDown();
    }
};

TEST_F(StdFileTest, ReadsStopAtTheEndOfTheFile) {
    const Bytes data = Pattern(40);
    WriteFile("f.bin", data);
    StdFile file("/F.BIN", File::FILE_ACCESS_READ | File::FILE_ACCESS_BINARY);
    ASSERT_TRUE(file.IsValid());
    EXPECT_EQ(40u, file.Length());
    u8 out[128];
    file.Seek(10, File::FILE_SEEK_START);
    EXPECT_EQ(30u, file.Read(out, 100));
    EXPECT_EQ(0, std::memcmp(out, data.data() + 10, 30));
    EXPECT_EQ(40u, file.Tell());
    EXPECT_EQ(0u, file.Read(out, 100));
    file.Seek(0, File::FILE_SEEK_END);
    EXPECT_EQ(40u, file.Tell());
}

TEST_F(StdFileTest, WritesToADiscFileWriteNothingAndSayZeroBytes) {
    const Bytes data = Pattern(100);
    WriteFile("f.bin", data);
    StdFile file("f.bin", File::FILE_ACCESS_READ);
    ASSERT_TRUE(file.IsValid());
    u8 out[50];
    ASSERT_EQ(50u, file.Read(out, 50));  // leaves a count of 50 behind
    const u8 text[7] = {'w', 'r', 'i', 't', 't', 'e', 'n'};
    EXPECT_EQ(0u, file.Write(text, sizeof text));
    EXPECT_EQ(0u, file.GetAsyncProcessedBytes());
    EXPECT_EQ(0, file.Print("%s", "printed"));
    EXPECT_EQ(50u, file.Tell());
    EXPECT_EQ(50u, file.Read(out, 50));  // reading goes on where it was
    EXPECT_EQ(0, std::memcmp(out, data.data() + 50, 50));
    file.Close();
    StdFile again("f.bin", File::FILE_ACCESS_READ);
    Bytes whole(100);
    ASSERT_EQ(100u, again.Read(whole.data(), 100));
    EXPECT_EQ(data, whole);
    File closed;
    EXPECT_EQ(0u, closed.Write(text, sizeof text));
}

TEST_F(StdFileTest, ReadsAfterASeekPastTheEndDeliverNothing) {
    WriteFile("f.bin", Pattern(40));
    StdFile file("f.bin", File::FILE_ACCESS_READ);
    alignas(32) u8 out[64];
    for (u32 position : {44u, 64u, 4000u}) {
        file.Seek(position, File::FILE_SEEK_START);
        EXPECT_EQ(0u, file.Read(out, 64)) << position;   // direct
        file.Seek(position, File::FILE_SEEK_START);
        EXPECT_EQ(0u, file.Read(out + 1, 7)) << position;  // cached
    }
    // Direct read across the end: only what is there.
    file.Seek(8, File::FILE_SEEK_START);
    EXPECT_EQ(32u, file.Read(out, 64));
    EXPECT_EQ(40u, file.Tell());
}

TEST_F(StdFileTest, AlignedReadsAreDirectAndOthersCached) {
    const Bytes data = Pattern(300);
    WriteFile("f.bin", data);
    StdFile file("f.bin", File::FILE_ACCESS_READ);
    alignas(32) u8 out[96];
    file.Seek(4, File::FILE_SEEK_START);
    DVDInjectError(DVD_STATE_RETRY);  // holds a direct read pending
    ASSERT_EQ(0, file.ReadAsync(out, 64));
    EXPECT_EQ(0, file.GetAsyncStatus());
    DVDInjectError(DVD_STATE_END);
    EXPECT_EQ(1, file.WaitForAsyncOperation(-1.0f));
    EXPECT_EQ(64u, file.GetAsyncProcessedBytes());
    EXPECT_EQ(0, std::memcmp(out, data.data() + 4, 64));
    EXPECT_EQ(68u, file.Tell());

    file.Seek(2, File::FILE_SEEK_START);
    ASSERT_EQ(1, file.ReadAsync(out, 64));
    EXPECT_EQ(64u, file.GetAsyncProcessedBytes());
    EXPECT_EQ(0, std::memcmp(out, data.data() + 2, 64));
}

// Leaving (reset, power): a read the drive holds ends at once without data,
// and the drive never writes its buffer, not even when the disc comes back;
// a read the disc can serve is untouched.
TEST_F(StdFileTest, OnceHeldReadsEndAHeldReadEndsWithoutData) {
    struct HeldReadsAgainAfterwards {
        ~HeldReadsAgainAfterwards() { StdFileImpl::EndHeldReads(false); }
    } again;
    const Bytes data = Pattern(300);
    WriteFile("f.bin", data);
    StdFile direct("f.bin", File::FILE_ACCESS_READ);
    alignas(32) u8 out[64];
    std::memset(out, 0xEE, sizeof out);
    DVDInjectError(DVD_STATE_FATAL_ERROR);
    ASSERT_EQ(0, direct.ReadAsync(out, 64));
    EXPECT_EQ(0, direct.GetAsyncStatus());
    StdFileImpl::EndHeldReads(true);
    EXPECT_EQ(1, direct.GetAsyncStatus());
    EXPECT_EQ(0u, direct.GetAsyncProcessedBytes());
    // Cached: the wait ends at once.
    StdFile cached("f.bin", File::FILE_ACCESS_READ);
    u8 few[5] = {};
    EXPECT_EQ(0u, cached.Read(few, 5));
    DVDInjectError(DVD_STATE_END);
    DVDWaitIdle();
    EXPECT_EQ(Bytes(64, 0xEE), Bytes(out, out + 64));
    StdFile healthy("f.bin", File::FILE_ACCESS_READ);
    EXPECT_EQ(5u, healthy.Read(few, 5));
    EXPECT_EQ(0, std::memcmp(few, data.data(), 5));
}

TEST_F(StdFileTest, CachedReadsAcrossWindowsMatchTheFile) {
    const Bytes data = Pattern(3 * StdFileImpl::kCacheCapacity + 123, 7);
    WriteFile("big.bin", data);
    StdFile file("big.bin", File::FILE_ACCESS_READ);
    Bytes out(data.size() + 16);
    u32 at = 0;
    u32 step = 1;
    while (at < data.size()) {
        u32 got = file.Read(out.data() + at + 1 - 1, std::min<u32>(step, u32(data.size()) - at));
        ASSERT_GT(got, 0u);
        at += got;
        step = step * 3 + 5;
    }
    out.resize(data.size());
    EXPECT_EQ(data, out);
}

TEST_F(StdFileTest, OpenNeedsTheReadBit) {
    WriteFile("f.bin", Pattern(4));
    EXPECT_FALSE(StdFile("f.bin", File::FILE_ACCESS_WRITE).IsValid());
    EXPECT_FALSE(StdFile("missing.bin", File::FILE_ACCESS_READ).IsValid());
    EXPECT_TRUE(StdFile("f.bin", File::FILE_ACCESS_READ).IsValid());
}

TEST_F(StdFileTest, DiscTroubleShowsInTheStatusUntilACheckFindsTheDisc) {
    FileSystem* fs = FileSystem::Instance();
    struct Case {
        s32 drive;
        FileSystem::FileSystemStatus status;
    } cases[] = {{DVD_STATE_NO_DISK, FileSystem::FILESYSTEM_STATUS_NO_DISC},
                 {DVD_STATE_WRONG_DISK, FileSystem::FILESYSTEM_STATUS_WRONG_DISC},
                 {DVD_STATE_RETRY, FileSystem::FILESYSTEM_STATUS_RETRY},
                 {DVD_STATE_FATAL_ERROR, FileSystem::FILESYSTEM_STATUS_FATAL_ERROR}};
    // The status is OK only once the last check has reported: a check an earlier
    // test left running could read the disc as present before the error below and
    // report it after.
    auto awaitOk = [&] {
        for (int i = 0; i < 500 && fs->GetStatus() != FileSystem::FILESYSTEM_STATUS_OK; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_EQ(FileSystem::FILESYSTEM_STATUS_OK, fs->GetStatus());
    };
    DVDInjectError(DVD_STATE_END);
    awaitOk();
    for (const Case& c : cases) {
        DVDInjectError(c.drive);
        EXPECT_TRUE(StdFileImpl::CheckDvdDrive());
        EXPECT_EQ(c.status, fs->GetStatus());
        // Repeated probes while the disc is away keep the status.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(c.status, fs->GetStatus());
        DVDInjectError(DVD_STATE_END);
        awaitOk();
    }
    EXPECT_FALSE(StdFileImpl::HandleDvdError(DVD_STATE_BUSY));
}

// Headless runs: the drive re-check after disc trouble is an alarm on the
// frame's clock, so the status returns to OK at the same frame on a loaded or
// an idle host.
TEST_F(StdFileTest, WithVirtualTimeTheStatusReturnsAtTheClocksRecheckNeverOnTheWallClock) {
    FileSystem* fs = FileSystem::Instance();
    struct VirtualTime {
        VirtualTime() { OSSetVirtualTime(true); }
        ~VirtualTime() { OSSetVirtualTime(false); }
    } virtualTime;
    DVDInjectError(DVD_STATE_RETRY);
    EXPECT_TRUE(StdFileImpl::CheckDvdDrive());
    OSHostSettle();  // the first check saw the error
    EXPECT_EQ(FileSystem::FILESYSTEM_STATUS_RETRY, fs->GetStatus());
    DVDInjectError(DVD_STATE_END);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    OSHostSettle();
    EXPECT_EQ(FileSystem::FILESYSTEM_STATUS_RETRY, fs->GetStatus()) << "the clock stands: no re-check yet";
    OSAdvanceVirtualTime(OSMillisecondsToTicks(9));
    EXPECT_EQ(FileSystem::FILESYSTEM_STATUS_RETRY, fs->GetStatus());
    OSAdvanceVirtualTime(OSMillisecondsToTicks(1));  // the re-check's 10 ms: done when the advance returns
    EXPECT_EQ(FileSystem::FILESYSTEM_STATUS_OK, fs->GetStatus());
}

// The frame's own thread of a headless run cannot wait for a read the drive
// holds: the drive's error ends only as frames go by. Its read fails at once,
// as a drive error, and the file reads again once the disc is back. (Before,
// it waited for ever: the run hung in the frame that met the error.)
TEST_F(StdFileTest, TheFramesThreadOfAVirtualTimeRunFailsAHeldReadAndReadsAgainAfterTheError) {
    const Bytes data = Pattern(300);
    WriteFile("f.bin", data);
    std::atomic<int> step{0};
    u32 heldRead = 99;
    u32 laterRead = 0;
    u8 later[5] = {};
    std::thread frame([&] {
        OSSetVirtualTime(true);  // this thread is the run's frame thread
        StdFile cached("f.bin", File::FILE_ACCESS_READ);
        u8 few[5] = {};
        DVDInjectError(DVD_STATE_NO_DISK);
        heldRead = cached.Read(few, 5);
        step = 1;
        while (step.load() != 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        laterRead = cached.Read(later, 5);
        OSSetVirtualTime(false);
        step = 3;
    });
    for (int i = 0; i < 10000 && step.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(1, step.load()) << "the read waited on the frame's thread";
    DVDInjectError(DVD_STATE_END);  // ends a read still waiting, too
    while (step.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    step = 2;
    frame.join();
    EXPECT_EQ(0u, heldRead);
    ASSERT_EQ(5u, laterRead);
    EXPECT_EQ(0, std::memcmp(later, data.data(), 5));
}

TEST_F(StdFileTest, EnumerateListsFilesOnTheDisc) {
    WriteFile("dir/a.TXT", {1});
    WriteFile("dir/b.bin", {1});
    WriteFile("dir/sub/c.txt", {1});
    std::vector<String> flat =
        FileUtil::EnumerateFiles("/dir", "*.txt", false, FileUtil::FILE_ENUMERATION_FILES, false);
    ASSERT_EQ(1u, flat.size());
    EXPECT_STREQ("/dir/a.TXT", flat[0].c_str());
    std::vector<String> deep =
        FileUtil::EnumerateFiles("/dir", "*.txt", true, FileUtil::FILE_ENUMERATION_FILES, false);
    EXPECT_EQ(2u, deep.size());
    std::vector<String> dirs =
        FileUtil::EnumerateFiles("/dir", "*", false, FileUtil::FILE_ENUMERATION_DIRECTORIES, true);
    ASSERT_EQ(1u, dirs.size());
    EXPECT_STREQ("/dir/sub", dirs[0].c_str());
    EXPECT_EQ(0u, FileUtil::EnumerateFiles("/dir", "*.txt", false, FileUtil::FILE_ENUMERATION_FILES, true).size());
    DVDChangeDir("/dir");
    std::vector<String> bare = FileUtil::EnumerateFiles("", "*.bin", false, FileUtil::FILE_ENUMERATION_FILES, false);
    DVDChangeDir("/");
    ASSERT_EQ(1u, bare.size());
    EXPECT_STREQ("b.bin", bare[0].c_str());
}

// The drive keeps every name it has found or listed for the session (entry
// numbers stay valid): that table is the disc stand-in's own, as the
// console's drive holds its table itself, and the game's heaps carry none of
// it however many names the disc holds. 500 workout folders listed and each
// one's definition found: a small default heap is left as it was.
TEST_F(StdFileTest, TheDrivesTableOfNamesStaysOffTheGameHeaps) {
    constexpr int kFolders = 500;
    for (int i = 0; i < kFolders; ++i) WriteFile("Workouts/Workout" + std::to_string(i) + "/Def.xml", {1});
    SmallDefaultHeap heap(64u << 10);
    if (!heap.Installed()) GTEST_SKIP() << "a sanitizer build has no heaps to fill";
    // The thread's cache of small blocks counts its first take as used.
    delete new std::string(100, 'x');
    const u32 before = heap.Get().GetUsedBytes();
    DVDDir dir;
    ASSERT_TRUE(DVDOpenDir("/WORKOUTS", &dir));
    DVDDirEntry entry;
    int listed = 0;
    while (DVDReadDir(&dir, &entry)) listed += entry.isDir ? 1 : 0;
    EXPECT_TRUE(DVDCloseDir(&dir));
    EXPECT_EQ(kFolders, listed);
    int found = 0;
    for (int i = 0; i < kFolders; ++i) {
        char path[64];
        std::snprintf(path, sizeof path, "/Workouts/Workout%d/Def.xml", i);
        found += DVDConvertPathToEntrynum(path) >= 0 ? 1 : 0;
    }
    EXPECT_EQ(kFolders, found);
    EXPECT_EQ(before, heap.Get().GetUsedBytes());
}

}  // namespace
