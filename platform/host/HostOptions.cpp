/*
 * Turns the command line into one process-wide record and supplies the help text. HostParseOptions
 * reads the arguments from left to right into a local record, fills in folders that were not
 * given, and copies the result to the shared record as its last step, so a bad command line leaves
 * the earlier options in force. HostGetOptions hands out that shared record itself. No lock guards
 * it, so parsing has to be over before other threads read it.
 */
#include "platform/host/HostOptions.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

HostOptions gOptions;

// The flash folder when --nand is not given: $XDG_DATA_HOME/fitness/nand,
// or ~/.local/share/fitness/nand when XDG_DATA_HOME is unset or not absolute.
std::string DefaultNandDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // An empty variable fails this test too, since its first character is the terminator.
    if (xdg != nullptr && xdg[0] == '/') {
        return std::string(xdg) + "/fitness/nand";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        return std::string(home) + "/.local/share/fitness/nand";
    }
    // With neither variable usable, the folder is relative to the working directory.
    return ".local/share/fitness/nand";
}

// A whole decimal number in [low, high].
bool ParseNumber(const char* text, long low, long high, long& out) {
    // strtol would turn an empty string into 0 with end on the terminator, and the checks below
    // would accept it.
    if (text == nullptr || text[0] == '\0') {
        return false;
    }
    // strtol sets errno on overflow but does not clear it on success; an old error left there
    // would make a good number fail.
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    // A tail as in "12x" leaves end short of the terminator, and text without digits leaves it at
    // the start. Leading spaces and a plus sign pass, as strtol skips them.
    if (errno != 0 || *end != '\0' || value < low || value > high) {
        return false;
    }
    out = value;
    return true;
}

}  // namespace

bool HostParseOptions(int argc, const char* const* argv, std::string& error) {
    HostOptions parsed;
    error.clear();
    // Starts at 1 to pass over the program name. A repeated option overwrites its earlier value,
    // and --help does not end the loop, so a bad argument after it still fails the parse.
    for (int i = 1; i < argc; ++i) {
        std::string_view option = argv[i] != nullptr ? argv[i] : "";
        // Options that take a value read the next argument.
        auto value = [&](const char*& out) {
            // The next argument is taken as it stands, even if it looks like an option: "--data
            // --headless" names a folder "--headless".
            if (i + 1 >= argc || argv[i + 1] == nullptr) {
                error = std::string(option) + " needs a value";
                return false;
            }
            // Advancing the loop's own index keeps the value from being read as an option on the
            // next round.
            out = argv[++i];
            return true;
        };
        const char* text = nullptr;
        if (option == "--help") {
            parsed.help = true;
        } else if (option == "--version") {
            parsed.version = true;
        } else if (option == "--headless") {
            parsed.headless = true;
        } else if (option == "--frames") {
            long frames = 0;
            if (!value(text)) {
                return false;
            }
            // The default of -1 lies outside this range, so "no limit" can be had only by leaving
            // the option out.
            if (!ParseNumber(text, 0, 0x7FFFFFFF, frames)) {
                error = "--frames: not a frame count: " + std::string(text);
                return false;
            }
            parsed.frames = frames;
        } else if (option == "--dump-frames" || option == "--data" || option == "--nand" || option == "--trace" ||
                   option == "--dump-audio" || option == "--input") {
            if (!value(text)) {
                return false;
            }
            // An empty string in these fields means "not given". Accepted here, an empty --nand
            // would silently become the default folder below.
            if (text[0] == '\0') {
                const bool file = option == "--trace" || option == "--dump-audio" || option == "--input";
                error = std::string(option) + (file ? ": empty file name" : ": empty folder name");
                return false;
            }
            // The last arm takes whatever is not named above it, which now is --nand alone. An
            // option added to the outer condition needs an arm here, or its value ends up in
            // nandDir.
            std::string& target = option == "--dump-frames" ? parsed.dumpFramesDir
                                  : option == "--data"      ? parsed.dataDir
                                  : option == "--trace"     ? parsed.traceFile
                                  : option == "--dump-audio" ? parsed.dumpAudioFile
                                  : option == "--input"     ? parsed.inputFile
                                                            : parsed.nandDir;
            target = text;
        } else if (option == "--language") {
            long language = 0;
            if (!value(text)) {
                return false;
            }
            if (!ParseNumber(text, 0, 255, language)) {
                error = "--language: not a language code: " + std::string(text);
                return false;
            }
            parsed.language = static_cast<int>(language);
        } else if (option == "--tv") {
            if (!value(text)) {
                return false;
            }
            // As a string_view the text is compared by content, not by pointer. The match is
            // exact, so "PAL" is refused.
            std::string_view tv = text;
            if (tv == "ntsc") {
                parsed.tv = HostTvFormat::Ntsc;
            } else if (tv == "pal") {
                parsed.tv = HostTvFormat::Pal;
            } else if (tv == "eurgb60") {
                parsed.tv = HostTvFormat::Eurgb60;
            } else {
                error = "--tv: expected ntsc, pal or eurgb60, not " + std::string(tv);
                return false;
            }
        } else {
            error = "unknown option: " + std::string(option);
            return false;
        }
    }
    // Defaults wait until the loop is done, when an empty folder can only mean that its option was
    // absent.
    if (parsed.nandDir.empty()) {
        parsed.nandDir = DefaultNandDir();
    }
#ifdef HALC_DEMO_DISC_DIR
    // Built in only when the macro is defined; otherwise dataDir stays empty unless --data was
    // given.
    if (parsed.dataDir.empty()) {
        parsed.dataDir = HALC_DEMO_DISC_DIR;  // the bundled demo disc of this checkout
    }
#endif
    gOptions = parsed;
    return true;
}

// The reference stays valid for the whole run, but a later successful parse assigns to the same
// object, so pointers into its strings should not be kept across one.
HostOptions& HostGetOptions() { return gOptions; }

// program must not be null, as it is appended to a std::string. The figures in the text are typed
// by hand: a change to kHostDefaultSpinFrames, for one, has to be repeated here.
std::string HostUsageText(const char* program) {
    return std::string("Usage: ") + program + " [options]\n"
           "  --help               show this text\n"
           "  --version            show the version\n"
           "  --headless           no window, no sound device, fixed time step of 1/60 s\n"
           "  --frames N           stop after N presented frames (headless, met inside a modal screen:\n"
           "                       the POWER button is pressed)\n"
           "  --input FILE         script the remotes and the console from FILE, one line per event, on the\n"
           "                       clock of presented frames from 0 ('#' starts a comment):\n"
           "                         FRAME CHANNEL BUTTONS [X Y] [KEY=VALUE...]  a remote (held from that\n"
           "                                              frame's first poll)\n"
           "                         FRAME reset | FRAME power                   press RESET or POWER\n"
           "                         FRAME disc nodisk|wrong|retry|fatal N [SPIN]  N frames of that drive\n"
           "                                              error, then SPIN (30) frames spinning up\n"
           "  --dump-frames DIR    write every presented frame as PNG into DIR\n"
           "  --data DIR           disc root (default: the bundled demo disc)\n"
           "  --nand DIR           flash-memory folder (default under $XDG_DATA_HOME)\n"
           "  --language N         system language code\n"
           "  --tv ntsc|pal|eurgb60  TV format\n"
           "  --dump-audio FILE    write the sound output as a 32,028 Hz 16-bit stereo WAV into FILE\n"
           "  --trace FILE         write the start-up and state steps, one line per step, into FILE\n"
           "Exit status: 0 on a normal end (also after POWER), 1 when --trace or --dump-audio cannot be\n"
           "written, 2 for a bad command line (an unknown option, a --data folder that is no disc, a --nand\n"
           "folder that cannot be written, an --input file that cannot be read or has a bad line), 3 after a\n"
           "console reset, 4, 5 or 6 when the game left for the system menu, its data management or its\n"
           "settings, 226 on a fatal error. Headless, SIGTERM presses POWER.\n";
}
