// Loader threads and the main thread open and read files at the same time.
#include <gtest/gtest.h>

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

TEST_F(FilesConcurrencyTest, ThreadsReadCompressedMembersAndDiscFilesAtOnce) {
    constexpr int kThreads = 4;
    DataArchiveWriter writer;
    std::vector<Bytes> members, loose;
    for (int t = 0; t < kThreads; ++t) {
        members.push_back(files_test::Pattern(150000 + size_t(t) * 999, u32(t + 1)));
        writer.AddMember("m" + std::to_string(t) + ".bin", members.back(), true);
        loose.push_back(files_test::Pattern(40000 + size_t(t), u32(t + 50)));
        WriteFile("loose" + std::to_string(t) + ".bin", loose.back());
    }
    Bytes archive;
    ASSERT_TRUE(writer.Build(archive));
    WriteFile("threads.dat", archive);
    ASSERT_TRUE(DataFileSystem::Instance()->Open("threads.dat", DataFileSystem::OPEN_MODE_FILE, 0, 0));

    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round) {
                for (const auto& [name, expected] :
                     {std::make_pair("m" + std::to_string(t) + ".bin", &members[size_t(t)]),
                      std::make_pair("loose" + std::to_string(t) + ".bin", &loose[size_t(t)])}) {
                    StdFile file(name.c_str(), File::FILE_ACCESS_READ);
                    Bytes out(file.Length());
                    if (!file.IsValid() || file.Read(out.data(), u32(out.size())) != out.size() || out != *expected) {
                        ++failures[size_t(t)];
                    }
                }
                FileSystem::Instance()->FileExists("m0.bin");
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(0, failures[size_t(t)]) << t;
}

}  // namespace
