/*
 * Checks the Marrow platform layer: log formatting and delivery, aligned allocation, and file
 * reads by offset. The log and allocator tests install Capture with a local captured as user data,
 * then inspect what it recorded. Both save the previous callback first and put it back before that
 * local goes out of scope. The file test writes a host file and reads it through the reader's
 * callbacks.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/marrow/MarrowAllocator.h"
#include "platform/marrow/MarrowFileReader.h"
#include "platform/marrow/MarrowLog.h"

using namespace marrow;

namespace {

struct captured {
    std::vector<std::string> Messages;
    std::vector<log_message_type> Types;
};

// Appends to both vectors on each call, so index i in Messages and in Types describes the same log
// call.
void Capture(log_message_type Type, log_message_origin, const char*, s32, const char* Message, void* UserData) {
    static_cast<captured*>(UserData)->Messages.emplace_back(Message);
    static_cast<captured*>(UserData)->Types.push_back(Type);
}

}  // namespace

TEST(MarrowPlatformTest, LogFormatsAndReachesTheInstalledCallback) {
    captured log;
    log_callback previous;
    GetLogCallback(&previous);
    SetLogCallback({Capture, &log});
    MarrowLogError(FileReadingLogMessage, "%s %d is out of range [0, %d)", "SectionIndex", 9, 8);
    MarrowLogWarning(CompressorLogMessage, "plain");
    SetLogCallback(previous);
    // Stops the test on a wrong count, since the checks below index both entries.
    ASSERT_EQ(2u, log.Messages.size());
    EXPECT_EQ("SectionIndex 9 is out of range [0, 8)", log.Messages[0]);
    EXPECT_EQ(ErrorLogMessage, log.Types[0]);
    EXPECT_EQ(WarningLogMessage, log.Types[1]);
}

TEST(MarrowPlatformTest, AllocatorHonoursAlignmentAndReportsZero) {
    captured log;
    log_callback previous;
    GetLogCallback(&previous);
    SetLogCallback({Capture, &log});
    for (std::size_t alignment : {std::size_t(4), std::size_t(8), std::size_t(64), std::size_t(4096)}) {
        void* memory = MarrowAllocateAligned(alignment, 100);
        ASSERT_TRUE(memory);
        EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(memory) % alignment);
        MarrowDeallocate(memory);
    }
    EXPECT_TRUE(log.Messages.empty());
    // Alignment 0 still yields memory but logs one message; the log was empty just before.
    void* memory = MarrowAllocateAligned(0, 16);
    EXPECT_TRUE(memory);
    MarrowDeallocate(memory);
    EXPECT_EQ(1u, log.Messages.size());
    // Non-powers of two round up; absurd requests fail instead of exhausting the host.
    void* odd = MarrowAllocateAligned(12, 16);
    // 12 becomes 16, the next power of two.
    EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(odd) % 16);
    MarrowDeallocate(odd);
    EXPECT_EQ(nullptr, MarrowAllocateAligned(8192, 16));
    EXPECT_EQ(nullptr, MarrowAllocateAligned(4, MaximumDefaultAllocationSize + 1));
    MarrowDeallocate(nullptr);
    SetLogCallback(previous);
}

TEST(MarrowPlatformTest, PlatformFileReaderReadsAHostFile) {
    std::string path = std::string(GetTemporaryDirectory()) + "/marrow_platform_reader_test.bin";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(out);
    for (int i = 0; i < 300; ++i) {
        // Byte i holds i modulo 256, so offset 256 starts again at 0 and offset 299 holds 43.
        std::fputc(i & 0xFF, out);
    }
    std::fclose(out);
    file_reader* reader = CreatePlatformFileReader(path.c_str());
    ASSERT_TRUE(reader);
    s32 size = 0;
    ASSERT_TRUE(reader->GetReaderSizeCallback(reader, &size));
    EXPECT_EQ(300, size);
    unsigned char buffer[64];
    // Only 300 - 256 = 44 of the 64 requested bytes exist.
    EXPECT_EQ(44, reader->ReadAtMostCallback(reader, 256, 64, buffer));
    EXPECT_EQ(0, buffer[0]);
    EXPECT_EQ(43, buffer[43]);
    EXPECT_EQ(0, reader->ReadAtMostCallback(reader, 300, 64, buffer));
    EXPECT_EQ(0, reader->ReadAtMostCallback(reader, -4, 64, buffer));
    reader->CloseFileReaderCallback(reader);
    std::remove(path.c_str());
    EXPECT_EQ(nullptr, CreatePlatformFileReader((path + ".missing").c_str()));
    // The path above adds its own slash.
    EXPECT_NE('/', std::string(GetTemporaryDirectory()).back());
}
