#pragma once
// One headless run of the menus' road (tests/data/ui/menu.txt) shared by
// every test of this binary: its trace, the frames the checks name, the slot
// it saved and its sound (--dump-audio), kept after the run's folder is gone.
// The console's language is German (2), so the game's texts are German from
// the start. The road's
// timeline: the main menu is shown at frame 516 (its background fades in
// over 60 frames); profile 576, its Back 636; options 696, Units 756 (the
// note follows), Deutsch 816 (the code goes to every panel's player; the
// texts stay), Back 886; the workout list 948, + pad down 1000, up 1010, A
// 1020 with the pointer off the screen; the workout 1023, HOME Menu 1500 to
// 1560, the pause until A at 1620; the results 2707 (over the workout's last
// picture until then), rating 3 at 2726, Done 2746; the main menu again 2749.
//
// The pictures are 640 x 456 with the 854 x 480 stage in the band from row 59
// to row 396: a menu's (x, y) lies at (0.7494 x, 59.25 + 0.703125 y).
#include <sys/wait.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/memory/MemoryHint.h"
#include "tests/tools/PngTestSupport.h"
#include "tests/tools/ToolTestSupport.h"

namespace menuroad {

using Rgb = std::array<int, 3>;

inline double Luma(const Rgb& c) { return 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]; }

// A white glyph's pixel: brighter than any fill of the menus (the brightest,
// the title bar's right end, has luma 148). The video's 4:2:2 colour tints
// thin strokes with the fill beside them, so brightness decides.
inline bool GlyphPixel(const Rgb& c) { return Luma(c) > 170; }

// A menu's point on the picture.
inline unsigned PictureX(double x) { return unsigned(x * 640.0 / 854.0); }
inline unsigned PictureY(double y) { return unsigned(59.25 + 0.703125 * y); }

struct Frame {
    std::vector<unsigned char> pixels;
    unsigned width = 0, height = 0;
    Rgb At(unsigned x, unsigned y) const {
        const size_t i = (size_t(y) * width + x) * 3;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
    // Glyph pixels inside a menu rectangle (menu coordinates).
    int GlyphsIn(double x0, double y0, double x1, double y1) const {
        int glyphs = 0;
        for (unsigned y = PictureY(y0); y < PictureY(y1); ++y) {
            for (unsigned x = PictureX(x0); x < PictureX(x1); ++x) glyphs += GlyphPixel(At(x, y)) ? 1 : 0;
        }
        return glyphs;
    }
    // The picture columns from the first to the last glyph pixel inside a
    // menu rectangle; 0 when there is none.
    unsigned GlyphSpan(double x0, double y0, double x1, double y1) const {
        unsigned first = ~0u, last = 0;
        for (unsigned y = PictureY(y0); y < PictureY(y1); ++y) {
            for (unsigned x = PictureX(x0); x < PictureX(x1); ++x) {
                if (!GlyphPixel(At(x, y))) continue;
                if (x < first) first = x;
                if (x > last) last = x;
            }
        }
        return last >= first && first != ~0u ? last - first + 1 : 0;
    }
};

// The frames the checks read.
constexpr int kFadingFrame = 546;    // main menu, background half way in
constexpr int kMainFrame = 660;      // main menu after the profile
constexpr int kProfileFrame = 620;   // the profile
constexpr int kOptionsFrame = 745;   // the options before Units
constexpr int kNoteFrame = 790;      // the options after Units: the note shows
constexpr int kLanguageMainFrame = 920;  // main menu after the options' language
constexpr int kListFrame = 998;      // the workout list, marker on the row, pointer off it
constexpr int kListBackFrame = 1005; // the marker on Back after down
constexpr int kPauseFrame = 1600;
constexpr int kUnratedFrame = 2716;  // the results before the rating
constexpr int kResultsFrame = 2740;
// State changes, the pointer held at the remote's (0.6, 0): the workout is
// created at 1021, pushed frozen over the main menu at 1022, both drawn from
// 1023, the main menu popped at 1024; the main menu is created at 2703,
// pushed frozen over the workout at 2704, both drawn from 2705, the workout
// popped at 2706.
constexpr int kStateChangeFrames[] = {1022, 1023, 1024, 1025, 2704, 2705, 2706, 2707};

struct Run {
    int status = -1;
    std::vector<std::string> texts;  // the trace's lines without frame and thread
    std::vector<std::string> lines;  // the trace's lines as written
    std::string profileDump;
    int profileDumpStatus = -1;
    std::map<int, Frame> frames;
    std::vector<int16_t> left;  // the sound's left channel, 32,028 frames a second
    std::string sound;          // the WAV file as written
};

// The texts of the trace's lines, without frame and thread.
inline std::string TextOf(const std::string& line) {
    std::istringstream fields(line);
    std::string frame, thread, rest;
    fields >> frame >> thread;
    std::getline(fields >> std::ws, rest);
    return rest;
}

// The picture dumped as `frame` into the folder `frames` (--dump-frames).
inline std::filesystem::path FramePath(const std::filesystem::path& frames, int frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%05d.png", frame);
    return frames / name;
}

// A dumped picture; an empty frame where the file cannot be read.
inline Frame ReadFrame(const std::filesystem::path& file) {
    Frame f;
    f.pixels = tooltest::ReadRgb(file, f.width, f.height);
    return f;
}

// The command of one headless run of the program in dir with `options`,
// its output dropped.
inline std::string FitnessCommand(const std::filesystem::path& dir, const std::string& options) {
    return "cd '" + dir.string() + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + tooltest::OwnDataHome() +
           " " + std::string(HALC_BINARY_DIR) + "/bin/fitness --headless " + options + " >/dev/null 2>&1";
}

// Runs that command; the program's exit status, -1 where it did not exit.
inline int RunFitness(const std::filesystem::path& dir, const std::string& options) {
    const int raw = std::system(FitnessCommand(dir, options).c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// The command of one road run in dir: its trace t.txt, its sound sound.wav,
// its flash folder nand and, with frames, every frame under dir/frames.
inline std::string RoadCommand(const std::filesystem::path& dir, bool frames) {
    const std::string framesOption = frames ? " --dump-frames '" + (dir / "frames").string() + "'" : "";
    return FitnessCommand(dir, "--language 2 --frames 2900 --input " + std::string(HALC_SOURCE_DIR) +
                                   "/tests/data/ui/menu.txt --trace '" + (dir / "t.txt").string() + "' --dump-audio '" +
                                   (dir / "sound.wav").string() + "'" + framesOption + " --nand '" +
                                   (dir / "nand").string() + "'");
}

inline const Run& TheRoad() {
    static const Run run = [] {
        // The run's pictures and sound are kept for the whole program: the
        // second bank holds them, leaving the default heap to the tests.
        const MemoryHint secondBank(1, 0);
        Run r;
        const std::filesystem::path dir = tooltest::WorkFolder("menu_road");
        const std::filesystem::path frames = dir / "frames";
        std::filesystem::create_directories(frames);
        const std::string trace = (dir / "t.txt").string();
        const std::string wav = (dir / "sound.wav").string();
        const int raw = std::system(RoadCommand(dir, true).c_str());
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        std::istringstream in(tooltest::Slurp(trace));
        for (std::string line; std::getline(in, line);) {
            r.lines.push_back(line);
            r.texts.push_back(TextOf(line));
        }
        const std::string sound = tooltest::Slurp(wav);
        r.sound = sound;
        for (size_t at = 44; at + 4 <= sound.size(); at += 4) {
            r.left.push_back(int16_t(uint8_t(sound[at]) | uint8_t(sound[at + 1]) << 8));
        }
        const tooltest::run_result dump = tooltest::RunHalctool("profile dump nand/PROFILE0", dir);
        r.profileDumpStatus = dump.Status;
        r.profileDump = dump.Out + dump.Err;
        for (int frame : {kFadingFrame, kMainFrame, kProfileFrame, kOptionsFrame, kNoteFrame,
                          kLanguageMainFrame, kListFrame, kListBackFrame, kPauseFrame, kUnratedFrame, kResultsFrame,
                          1021, 1022, 1023, 1024, 1025, 2704, 2705, 2706, 2707, 2747, 2748}) {
            r.frames[frame] = ReadFrame(FramePath(frames, frame));
        }
        std::filesystem::remove_all(dir);
        return r;
    }();
    return run;
}

}  // namespace menuroad
