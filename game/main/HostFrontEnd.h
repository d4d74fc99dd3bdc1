#pragma once
// The host's side of both programs (fitness, bringup): the command line, the
// window or headless run, the trace file, and the frame limit (--frames): after
// the Nth presented frame the host asks the application to finish.
#include <initializer_list>

class HalcyrumUserApplication;

// Parses the options and prepares the host; returns -1 to go on, else the exit
// status (--help, --version, bad options, a --data folder that is not a folder
// holding discFiles (paths below the disc root), a --nand folder that cannot be
// made or written).
int HostFrontEndStart(int argc, char** argv, const char* program, std::initializer_list<const char*> discFiles);
// The application the frame drives: user itself, or a wrapper ending the run
// after --frames presented frames and counting frames for the trace.
HalcyrumUserApplication* HostFrontEndWrap(HalcyrumUserApplication* user);
// Closes the window and the trace. Returns the run's exit status: 0, or for
// an exit the game asked of the console (traced "osexit NAME"): restart 3,
// shutdown 0, menu 4, datamanager 5, setting 6.
int HostFrontEndFinish();
