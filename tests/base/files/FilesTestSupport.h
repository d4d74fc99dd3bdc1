/*
 * Makes repeatable test bytes and gives each test an empty disc folder of its own. SetUp points
 * the DVD layer at the folder before it starts the archive system, and TearDown shuts that system
 * down before deleting the folder. The file systems are process-wide singletons, so a fixture that
 * overrides TearDown must still call this one.
 */
#pragma once
// A temporary host folder as the disc, the archive device in the file system
// (added once per process) and "[PP]" at the disc's root.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/files/DataFileDevice.h"
#include "base/files/DataFileSystem.h"
#include "base/files/FileSystem.h"
#include "platform/dvd/DVD.h"
#include "platform/os/OSTypes.h"

namespace files_test {

using Bytes = std::vector<u8>;

inline Bytes Pattern(size_t n, u32 seed = 1) {
    Bytes v(n);
    u32 x = seed;
    for (size_t i = 0; i < n; ++i) {
        // The byte comes from bits 16 to 23 because the low bits of such a generator repeat after
        // short periods. Seed 1 gives 1103527590, hence 0xC6 first.
        x = x * 1103515245u + 12345u;
        v[i] = u8(x >> 16);
    }
    return v;
}

// Text-like bytes that compress well.
inline Bytes Compressible(size_t n) {
    Bytes v(n);
    for (size_t i = 0; i < n; ++i) v[i] = u8("the quick brown fox jumps over the lazy dog\n"[i % 44] + (i / 4096) % 3);
    return v;
}

class DiscFixture : public testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        root = std::filesystem::temp_directory_path() /
               ("h8-files-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        DVDSetRoot(root.c_str());
        static bool deviceAdded = false;
        if (!deviceAdded) {
            FileSystem::Instance()->AddFileDevice(new DataFileDevice(), 1);
            deviceAdded = true;
        }
        FileSystem::Instance()->SetShortcut("[PP]", "/");
        DataFileSystem::Instance()->Init();
    }

    void TearDown() override {
        DataFileSystem::Instance()->Exit();
        DVDInjectError(DVD_STATE_END);
        std::filesystem::remove_all(root);
    }

    void WriteFile(const std::string& name, const Bytes& bytes) {
        std::filesystem::path p = root / name;
        std::filesystem::create_directories(p.parent_path());
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // the caller opens the file.
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    std::filesystem::path root;
};

}  // namespace files_test
