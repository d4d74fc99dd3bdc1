// Path text functions and the archive path hash.
#include <gtest/gtest.h>

#include "base/files/PathUtil.h"

namespace {

TEST(PathUtilTest, PathHashIgnoresCaseAndCountsSeparatorRunsOnce) {
    EXPECT_EQ(0u, PathUtil::CalcPathHash(""));
    EXPECT_EQ(0x0C38B180u, PathUtil::CalcPathHash("abc"));
    EXPECT_EQ(0x0C38B180u, PathUtil::CalcPathHash("ABC"));
    // Either slash, or a run mixing both, hashes like a single separator, so these spellings of a
    // path find the same archive entry.
    const u32 h = PathUtil::CalcPathHash("a/b");
    EXPECT_EQ(h, PathUtil::CalcPathHash("a\\b"));
    EXPECT_EQ(h, PathUtil::CalcPathHash("a//b"));
    EXPECT_EQ(h, PathUtil::CalcPathHash("a/\\/b"));
    // A separator counts as a space.
    EXPECT_EQ(h, PathUtil::CalcPathHash("a b"));
    EXPECT_NE(h, PathUtil::CalcPathHash("ab"));
}

// Worked through for 0x80: sign extension gives 0xFFFFFF80, and rotating that left by 7 gives
// 0xFFFFC07F.
TEST(PathUtilTest, PathHashTakesHighBytesSignExtendedAndUnmapped) {
    // One byte: h = rotl(0 ^ t, 7).
    EXPECT_EQ(0xFFFFC07Fu, PathUtil::CalcPathHash("\x80"));
    // These bytes differ by 0x20, as ASCII letter cases do, yet they must not be folded together.
    EXPECT_NE(PathUtil::CalcPathHash("\xC4"), PathUtil::CalcPathHash("\xE4"));
}

// Leading and trailing runs shrink to one delimiter but stay. A delimiter that is neither slash,
// such as 'x', leaves the text as it was.
TEST(PathUtilTest, ConvertDelimitersCollapsesRuns) {
    struct Case {
        const char* in;
        char delimiter;
        const char* out;
    } cases[] = {
        {"a\\\\\\b", '/', "a/b"}, {"a//b", '\\', "a\\b"}, {"/x\\/y//", '/', "/x/y/"},
        {"", '/', ""},          {"a/b", 'x', "a/b"},   {"\\\\", '\\', "\\"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.out, PathUtil::ConvertDelimiters(String(c.in), c.delimiter).c_str()) << c.in;
    }
}

TEST(PathUtilTest, SplitPathReadsDriveDirectoriesAndFile) {
    String drive, file;
    std::vector<String> dirs;
    bool absolute = false;
    PathUtil::SplitPath(String("c:/x/y/z.txt"), drive, dirs, file, absolute);
    EXPECT_STREQ("c:", drive.c_str());
    EXPECT_TRUE(absolute);
    ASSERT_EQ(2u, dirs.size());
    EXPECT_STREQ("x", dirs[0].c_str());
    EXPECT_STREQ("y", dirs[1].c_str());
    EXPECT_STREQ("z.txt", file.c_str());

    // The outputs still hold the first path's parts; two directories again shows that they are
    // replaced, not added to.
    PathUtil::SplitPath(String("x/y/"), drive, dirs, file, absolute);
    EXPECT_FALSE(absolute);
    ASSERT_EQ(2u, dirs.size());
    EXPECT_STREQ("", file.c_str());

    // Unlike ConvertDelimiters, SplitPath keeps the empty name between two separators, giving "a"
    // and "" as directories.
    PathUtil::SplitPath(String("a//b"), drive, dirs, file, absolute);
    ASSERT_EQ(2u, dirs.size());
    EXPECT_STREQ("", dirs[1].c_str());
    EXPECT_STREQ("b", file.c_str());
}

TEST(PathUtilTest, DerivedPathsAndExtensions) {
    struct Case {
        const char* path;
        const char* ext;
        const char* stripped;
        // GetPath drops the drive and turns backslashes into '/', whereas StripExtension leaves
        // both as they are.
        const char* dir;
        const char* name;
        // The parent path loses the last directory but keeps the file name and drive: "/x/y/z.tga"
        // becomes "/x/z.tga". With no directory to drop, the path stays the same.
        const char* parent;
    } cases[] = {
        {"a.b/c", "", "a.b/c", "a.b/", "c", "c"},
        {"/x/y/z.tga", "tga", "/x/y/z", "/x/y/", "z.tga", "/x/z.tga"},
        {"c:\\dir\\f.tar.gz", "gz", "c:\\dir\\f.tar", "/dir/", "f.tar.gz", "c:/f.tar.gz"},
        {"noext", "", "noext", "", "noext", "noext"},
    };
    for (const Case& c : cases) {
        String p(c.path);
        EXPECT_STREQ(c.ext, PathUtil::GetExtension(p).c_str()) << c.path;
        EXPECT_STREQ(c.stripped, PathUtil::StripExtension(p).c_str()) << c.path;
        EXPECT_STREQ(c.dir, PathUtil::GetPath(p).c_str()) << c.path;
        EXPECT_STREQ(c.name, PathUtil::GetFileName(p).c_str()) << c.path;
        EXPECT_STREQ(c.parent, PathUtil::GetParentPath(p).c_str()) << c.path;
    }
    EXPECT_STREQ("/a/b.q5", PathUtil::ChangeExtension(String("/a/b.png"), String("q5")).c_str());
    EXPECT_STREQ("x/", PathUtil::IncludeTrailingPathDelimiter(String("x")).c_str());
    // A trailing backslash already counts as a delimiter, so no '/' is added.
    EXPECT_STREQ("x\\", PathUtil::IncludeTrailingPathDelimiter(String("x\\")).c_str());
    EXPECT_STREQ("", PathUtil::IncludeTrailingPathDelimiter(String("")).c_str());
}

}  // namespace
