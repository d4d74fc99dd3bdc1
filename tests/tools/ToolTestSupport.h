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
#include <system_error>
#include <vector>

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

// The work folders of this process, removed with everything in them when it
// exits, whether or not its test got to the end.
class work_folders {
public:
    static work_folders& Instance() {
        static work_folders folders;
        return folders;
    }
    void Add(const std::filesystem::path& Dir) { Dirs.push_back(Dir); }
    ~work_folders() {
        std::error_code ignored;
        for (const std::filesystem::path& dir : Dirs) std::filesystem::remove_all(dir, ignored);
    }

private:
    std::vector<std::filesystem::path> Dirs;
};

// Folder Name in the temporary folder ($TMPDIR), created when missing and
// removed when the process exits. The process id keeps it apart from the
// other processes ctest runs from the same file.
inline std::filesystem::path WorkFolder(const std::string& Name) {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("halc_" + Name + "_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    work_folders::Instance().Add(dir);
    return dir;
}

// bin/halctool with Folder as the current directory, after the variable
// settings in Environment ("HALC_MEM1_SIZE=4"), if any. The files that catch
// its output are gone again when it returns, so they never show in a listing.
inline run_result RunHalctool(const std::string& Arguments, const std::filesystem::path& Folder,
                              const std::string& Environment = "") {
    const std::filesystem::path out = Folder / "stdout.bin", err = Folder / "stderr.txt";
    const std::string command = "cd '" + Folder.string() + "' && " + Environment + (Environment.empty() ? "" : " ") +
                                std::string(HALC_BINARY_DIR) + "/bin/halctool " + Arguments + " >'" + out.string() +
                                "' 2>'" + err.string() + "'";
    const int raw = std::system(command.c_str());
    run_result result{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return result;
}

// "XDG_DATA_HOME=..." for a program run without --nand: its default flash
// folder then lies in a work folder of this process, never in a shared place.
inline std::string OwnDataHome() { return "XDG_DATA_HOME='" + WorkFolder("data_home").string() + "'"; }

inline int Lines(const std::string& Text) {
    int lines = 0;
    for (char c : Text) {
        lines += c == '\n';
    }
    return lines;
}

}  // namespace tooltest
