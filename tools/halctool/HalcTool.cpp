#include "tools/halctool/HalcTool.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "base/files/DataFileDevice.h"
#include "base/files/DataFileSystem.h"
#include "base/files/FileSystem.h"
#include "platform/dvd/DVD.h"

namespace halctool {
namespace {

std::map<std::string, Command>& Commands() {
    // Function-local so registration from other units' static initialisers is safe.
    static std::map<std::string, Command> commands;
    return commands;
}

void PrintHelp(FILE* out) {
    std::fprintf(out, "usage: halctool COMMAND [ARGS...]\n\ncommands:\n");
    for (const auto& [name, command] : Commands()) {
        std::fprintf(out, "%s\n", command.usage);
    }
}

}  // namespace

bool RegisterCommand(const Command& command) {
    Commands()[command.name] = command;
    return true;
}

int Fail(const char* format, ...) {
    std::fputs("halctool: ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    return 1;
}

int Usage(const char* name) {
    auto it = Commands().find(name);
    if (it != Commands().end()) {
        std::fprintf(stderr, "usage:\n%s\n", it->second.usage);
    }
    return 2;
}

bool ReadHostFile(const char* path, std::vector<u8>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

bool WriteHostFile(const char* path, const void* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(static_cast<const char*>(data), std::streamsize(size));
    out.close();
    return bool(out);
}

void SetUpDisc() {
    // Once per process: a harness runs many commands in one.
    static bool done = false;
    if (done) return;
    done = true;
    std::error_code ignored;
    const std::filesystem::path cwd = std::filesystem::current_path(ignored);
    DVDSetRoot("/");
    DVDChangeDir(cwd.c_str());
    FileSystem* fileSystem = FileSystem::Instance();
    fileSystem->SetShortcut("[PP]", cwd.c_str());
    fileSystem->AddFileDevice(new DataFileDevice(), 1);
    DataFileSystem::Instance()->Init();
}

int RunCommand(int argc, char** argv) {
    if (argc < 1 || std::strcmp(argv[0], "--help") == 0 || std::strcmp(argv[0], "-h") == 0) {
        PrintHelp(argc < 1 ? stderr : stdout);
        return argc < 1 ? 2 : 0;
    }
    auto it = Commands().find(argv[0]);
    if (it == Commands().end()) {
        std::fprintf(stderr, "halctool: unknown command '%s'\n", argv[0]);
        PrintHelp(stderr);
        return 2;
    }
    return it->second.run(argc - 1, argv + 1);
}

}  // namespace halctool
