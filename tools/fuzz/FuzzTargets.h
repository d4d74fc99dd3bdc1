#pragma once
// The fuzzing targets: one per reader subcommand of halctool, named by the
// subcommand with dashes ("sdsbnk-dump"). A target runs the command itself,
// in-process, on its input written to a temporary file, so the harnesses and
// the replay of their corpora go through exactly the code path of
// `halctool SUBCOMMAND FILE`. The "game-" targets run the program's own
// loaders (a command that goes through them, or a body of GameLoaders) under
// the program's memory rules (ProgramMemory): a fatal error or a request
// larger than the input can justify is a finding.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/os/OSTypes.h"

namespace fuzz {

class FuzzTargets {
public:
    // One command line run on the input. "@IN" stands for the input file,
    // "@OUT" for an output file in the same temporary folder, "@DIR" for the
    // input's own folder and "@DISC" for the demo disc the build writes
    // (beside the program's folder: bin/../disc).
    struct Run {
        const char* extension;  // of the input file; the readers choose by it; "" for none
        std::vector<std::string> args;
        // The input file's name before the extension, for readers that look
        // things up by it (a sound bank's sounds are named after its file).
        const char* stem = "in";
        // Called with the input's path instead of a command (then args stay
        // empty): 0 read, 1 refused.
        int (*call)(const char* input) = nullptr;
    };
    struct Target {
        const char* name;
        std::vector<Run> runs;
        // Repairs what a mutation breaks before the parser sees it (checksums),
        // or nullptr.
        void (*fixUp)(std::vector<u8>& bytes);
        // Runs under the program's memory rules (ProgramMemory).
        bool programMemory = false;
        // The start of the one fatal message the loader's format specifies
        // for a bad file (not a finding), or nullptr.
        const char* specifiedEnd = nullptr;
        // The new live memory one input may leave while it runs: the heap the
        // loader draws from (ProgramMemory::kDefaultHeapBytes, ...); 0 for
        // both console arenas.
        std::size_t liveBudget = 0;
    };

    static const std::vector<Target>& All();
    static const Target* Find(const std::string& name);

    // Runs every command line of the target on the input; `extension`, when
    // not empty, replaces the runs' own (a reproducer named "x.mrr"). Returns
    // false when a command exits other than 0 (read) or 1 (refused); crashes
    // are the sanitizers' to report.
    static bool RunInput(const Target& target, const u8* data, std::size_t size, const std::string& extension = {});

    // Sends the commands' stdout (and, with `quiet`, stderr) to /dev/null.
    static void SilenceOutput(bool quiet);
};

}  // namespace fuzz
