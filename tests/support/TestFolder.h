#pragma once
// A folder of the test's own in the temporary folder ($TMPDIR, which ctest
// points into the build tree): made when the test starts, removed with
// everything in it when the test's object goes, so no file outlives the test.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

class TestFolder {
public:
    explicit TestFolder(const std::string& name)
        : root(std::filesystem::temp_directory_path() / ("halc_" + name + "_" + std::to_string(getpid()))) {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
        std::filesystem::create_directories(root);
    }
    ~TestFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::filesystem::path& Root() const { return root; }
    // The host path of name inside the folder.
    std::string Path(const std::string& name) const { return (root / name).string(); }

private:
    std::filesystem::path root;
};
