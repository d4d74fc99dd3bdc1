// Song after song through the sound library's disc files, as a long idle in
// the menus plays them: on a thread of its own, as the sound worker, the next
// song's stream is opened and read while the last one still fades, then the
// last one is closed. The release build of this binary routes operator new to
// the game's heaps as the program does, so only the host allocations of the
// disc and sound stand-ins reach the C library. Between songs the thread keeps
// a small note of each song: host allocations that outlive the song, as a
// program running for hours makes.
//
// A stream that takes fresh host memory for every song (a stdio buffer for the
// disc file, a new 64 KB aligned read buffer) leaves a hole when it closes; a
// note settles there, the next read buffer no longer fits and is placed
// higher, and the allocator's arena grows by a read buffer every song.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "base/memory/HeapSanitizer.h"
#include "platform/sonder/SonderFile.h"
#include "sound/SoundTestSupport.h"

// Named: the unity build shares one translation unit between test files.
namespace song_files_host_memory {

using namespace soundtest;

constexpr int kFiles = 5;
constexpr int kWarmSongs = 12;     // the first songs may shape the arena
constexpr int kMeasuredSongs = 60;
constexpr int kFramesPerSong = 8;  // reads of each stream while it overlaps
constexpr s32 kReadBytes = 16 * 1024;

struct SongRun {
    bool bytesRight = true;
    size_t arenaWarm = 0;          // the host allocator's arenas after the warm-up
    size_t arenaEnd = 0;           // ... and after the measured songs
    size_t largestOpenGrowth = 0;  // host bytes in use taken by opening and reading a song
};

// Bytes the host's C library holds from the system (every arena) and in use.
size_t HostArenaBytes() {
    const struct mallinfo2 info = mallinfo2();
    return info.arena + info.hblkhd;
}
size_t HostBytesInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

class SongFilesHostMemoryTest : public DiscTest {
protected:
    void SetUp() override {
        DiscTest::SetUp();
        for (int i = 0; i < kFiles; ++i) {
            Write("Music/song" + std::to_string(i) + ".str", std::vector<u8>(160 * 1024 + 100 * i, u8('a' + i)));
        }
    }

    // Plays the songs on a thread of its own; each song's reads are checked
    // against its own file's bytes.
    static SongRun Play() {
        SongRun run;
        std::thread worker([&run] {
            static const char* const names[kFiles] = {"/Music/song0.str", "/Music/song1.str", "/Music/song2.str",
                                                      "/Music/song3.str", "/Music/song4.str"};
            std::vector<char> out(static_cast<size_t>(kReadBytes));
            std::vector<void*> notes;
            notes.reserve(kWarmSongs + kMeasuredSongs);
            u32 fading = SDS_INVALID_HANDLE;
            for (int song = 0; song < kWarmSongs + kMeasuredSongs; ++song) {
                const size_t inUseBefore = HostBytesInUse();
                u32 next = SDS_INVALID_HANDLE;
                if (SDS_open(names[song % kFiles], &next) != 1) {
                    run.bytesRight = false;
                    break;
                }
                for (int frame = 0; frame < kFramesPerSong; ++frame) {
                    const bool whole = SDS_read(next, out.data(), kReadBytes) == kReadBytes;
                    run.bytesRight = run.bytesRight && whole &&
                                     std::all_of(out.begin(), out.end(), [&](char c) { return c == char('a' + song % kFiles); });
                    if (frame == 0 && song >= kWarmSongs) {
                        const size_t inUse = HostBytesInUse();
                        run.largestOpenGrowth = std::max(run.largestOpenGrowth, inUse > inUseBefore ? inUse - inUseBefore : 0);
                    }
                    if (fading != SDS_INVALID_HANDLE) SDS_read(fading, out.data(), kReadBytes);
                }
                if (fading != SDS_INVALID_HANDLE) SDS_close(fading);
                fading = next;
                notes.push_back(std::malloc(64));
                if (song + 1 == kWarmSongs) run.arenaWarm = HostArenaBytes();
            }
            run.arenaEnd = HostArenaBytes();
            SDS_close(fading);
            for (void* note : notes) std::free(note);
        });
        worker.join();
        return run;
    }
};

#if defined(HALC_HEAP_ASAN)
constexpr bool kSanitizerOwnsTheAllocator = true;
#else
constexpr bool kSanitizerOwnsTheAllocator = false;
#endif

// Once the first songs were played, a song's stream opens and reads in host
// memory its closed predecessors left: no stdio buffer per disc file (4 KB),
// the read buffer of a closed stream taken again (a fresh one is 64 KB).
TEST_F(SongFilesHostMemoryTest, EachSongAfterTheFirstOpensAndReadsWithoutNewHostMemory) {
    const SongRun run = Play();
    EXPECT_TRUE(run.bytesRight);
    if (kSanitizerOwnsTheAllocator) GTEST_SKIP() << "the sanitizer owns the allocator: its statistics mean nothing";
    EXPECT_LT(run.largestOpenGrowth, 2u * 1024);
}

// Hours of songs: the host allocator's arenas stop growing after the first
// songs (the notes kept meanwhile come to 60 x 64 bytes; a read buffer placed
// ever higher adds 64 KB a song, about 4 MB here).
TEST_F(SongFilesHostMemoryTest, SongAfterSongTheHostArenaStopsGrowing) {
    const SongRun run = Play();
    EXPECT_TRUE(run.bytesRight);
    if (kSanitizerOwnsTheAllocator) GTEST_SKIP() << "the sanitizer owns the allocator: its statistics mean nothing";
    EXPECT_LT(run.arenaEnd, run.arenaWarm + 512u * 1024) << "warm " << run.arenaWarm << " end " << run.arenaEnd;
}

}  // namespace song_files_host_memory
