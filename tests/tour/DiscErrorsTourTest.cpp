// Disc errors a restless player meets, played headless by the program on the
// demo disc: two errors that overlap (the later one holds, and the run ends
// at --frames or at SIGTERM), a short error as the logo video starts or
// plays (the video goes on and the main menu comes), and errors in the menus
// that follow each other (one song plays and at most one fades). Every run
// is bounded by `timeout`: a run that hangs fails its test.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/tools/ToolTestSupport.h"
#include "tests/tour/TourSupport.h"

namespace {

// The start-up's presses: A every 30 frames from 0 to `last`.
std::string DiscTourPresses(int last) {
    std::string lines;
    for (int f = 0; f <= last; f += 30) lines += std::to_string(f) + " 0 a\n" + std::to_string(f + 1) + " 0 none\n";
    return lines;
}

struct DiscTourRun {
    int status = -1;
    std::string err;
    tour::Trace trace;
    tour::Sound sound;
    std::filesystem::path folder;
};

// fitness on `input` with `options`, the whole command under `wrapper` (a
// shell prefix that bounds it); the trace, stderr and the WAV read back.
DiscTourRun DiscTourPlay(const std::string& name, const std::string& input, const std::string& options,
                         const std::string& wrapper) {
    DiscTourRun r;
    r.folder = tooltest::WorkFolder("disc_tour_" + name);
    const std::filesystem::path f = r.folder;
    std::filesystem::remove_all(f / "frames");
    std::filesystem::remove(f / "trace.txt");
    std::filesystem::create_directories(f / "frames");
    std::filesystem::create_directories(f / "nand");
    tooltest::Spit(f / "input.txt", input);
    const std::string command = "cd '" + f.string() + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
                                tooltest::OwnDataHome() + " " + wrapper + " " + std::string(HALC_BINARY_DIR) +
                                "/bin/fitness --headless --data '" + (std::filesystem::path(HALC_BINARY_DIR) / "disc").string() +
                                "' --input input.txt --trace trace.txt --nand nand " + options +
                                " >stdout.txt 2>stderr.txt";
    const int raw = std::system(command.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.err = tooltest::Slurp(f / "stderr.txt");
    r.trace = tour::Trace::Read(f / "trace.txt");
    r.sound = tour::Sound::Read(f / "sound.wav");
    return r;
}

// A run that does not end within 5 minutes is ended (and fails).
const char* const kDiscTourBound = "timeout -k 10 300";

// Two errors whose times overlap: the drive reports the later one from its
// frame on, its own spin-up and recovery follow, and the earlier line's are
// gone. One error screen, left once; the run reaches its last frame.
TEST(DiscErrorsTour, OverlappingErrorsActAsTheLaterOneAndTheRunGoesOn) {
    struct Row {
        const char* name;
        const char* lines;
        int frames;
        int error;       // the screen comes up
        const char* status;
        int resolved;    // the later error's end and its 30 frames of spin-up
    };
    const Row rows[] = {
        {"retry_retry", "600 disc retry 10\n605 disc retry 40\n", 720, 600, "dvd-error 3", 675},
        {"nodisk_wrong", "948 disc nodisk 42\n984 disc wrong 60\n", 1100, 948, "dvd-error 1", 1074},
        // The later line begins at the earlier one's spin-up, in the same frame.
        {"spin_then_error", "600 disc retry 10\n610 disc nodisk 20\n", 720, 600, "dvd-error 3", 660},
        // In a workout (the main menu's workouts at 570, the list's first row
        // at 620: running from 623), where the trainer's voice streams too.
        {"workout",
         "560 0 none -0.6253 -0.1875\n570 0 a -0.6253 -0.1875\n576 0 none -0.6253 -0.1875\n"
         "610 0 none -0.2506 -0.1875\n620 0 a -0.2506 -0.1875\n626 0 none -0.2506 -0.1875\n"
         "700 disc retry 10\n705 disc retry 40\n",
         820, 700, "dvd-error 3", 775},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const DiscTourRun r = DiscTourPlay(row.name, DiscTourPresses(510) + row.lines,
                                           "--frames " + std::to_string(row.frames), kDiscTourBound);
        EXPECT_EQ(0, r.status) << r.err;
        if (std::string(row.name) == "workout") {
            EXPECT_TRUE(r.trace.Has("ready WorkoutState", 0, row.error)) << "not in a workout";
        }
        EXPECT_EQ(std::vector<int>{row.error}, r.trace.Frames("dvd-error")) << r.trace.Excerpt(row.error - 5, row.frames);
        EXPECT_EQ(row.error, r.trace.First(row.status));
        EXPECT_EQ(std::vector<int>{row.resolved}, r.trace.Frames("dvd-resolved"))
            << r.trace.Excerpt(row.error - 5, row.frames);
        EXPECT_TRUE(r.trace.Has("exit", row.frames)) << "the run stopped at frame "
                                                     << (r.trace.lines.empty() ? -1 : r.trace.lines.back().frame);
    }
}

// The same errors with no frame limit: SIGTERM, sent once the run is well
// past them (or after two minutes if it never gets there), switches it off.
TEST(DiscErrorsTour, SigtermEndsARunPastOverlappingErrors) {
    const std::string wrapper =
        "sh -c 'timeout --preserve-status -k 10 -s TERM 300 \"$@\" & p=$!; n=0; "
        "while ! grep -q \"^7[0-9][0-9] \" trace.txt 2>/dev/null && [ $n -lt 1200 ]; do sleep 0.1; n=$((n+1)); done; "
        "kill -TERM $p; wait $p' sh";
    const DiscTourRun r =
        DiscTourPlay("sigterm", DiscTourPresses(510) + "600 disc retry 10\n605 disc retry 40\n", "", wrapper);
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_TRUE(r.trace.Has("osexit shutdown", 700)) << r.trace.Excerpt(595, 720);
}

// A short error as the logo video starts (its restart meets the error) or
// while it plays: the video goes on, the pictures follow and the main menu
// comes; the screen is lit once the menu is ready.
TEST(DiscErrorsTour, AShortErrorAtTheLogoVideoLetsTheMainMenuCome) {
    const char* const lines[] = {"154 disc nodisk 6\n", "154 disc retry 6\n", "154 disc wrong 6\n",
                                 "200 disc nodisk 6\n"};
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        const DiscTourRun r =
            DiscTourPlay("logo", DiscTourPresses(750) + line, "--frames 760 --dump-frames frames", kDiscTourBound);
        EXPECT_EQ(0, r.status) << r.err;
        const int error = r.trace.First("dvd-error");
        ASSERT_GE(error, 150) << r.trace.Excerpt(140, 260);
        const int menu = r.trace.First("ready MainMenuState", error);
        ASSERT_GT(menu, error) << "no main menu after the error:\n" << r.trace.Excerpt(error, 760);
        char frame[32];
        std::snprintf(frame, sizeof frame, "frame_%05d.png", std::min(menu + 30, 759));
        const tour::Picture picture = tour::Picture::Read(r.folder / "frames" / frame);
        ASSERT_FALSE(picture.Empty()) << frame;
        EXPECT_GT(picture.LitShare(), 0.02) << "a black screen at " << frame;
    }
}

// The demo songs' notes: a second of any song holds one of its own.
double DiscTourSongLevel(const tour::Sound& sound, int song, double from, double to) {
    static const std::vector<double> kOwnNotes[3] = {{277.18, 329.63}, {196.00, 246.94, 293.66}, {174.61, 261.63}};
    double level = -120.0;
    for (double hz : kOwnNotes[song]) level = std::max(level, sound.ToneLevel(from, to, hz));
    return level;
}

// Two errors in the menus, the second while the first one's old song still
// fades: each end of an error starts the next song, and the song that was
// fading when the second came is gone. In every second after it at most two
// songs are heard (above -50 dBFS; one alone plays near -36), the one that
// plays and the one that fades; once the fade is over the bar clicks keep
// one 2 s grid.
TEST(DiscErrorsTour, ErrorsInTheMenusKeepOneSongAndOneFading) {
    const DiscTourRun r =
        DiscTourPlay("songs", DiscTourPresses(510) + "900 disc nodisk 10\n980 disc nodisk 10\n",
                     "--frames 1400 --dump-audio sound.wav", kDiscTourBound);
    ASSERT_EQ(0, r.status) << r.err;
    ASSERT_EQ((std::vector<int>{940, 1020}), r.trace.Frames("dvd-resolved"));
    ASSERT_GE(r.sound.Frames(), 1390.0);
    for (int from = 1020; from <= 1140; from += 10) {
        std::string heard;
        int songs = 0;
        for (int song = 0; song < 3; ++song) {
            const double level = DiscTourSongLevel(r.sound, song, from, from + 60);
            heard += " " + std::to_string(int(level));
            songs += level > -50.0 ? 1 : 0;
        }
        EXPECT_LE(songs, 2) << "songs heard from frame " << from << " (dBFS of each):" << heard;
    }
    const std::vector<double> clicks = r.sound.Clicks(1150, 1390, 2000.0);
    ASSERT_FALSE(clicks.empty());
    for (double c : clicks) {
        const double off = std::fmod(c - clicks[0], 120.0);
        EXPECT_LE(std::min(off, 120.0 - off), 2.0) << "a bar click at " << c << " off the grid of " << clicks[0];
    }
}

}  // namespace
