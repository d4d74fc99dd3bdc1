#pragma once
// One headless run of the program for the tour: the remotes' and the
// console's lines, the flash folder and the disc as a situation sets them up,
// and what came out (status, stderr, trace, pictures, sound) kept in a work
// folder until the run's checks have read it.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "tests/tools/ToolTestSupport.h"
#include "tests/tour/TourSupport.h"

namespace tour {

// The flash folder a run starts with.
enum class Flash {
    Fresh,       // empty: the first start
    Saved,       // a profile saved by `halctool profile book`
    Damaged,     // that save with bytes 40 to 599 of PROFILE0 garbled
    Cut,         // PROFILE0 cut to its first 32 KB, as a cut write leaves it
    Unwritable,  // a saved profile whose files cannot be replaced (the copy's place is taken)
};

// The disc a run plays: the demo disc, or the demo disc with one file changed.
struct DiscChange {
    const char* file = nullptr;  // under the disc root; nullptr: the demo disc as built
    long cutTo = -1;             // keep this many bytes; -2: half the file
    int garble = 0;              // xor the first N bytes with 0x5A
};

struct Played {
    int status = -1;
    std::string err;
    Trace trace;
    Sound sound;
    std::filesystem::path folder;
    Picture At(int frame) const {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%05d.png", frame);
        return Picture::Read(folder / "frames" / name);
    }
    int FramesDumped() const {
        int n = 0;
        std::error_code ignored;
        for (auto it = std::filesystem::directory_iterator(folder / "frames", ignored);
             it != std::filesystem::directory_iterator(); ++it) {
            ++n;
        }
        return n;
    }
};

inline std::filesystem::path DemoDisc() { return std::filesystem::path(HALC_BINARY_DIR) / "disc"; }

// The demo disc in `dir` as hard links to its files (copies where the folders
// lie on different file systems), `change` applied to a copy of its own.
inline std::filesystem::path ChangedDisc(const DiscChange& change, const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    const fs::path demo = DemoDisc();
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(demo)) {
        const fs::path to = dir / fs::relative(e.path(), demo);
        if (e.is_directory()) {
            fs::create_directories(to);
        } else if (fs::relative(e.path(), demo) != fs::path(change.file)) {
            std::error_code linked;
            fs::create_hard_link(e.path(), to, linked);
            if (linked) fs::copy_file(e.path(), to);
        } else {
            std::string bytes = tooltest::Slurp(e.path());
            if (change.cutTo == -2) bytes.resize(bytes.size() / 2);
            if (change.cutTo >= 0 && size_t(change.cutTo) < bytes.size()) bytes.resize(size_t(change.cutTo));
            for (int i = 0; i < change.garble && size_t(i) < bytes.size(); ++i) bytes[size_t(i)] ^= 0x5A;
            tooltest::Spit(to, bytes);
        }
    }
    return dir;
}

inline void MakeFlash(Flash flash, const std::filesystem::path& nand) {
    namespace fs = std::filesystem;
    fs::create_directories(nand);
    if (flash == Flash::Fresh) return;
    // Booked on a day before any the console's clock can give, so the game
    // finds no save newer than its date.
    tooltest::RunHalctool("profile book '" + DemoDisc().string() + "' '" + nand.string() + "' demo_workout --today 20000101",
                          nand);
    const fs::path profile = nand / "PROFILE0";
    std::string bytes = tooltest::Slurp(profile);
    if (flash == Flash::Damaged) {
        for (size_t i = 40; i < 600 && i < bytes.size(); ++i) bytes[i] = char(bytes[i] ^ 0xA5);
        tooltest::Spit(profile, bytes);
    } else if (flash == Flash::Cut) {
        bytes.resize(32768);
        tooltest::Spit(profile, bytes);
    } else if (flash == Flash::Unwritable) {
        // Each save is written into a copy beside its file and renamed over it:
        // a folder where the copies go refuses every save.
        for (const char* name : {"PROFILE0", "PROFILE1", "PROFILE2", "banner.bin"}) {
            fs::create_directories(nand / (std::string(name) + ".nandcopy~") / "taken");
        }
    }
}

// Runs the program on `input` for `frames` frames in the console language
// `language`, in work folder `name`.
inline Played Play(const std::string& name, const std::string& input, int frames, int language, Flash flash,
                   const DiscChange& disc) {
    Played p;
    p.folder = tooltest::WorkFolder("tour_" + name);
    const std::filesystem::path f = p.folder;
    std::filesystem::create_directories(f / "frames");
    tooltest::Spit(f / "input.txt", input);
    MakeFlash(flash, f / "nand");
    const std::filesystem::path data = disc.file == nullptr ? DemoDisc() : ChangedDisc(disc, f / "disc");
    const std::string command =
        "cd '" + f.string() + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + tooltest::OwnDataHome() + " " +
        std::string(HALC_BINARY_DIR) + "/bin/fitness --headless --frames " + std::to_string(frames) + " --language " +
        std::to_string(language) + " --data '" + data.string() + "' --input input.txt --trace trace.txt" +
        " --dump-frames frames --dump-audio sound.wav --nand nand >stdout.txt 2>stderr.txt";
    const int raw = std::system(command.c_str());
    p.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    p.err = tooltest::Slurp(f / "stderr.txt");
    p.trace = Trace::Read(f / "trace.txt");
    p.sound = Sound::Read(f / "sound.wav");
    return p;
}

}  // namespace tour
