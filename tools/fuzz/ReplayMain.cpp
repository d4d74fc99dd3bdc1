// fuzz_replay ROOT...: runs every file under ROOT/TARGET/ (TARGET a fuzzing
// target's name, e.g. tests/data/fuzz/sdsbnk-dump/x.bin) through that
// target's halctool command in this process, as the harness does. Exits 1
// when a command exits other than 0 or 1, or a folder names no target;
// crashes are the sanitizers' to report.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/fuzz/FuzzTargets.h"
#include "tools/halctool/HalcTool.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: fuzz_replay ROOT...\n");
        return 2;
    }
    // The commands' output goes nowhere; their messages and the sanitizers'
    // reports stay on stderr, after the name of the file being replayed.
    FILE* report = fdopen(dup(STDOUT_FILENO), "w");
    if (report == nullptr) return 2;
    fuzz::FuzzTargets::SilenceOutput(false);
    int failures = 0;
    unsigned files = 0;
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        if (!fs::is_directory(argv[i], ec)) continue;  // no reproducers yet
        std::vector<fs::path> folders;
        for (const fs::directory_entry& entry : fs::directory_iterator(argv[i])) {
            if (entry.is_directory()) folders.push_back(entry.path());
        }
        std::sort(folders.begin(), folders.end());
        for (const fs::path& folder : folders) {
            const fuzz::FuzzTargets::Target* target = fuzz::FuzzTargets::Find(folder.filename().string());
            if (target == nullptr) {
                std::fprintf(report, "%s: no fuzzing target of that name (tools/fuzz/FuzzTargets.cpp)\n",
                             folder.c_str());
                ++failures;
                continue;
            }
            std::vector<fs::path> inputs;
            for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
                if (entry.is_regular_file()) inputs.push_back(entry.path());
            }
            std::sort(inputs.begin(), inputs.end());
            for (const fs::path& input : inputs) {
                std::vector<u8> bytes;
                if (!halctool::ReadHostFile(input.c_str(), bytes)) {
                    std::fprintf(report, "%s: cannot read\n", input.c_str());
                    ++failures;
                    continue;
                }
                // A reproducer's own extension picks the reader ("y.mrr");
                // corpus files (hash names) take the target's.
                std::string extension = input.extension().string();
                if (!extension.empty()) extension.erase(0, 1);
                if (extension == "bin") extension.clear();
                std::fprintf(stderr, "fuzz_replay: %s\n", input.c_str());
                if (!fuzz::FuzzTargets::RunInput(*target, bytes.data(), bytes.size(), extension)) {
                    std::fprintf(report, "%s: exit status other than 0 or 1\n", input.c_str());
                    ++failures;
                }
                ++files;
            }
        }
    }
    std::fprintf(report, "%u files replayed, %d failures\n", files, failures);
    return failures == 0 ? 0 : 1;
}
