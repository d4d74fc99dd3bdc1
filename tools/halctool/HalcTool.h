#pragma once
// halctool subcommands. Each Cmd*.cpp registers one top-level word
// ("crc32", "dat", "bml", ...) with HALCTOOL_COMMAND; the word's handler gets
// the arguments after it. Readers exit 0 on success and 1 with a one-line
// message on stderr for bad input; usage errors exit 2.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/os/OSTypes.h"

namespace halctool {

using CommandFn = int (*)(int argc, char** argv);

struct Command {
    const char* name;   // first word on the command line
    const char* usage;  // one or more lines for --help, without the program name
    CommandFn run;
};

// Runs the command named by argv[0] with the arguments after it and returns
// its exit status (main's, and the fuzzing harnesses' in-process call).
int RunCommand(int argc, char** argv);

// Registers a command; returns true so it can initialise a static.
bool RegisterCommand(const Command& command);

// Prints "halctool: MESSAGE" on stderr and returns 1 (the bad-input status).
int Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Prints the usage of one command on stderr and returns 2.
int Usage(const char* name);

// Whole host files, read and written by host path (not through the disc).
// A folder, a read that fails, or a file larger than the calling thread's
// memory can hold now (the console's heaps, or the host's inside a
// HostMemory) is false.
bool ReadHostFile(const char* path, std::vector<u8>& out);
bool WriteHostFile(const char* path, const void* data, std::size_t size);

// Empty when bytes are one well-formed XML document; else what is wrong in the
// words of someone who wrote the file ("not an XML file", "XML cut short",
// "not well-formed XML at line L, column C: ...", "elements nested deeper than
// 256").
std::string XmlProblem(const std::vector<u8>& bytes);

// Sets the program's disc (once per process) as the tool runs on it: disc root "/" with the
// current directory at the working directory, "[PP]" = the working directory,
// and the data-archive device mounted before the disc.
void SetUpDisc();

}  // namespace halctool

#define HALCTOOL_CONCAT2(a, b) a##b
#define HALCTOOL_CONCAT(a, b) HALCTOOL_CONCAT2(a, b)
#define HALCTOOL_COMMAND(name, usage, fn) \
    static const bool HALCTOOL_CONCAT(halctoolRegistered_, __LINE__) = \
        ::halctool::RegisterCommand(::halctool::Command{name, usage, fn})
