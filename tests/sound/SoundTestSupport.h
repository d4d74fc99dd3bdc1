#pragma once
// A temporary disc root for the sound tests: files are written to a host
// folder that the disc stand-in serves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/core/Checksum.h"
#include "platform/dvd/DVD.h"
#include "platform/os/OSTypes.h"
#include "platform/sonder/SonderMemory.h"

namespace soundtest {

class DiscTest : public testing::Test {
protected:
    void SetUp() override {
        Root = std::filesystem::temp_directory_path() /
               ("sound-test-" + std::to_string(getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(Root);
        std::filesystem::create_directories(Root);
        DVDSetRoot(Root.c_str());
    }
    void TearDown() override {
        DVDInjectError(DVD_STATE_END);
        std::filesystem::remove_all(Root);
    }
    void Write(const std::string& path, const std::vector<u8>& bytes) {
        const auto full = Root / path;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::filesystem::path Root;
};

inline u32 Le32(const std::vector<u8>& v, size_t at) {
    return u32(v[at]) | u32(v[at + 1]) << 8 | u32(v[at + 2]) << 16 | u32(v[at + 3]) << 24;
}
inline void Put32(std::vector<u8>& v, size_t at, u32 x) {
    for (int i = 0; i < 4; ++i) v[at + i] = u8(x >> (8 * i));
}
inline u32 Crc(const u8* p, size_t n) { return MathUtil::Crc32(p, int(n), 0); }

// Re-seals the header CRC of a bank image whose container starts at base.
inline void SealHeader(std::vector<u8>& v, size_t base = 0) {
    Put32(v, base + 16, 0);
    Put32(v, base + 16, Crc(v.data() + base, 108));
}
// Re-seals the CRC of the block at absolute position at.
inline void SealBlock(std::vector<u8>& v, size_t at) {
    const u32 size = Le32(v, at + 4);
    Put32(v, at + 8, 0);
    Put32(v, at + 8, Crc(v.data() + at, size));
}

// Counts the runtime's blocks not yet freed while it lives: the memory hooks
// route to the host's allocator through a counter. Blocks taken before it
// must not be freed while it is in.
class RuntimeBlockCount {
public:
    RuntimeBlockCount() {
        Outstanding() = 0;
        Allowance() = -1;
        SDR_mem_use_malloc(&Alloc);
        SDR_mem_use_free(&Free);
    }
    ~RuntimeBlockCount() {
        SDR_mem_use_malloc(nullptr);
        SDR_mem_use_free(nullptr);
    }
    RuntimeBlockCount(const RuntimeBlockCount&) = delete;
    RuntimeBlockCount& operator=(const RuntimeBlockCount&) = delete;
    int Blocks() const { return Outstanding().load(); }
    // Grants the next n requests, then refuses every later one (null).
    void RefuseAfter(int n) const { Allowance() = n; }

private:
    static std::atomic<int>& Outstanding() {
        static std::atomic<int> count{0};
        return count;
    }
    static std::atomic<int>& Allowance() {
        static std::atomic<int> left{-1};  // -1: no limit
        return left;
    }
    static void* Alloc(u32 bytes) {
        if (Allowance() == 0) return nullptr;
        if (Allowance() > 0) --Allowance();
        void* block = std::malloc(bytes ? bytes : 1);
        if (block != nullptr) ++Outstanding();
        return block;
    }
    static void Free(void* block) {
        if (block != nullptr) --Outstanding();
        std::free(block);
    }
};

}  // namespace soundtest
