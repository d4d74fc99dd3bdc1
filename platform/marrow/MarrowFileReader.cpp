/*
 * Reads a host file through the three reader callbacks and finds the host's temporary folder.
 * Opening measures the file once and stores that size in the record, and later reads and size
 * queries rely on it. The caller sees only the leading file_reader and ends the reader's life
 * through its close callback, which closes the file and frees the record.
 */
#include "platform/marrow/MarrowFileReader.h"

#include <cstdio>
#include <filesystem>
#include <limits>
#include <new>
#include <string>
#include <system_error>

namespace marrow {
namespace {

struct platform_file_reader {
    // Must stay the first field: the callbacks cast the file_reader pointer straight back to the
    // whole record.
    file_reader Base;
    std::FILE* File;
    s32 Size;
};

void ClosePlatformReader(file_reader* Reader) {
    auto* reader = reinterpret_cast<platform_file_reader*>(Reader);
    if (reader) {
        std::fclose(reader->File);
        delete reader;
    }
}

s32 ReadPlatformReader(file_reader* Reader, s32 FilePosition, s32 Count, void* Buffer) {
    auto* reader = reinterpret_cast<platform_file_reader*>(Reader);
    if (!reader || !Buffer || FilePosition < 0 || Count <= 0 || FilePosition >= reader->Size) {
        return 0;
    }
    // Every read seeks first, so calls do not depend on each other's position. In a 100-byte file,
    // 20 bytes asked at position 90 return 10.
    if (std::fseek(reader->File, FilePosition, SEEK_SET) != 0) {
        return 0;
    }
    return static_cast<s32>(std::fread(Buffer, 1, static_cast<std::size_t>(Count), reader->File));
}

bool PlatformReaderSize(file_reader* Reader, s32* ResultSize) {
    auto* reader = reinterpret_cast<platform_file_reader*>(Reader);
    if (!reader || !ResultSize) {
        return false;
    }
    *ResultSize = reader->Size;
    return true;
}

}  // namespace

file_reader* CreatePlatformFileReader(const char* FileName) {
    if (!FileName) {
        return nullptr;
    }
    std::FILE* file = std::fopen(FileName, "rb");
    if (!file) {
        return nullptr;
    }
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        size = std::ftell(file);
    }
    // Positions and sizes are s32 in the callbacks, so a larger file is refused here. The size is
    // still -1 if the seek failed, which ends here too.
    if (size < 0 || size > std::numeric_limits<s32>::max()) {
        std::fclose(file);
        return nullptr;
    }
    auto* reader = new (std::nothrow) platform_file_reader{
        {ClosePlatformReader, ReadPlatformReader, PlatformReaderSize}, file, static_cast<s32>(size)};
    if (!reader) {
        std::fclose(file);
        return nullptr;
    }
    return &reader->Base;
}

const char* GetTemporaryDirectory() {
    static const std::string directory = [] {
        std::error_code error;
        std::string path = std::filesystem::temp_directory_path(error).string();
        if (error || path.empty()) {
            path = "/tmp";
        }
        // "/tmp/" becomes "/tmp", while a lone "/" is kept so that the path never becomes empty.
        while (path.size() > 1 && path.back() == '/') {
            path.pop_back();
        }
        return path;
    }();
    // The string is static and built once, so the pointer stays valid for later callers.
    return directory.c_str();
}

}  // namespace marrow
