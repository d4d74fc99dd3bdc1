#pragma once
// Running the built programs as a person would: in a work folder of files the
// test writes, with stdout and stderr caught in files there.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tooltest {

struct run_result {
    int Status;  // the exit status; -1 when the program did not exit
    std::string Out;
    std::string Err;
};

inline std::string Slurp(const std::filesystem::path& Path) {
    std::ifstream in(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void Spit(const std::filesystem::path& Path, const std::string& Bytes) {
    std::ofstream out(Path, std::ios::binary);
    out.write(Bytes.data(), std::streamsize(Bytes.size()));
}

// Folder Name below the build tree, created when missing. The process id
// keeps it apart from the other processes ctest runs from the same file.
inline std::filesystem::path WorkFolder(const std::string& Name) {
    std::filesystem::path dir = std::filesystem::path(HALC_BINARY_DIR) / (Name + "_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

// bin/halctool with Folder as the current directory. The files that catch its
// output are gone again when it returns, so they never show in a listing.
inline run_result RunHalctool(const std::string& Arguments, const std::filesystem::path& Folder) {
    const std::filesystem::path out = Folder / "stdout.bin", err = Folder / "stderr.txt";
    const std::string command = "cd '" + Folder.string() + "' && " + std::string(HALC_BINARY_DIR) + "/bin/halctool " +
                                Arguments + " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int raw = std::system(command.c_str());
    run_result result{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return result;
}

inline int Lines(const std::string& Text) {
    int lines = 0;
    for (char c : Text) {
        lines += c == '\n';
    }
    return lines;
}

}  // namespace tooltest
