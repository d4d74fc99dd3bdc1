// halctool crc32 FILE, halctool adler32 FILE: the file's checksum as 0x%08X.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/core/Checksum.h"
#include "tools/halctool/HalcTool.h"

namespace {

using ChecksumFn = unsigned int (*)(const void* data, int length, unsigned int seed);

// Shared body of both commands: name only picks the usage text, and seed is both the start value
// and the result for an empty file, so crc32 then prints 0x00000000 and adler32 0x00000001.
int RunChecksum(const char* name, int argc, char** argv, ChecksumFn checksum, unsigned seed) {
    if (argc != 1) return halctool::Usage(name);
    const char* path = argv[0];
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return halctool::Fail("cannot open '%s': %s", path, std::strerror(errno));
    // Streamed in chunks: files of any size, chained from the seed.
    constexpr size_t kChunk = 1 << 20;
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[kChunk]);
    unsigned value = seed;
    for (;;) {
        size_t n = std::fread(buffer.get(), 1, kChunk, file);
        if (n > 0) value = checksum(buffer.get(), int(n), value);
        // A short read means end of file or an error; ferror below tells which. A file of exactly
        // 1 MiB takes a second read that returns 0 bytes, which the n > 0 test keeps out of the
        // checksum.
        if (n < kChunk) break;
    }
    bool failed = std::ferror(file) != 0;
    // Saved before fclose, which may overwrite errno.
    int error = errno;
    std::fclose(file);
    if (failed) return halctool::Fail("cannot read '%s': %s", path, std::strerror(error));
    std::printf("0x%08X\n", value);
    return 0;
}

int Crc32Command(int argc, char** argv) {
    return RunChecksum("crc32", argc, argv, &MathUtil::Crc32, 0);
}

int Adler32Command(int argc, char** argv) {
    // Adler-32 starts from 1, not 0, by definition.
    return RunChecksum("adler32", argc, argv, &MathUtil::Adler32, 1);
}

}  // namespace

HALCTOOL_COMMAND("crc32", "  crc32 FILE        prints the CRC-32 of FILE as 0x%08X", Crc32Command);
HALCTOOL_COMMAND("adler32", "  adler32 FILE      prints the Adler-32 of FILE as 0x%08X", Adler32Command);
