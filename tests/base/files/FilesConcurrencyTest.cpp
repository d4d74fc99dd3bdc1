// Loader threads and the main thread open and read files at the same time.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "base/files/DataArchiveWriter.h"
#include "base/files/DataFileSystem.h"
#include "base/files/FileSystem.h"
#include "base/files/StdFile.h"
#include "tests/base/files/FilesTestSupport.h"

namespace {

using files_test::Bytes;

class FilesConcurrencyTest : public files_test::DiscFixture {};

// Each worker reads back its own compressed member and its own loose disc file, both opened by
// name through StdFile, and compares them with the bytes they were built from. Those bytes stay
// unchanged while the workers run, so a mismatch comes from the reading side.
TEST_F(FilesConcurrencyTest, ThreadsReadCompressedMembersAndDiscFilesAtOnce) {
    constexpr int kThreads = 4;
    DataArchiveWriter writer;
    std::vector<Bytes> members, loose;
    for (int t = 0; t < kThreads; ++t) {
        // Length and seed both differ by thread, 150000 bytes for thread 0 and 152997 for thread
        // 3, so bytes delivered from another thread's member can't pass for the right ones.
        members.push_back(files_test::Pattern(150000 + size_t(t) * 999, u32(t + 1)));
        writer.AddMember("m" + std::to_string(t) + ".bin", members.back(), true);
        loose.push_back(files_test::Pattern(40000 + size_t(t), u32(t + 50)));
        WriteFile("loose" + std::to_string(t) + ".bin", loose.back());
    }
    Bytes archive;
    ASSERT_TRUE(writer.Build(archive));
    WriteFile("threads.dat", archive);
    ASSERT_TRUE(DataFileSystem::Instance()->Open("threads.dat", DataFileSystem::OPEN_MODE_FILE, 0, 0));

    // One counter per thread: a worker writes its own slot alone, so no lock is needed, and the
    // main thread reads the slots only after the joins.
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it while the worker runs. The
        // references stay good because the joins come before the vectors go out of scope.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round) {
                for (const auto& [name, expected] :
                     {std::make_pair("m" + std::to_string(t) + ".bin", &members[size_t(t)]),
                      std::make_pair("loose" + std::to_string(t) + ".bin", &loose[size_t(t)])}) {
                    StdFile file(name.c_str(), File::FILE_ACCESS_READ);
                    Bytes out(file.Length());
                    // Evaluated left to right: contents are compared only when the file is valid
                    // and its whole length was read.
                    if (!file.IsValid() || file.Read(out.data(), u32(out.size())) != out.size() || out != *expected) {
                        ++failures[size_t(t)];
                    }
                }
                // The result is ignored; the call makes the workers look up one common name while
                // others are reading.
                FileSystem::Instance()->FileExists("m0.bin");
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(0, failures[size_t(t)]) << t;
}

TEST_F(FilesConcurrencyTest, ThreadsReadStoredMembersOfOneArchiveInSmallPieces) {
    // Stored members of a file-backed archive: each thread reads its own
    // member in small, odd-sized pieces while the others do the same, so a
    // handle shared between members would move under a reader's feet.
    constexpr int kThreads = 4;
    DataArchiveWriter writer;
    std::vector<Bytes> members;
    for (int t = 0; t < kThreads; ++t) {
        members.push_back(files_test::Pattern(60000 + size_t(t) * 777, u32(t + 7)));
        writer.AddMember("dir/s" + std::to_string(t) + ".bin", members.back(), false);
    }
    Bytes archive;
    ASSERT_TRUE(writer.Build(archive));
    WriteFile("stored.dat", archive);
    ASSERT_TRUE(DataFileSystem::Instance()->Open("stored.dat", DataFileSystem::OPEN_MODE_FILE, 0, 0));

    std::vector<int> wrongReads(kThreads, 0);
    std::vector<int> wrongFiles(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const Bytes& expected = members[size_t(t)];
            for (int round = 0; round < 3; ++round) {
                StdFile file(("dir/s" + std::to_string(t) + ".bin").c_str(), File::FILE_ACCESS_READ);
                if (!file.IsValid() || file.Length() != expected.size()) {
                    ++wrongFiles[size_t(t)];
                    continue;
                }
                Bytes out(expected.size());
                u32 at = 0;
                // Piece sizes run from 13 bytes (thread 0, round 0) to 45 (thread 3, round 2), so
                // in a round no two threads step alike.
                u32 piece = 13 + u32(t) * 10 + u32(round);
                while (at < out.size()) {
                    // Cuts the last piece to what is left: 60000 bytes in pieces of 13 end with a
                    // read of 5.
                    u32 n = std::min<u32>(piece, u32(out.size()) - at);
                    if (file.Read(out.data() + at, n) != n) ++wrongReads[size_t(t)];
                    if (file.Tell() != at + n) ++wrongReads[size_t(t)];
                    // Moves on by the size asked for, not the size delivered, so the loop ends
                    // even when reads fall short.
                    at += n;
                }
                for (size_t i = 0; i < out.size(); i += 997) {
                    // Compare piecewise so a failure says how many were wrong.
                    if (!std::equal(out.begin() + long(i), out.begin() + long(std::min(out.size(), i + 997)),
                                    expected.begin() + long(i))) {
                        ++wrongReads[size_t(t)];
                    }
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(0, wrongFiles[size_t(t)]) << t;
        EXPECT_EQ(0, wrongReads[size_t(t)]) << t;
    }
}

}  // namespace
