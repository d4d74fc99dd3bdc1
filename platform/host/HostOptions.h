#pragma once
// The program's command line (TOOLS.md), parsed once by the host front end and
// read by the platform stand-ins (headless mode, folders, language, TV format).
#include <string>

enum class HostTvFormat { Ntsc, Pal, Eurgb60 };

struct HostOptions {
    bool help = false;
    bool version = false;
    bool headless = false;      // no window, no sound device, fixed 1/60 s step
    long frames = -1;           // stop after N frames; -1 = run until the program ends
    std::string dumpFramesDir;  // write every presented frame as PNG; empty = off
    std::string dataDir;        // disc root (host path)
    std::string nandDir;        // flash folder (host path)
    std::string traceFile;      // the run's trace "FRAME THREAD TEXT" (host path); empty = off
    std::string inputFile;      // scripted remotes and console events (HostInputScript.h); empty = off
    std::string dumpAudioFile;  // the sound output as a 32,028 Hz 16-bit stereo WAV (host path); empty = off
    int language = -1;          // system language code; -1 = console default
    HostTvFormat tv = HostTvFormat::Ntsc;
};

// Parses argv into the process-wide options; false with a message on bad input.
bool HostParseOptions(int argc, const char* const* argv, std::string& error);

// The process-wide options (defaults until HostParseOptions ran).
HostOptions& HostGetOptions();

// Text for --help, naming the program.
std::string HostUsageText(const char* program);
