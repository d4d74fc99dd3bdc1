#pragma once
// The --input file: the remotes' timeline and the console's events on one
// clock, frames as presented from 0. One line per event, '#' starts a comment:
//     FRAME CHANNEL BUTTONS [X Y] [KEY=VALUE ...]   a remote (WPADHost.h)
//     FRAME reset                                   RESET pressed
//     FRAME power                                   POWER pressed
//     FRAME disc nodisk|wrong|retry|fatal N [SPIN]  N frames of that drive
//                                                   error, then SPIN (30)
//                                                   frames spinning up; a
//                                                   later disc line holds
//                                                   from its frame on (the
//                                                   earlier line's spin-up
//                                                   and recovery are gone)
//     FRAME camera attach|unplug PORT               the synthetic USB camera
//                                                   plugged into or out of
//                                                   PORT (0 or 1)
// A line whose second word names a console event is the console's; every
// other line is handed to the remotes' timeline unchanged, at its own line
// number, so both report errors by the file's line.
#include <string>
#include <vector>

// One thing the host does to the console at a presented frame.
struct HostConsoleAction {
    enum class Kind {
        Reset,        // press RESET
        Power,        // press POWER
        DiscError,    // the drive reports `disc` from now on
        DiscSpinUp,   // the error is gone; the disc spins up
        DiscHealthy,  // spun up: healthy
        CameraAttach, // the synthetic camera plugged into `port`
        CameraUnplug, // whatever is on `port` unplugged
    };
    enum class Disc { NoDisk, Wrong, Retry, Fatal };

    long frame = 0;
    Kind kind = Kind::Reset;
    Disc disc = Disc::NoDisk;
    int port = 0;  // of a camera line
    int line = 0;  // of the file, for messages
};

struct HostInputScript {
    // The remotes' lines; console lines are left empty to keep the numbering.
    std::string remoteText;
    // In frame order; actions of one frame in file order. Only the disc line
    // that began last spins up and recovers.
    std::vector<HostConsoleAction> actions;
};

// Spin-up frames of a disc line that does not give them.
constexpr long kHostDefaultSpinFrames = 30;

// False with "line N: why" for a malformed console line; remote lines are
// not checked here.
bool HostParseInputScript(const std::string& text, HostInputScript& out, std::string& error);
// Reads and parses a host file (at most 4 MiB); false with a one-line reason.
bool HostLoadInputScript(const std::string& path, HostInputScript& out, std::string& error);
