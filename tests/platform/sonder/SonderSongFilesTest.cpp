// Disc files of the sound library as a music player uses them: one song's
// stream opened while the last one still fades, read, then closed, song after
// song for as long as the menus stay open.
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/dvd/DVD.h"
#include "platform/sonder/SonderFile.h"

namespace fs = std::filesystem;

namespace {

class SonderSongFilesTest : public testing::Test {
protected:
    void SetUp() override {
        previousRoot = DVDGetRoot();
        root = fs::temp_directory_path() / ("sds-file-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "Music");
        for (int i = 0; i < kSongs; ++i) {
            std::vector<char> bytes(400 * 1024 + 100 * i, char('a' + i));
            std::ofstream(root / "Music" / ("song" + std::to_string(i) + ".str"), std::ios::binary)
                .write(bytes.data(), std::streamsize(bytes.size()));
        }
        DVDSetRoot(root.c_str());
    }
    void TearDown() override {
        DVDSetRoot(previousRoot.c_str());
        fs::remove_all(root);
    }

    static constexpr int kSongs = 5;
    fs::path root;
    std::string previousRoot;
};

// Every song: the next stream opens and reads its start while the last one
// still reads its end, then the last one closes.
void PlaySongFiles(int songs, int first, char* out, bool& ok) {
    u32 playing = SDS_INVALID_HANDLE;
    for (int s = first; s < first + songs; ++s) {
        const std::string name = "/Music/song" + std::to_string(s % 5) + ".str";
        u32 next = SDS_INVALID_HANDLE;
        ok = ok && SDS_open(name.c_str(), &next) == 1;
        for (int chunk = 0; chunk < 3; ++chunk) {
            ok = ok && SDS_read(next, out, 65536) == 65536 && out[0] == char('a' + s % 5);
            if (playing != SDS_INVALID_HANDLE) SDS_read(playing, out, 65536);
        }
        if (playing != SDS_INVALID_HANDLE) SDS_close(playing);
        playing = next;
    }
    SDS_close(playing);
}

size_t HostAllocatorFootprint() {
    const struct mallinfo2 info = mallinfo2();
    return info.arena + info.hblkhd;
}

}  // namespace

// A long idle plays song after song: what the host's allocator holds for the
// streams stops growing once the first songs were played.
// In this binary operator new takes from the C library too, and its blocks
// fill the holes closed streams leave; the sound tests measure the arena as
// the program allocates (SongFilesHostMemoryTest).
TEST_F(SonderSongFilesTest, OverlappingSongsReadTheirOwnBytesAndLeaveTheHostsAllocatorWhereTheFirstLeftIt) {
    std::vector<char> out(65536);
    bool ok = true;
    size_t warm = 0;
    size_t after = 0;
    // On a thread of its own, as the sound worker: its own arena of the allocator.
    std::thread player([&] {
        PlaySongFiles(20, 0, out.data(), ok);
        warm = HostAllocatorFootprint();
        PlaySongFiles(400, 20, out.data(), ok);
        after = HostAllocatorFootprint();
    });
    player.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(warm, after);
}
