#include "tools/halctool/HalcTool.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include <tinyxml.h>

#include "base/files/DataFileDevice.h"
#include "base/files/DataFileSystem.h"
#include "base/files/FileSystem.h"
#include "base/memory/MemoryAllocation.h"
#include "base/xml/XmlNesting.h"
#include "platform/dvd/DVD.h"

namespace halctool {
namespace {

std::map<std::string, Command>& Commands() {
    // Function-local so registration from other units' static initialisers is safe.
    static std::map<std::string, Command> commands;
    return commands;
}

// One layout for every command, whatever spacing its usage text has: each
// form at two spaces, what it does below it at six. A usage line starting with
// the command's name begins a form, one starting with '[' continues its options,
// any other continues its description; two spaces part a form from its text.
void PrintUsage(FILE* out, const Command& command) {
    const std::string name = command.name;
    std::string text = command.usage;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        line.erase(0, line.find_first_not_of(' ') == std::string::npos ? line.size() : line.find_first_not_of(' '));
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (line.empty()) continue;
        const bool form = line.compare(0, name.size() + 1, name + " ") == 0 || line == name;
        if (!form && line[0] != '[') {
            std::fprintf(out, "      %s\n", line.c_str());
            continue;
        }
        std::string description;
        const std::size_t gap = line.find("  ");
        if (gap != std::string::npos) {
            description = line.substr(line.find_first_not_of(' ', gap));
            line.erase(gap);
        }
        std::fprintf(out, form ? "  %s\n" : "    %s\n", line.c_str());
        if (!description.empty()) std::fprintf(out, "      %s\n", description.c_str());
    }
}

void PrintHelp(FILE* out) {
    std::fprintf(out, "usage: halctool COMMAND [ARGS...]\n\ncommands:\n");
    for (const auto& [name, command] : Commands()) {
        PrintUsage(out, command);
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
        std::fprintf(stderr, "usage:\n");
        PrintUsage(stderr, it->second);
    }
    return 2;
}

std::string XmlProblem(const std::vector<u8>& bytes) {
    const std::string text(bytes.begin(), bytes.end());
    if (text.find('\0') != std::string::npos) return "not an XML file (it holds binary data)";
    if (!XmlNesting::WithinDepth(text.c_str())) {
        return "elements nested deeper than " + std::to_string(XmlNesting::kMaxDepth);
    }
    TiXmlDocument document;
    document.Parse(XmlNesting::Padded(text.data(), text.size()).data(), nullptr, TIXML_ENCODING_UTF8);
    if (!document.Error()) return "";
    const int id = document.ErrorId();
    if (id == TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY) return "not an XML file (no element in it)";
    // An element still open where the text ends: TinyXML reports no line or
    // one past the last that holds anything.
    int lastRow = 0, row = 1;
    for (char c : text) {
        if (c == '\n') {
            ++row;
        } else if (!std::isspace(static_cast<unsigned char>(c))) {
            lastRow = row;
        }
    }
    if ((document.ErrorRow() <= 0 || document.ErrorRow() > lastRow) &&
        (id == TiXmlBase::TIXML_ERROR_READING_ELEMENT_VALUE || id == TiXmlBase::TIXML_ERROR_READING_END_TAG)) {
        return "XML cut short: an element is not closed";
    }
    std::string what = document.ErrorDesc();
    while (!what.empty() && what.back() == '.') what.pop_back();
    if (!what.empty()) what[0] = char(std::tolower(static_cast<unsigned char>(what[0])));
    if (document.ErrorRow() <= 0) return "not well-formed XML: " + what;
    return "not well-formed XML at line " + std::to_string(document.ErrorRow()) + ", column " +
           std::to_string(document.ErrorCol()) + ": " + what;
}

bool ReadHostFile(const char* path, std::vector<u8>& out) {
    // A folder opens as a stream and throws on the first read.
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // A file of known size comes in one block that the memory the command
    // runs on must be able to hold now: a reader on the console's heaps
    // refuses a file larger than they can take instead of ending the tool.
    if (std::filesystem::is_regular_file(path, error)) {
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        if (error || !MemoryAllocation::CanAllocate(size)) return false;
        std::vector<u8> bytes(size);
        in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size));
        if (std::uintmax_t(in.gcount()) != size) return false;
        out.swap(bytes);
        return true;
    }
    try {
        out.assign(std::istreambuf_iterator<char>(in), {});
    } catch (const std::ios_base::failure&) {
        return false;
    }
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
