#pragma once
// A folder of the test's own in the temporary folder ($TMPDIR, which ctest
// points into the build tree): made when the test first asks for it, removed with
// everything in it when the test's object goes, so no file outlives the test.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

class TestFolder {
public:
    // Made at the first Path or Root: a death test's child that exits
    // without destructors never makes one of its own.
    explicit TestFolder(const std::string& name) : name(name) {}
    ~TestFolder() {
        std::error_code ignored;
        if (!root.empty()) std::filesystem::remove_all(root, ignored);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::filesystem::path& Root() const {
        if (root.empty()) {
            root = std::filesystem::temp_directory_path() / ("halc_" + name + "_" + std::to_string(getpid()));
            std::error_code ignored;
            std::filesystem::remove_all(root, ignored);
            std::filesystem::create_directories(root);
        }
        return root;
    }
    // The host path of file inside the folder.
    std::string Path(const std::string& file) const { return (Root() / file).string(); }

private:
    std::string name;
    mutable std::filesystem::path root;
};
