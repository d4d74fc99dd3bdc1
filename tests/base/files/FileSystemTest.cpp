// Shortcuts, device order and the File handle.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "base/files/FileDevice.h"
#include "base/files/FileSystem.h"
#include "base/files/MemoryFile.h"
#include "base/files/MemoryFileImpl.h"
#include "base/files/PlatformPath.h"
#include "base/files/StdFile.h"
#include "base/files/StdFileDevice.h"
#include "tests/base/files/FilesTestSupport.h"

namespace {

// FileSystem is a process-wide singleton, so shortcuts set in one test would still be there in the
// next. TearDown removes the aliases these tests define; a test that brings in a new alias must
// add it to that list.
class ShortcutTest : public testing::Test {
protected:
    void TearDown() override {
        for (const char* alias : {"[A]", "[B]", "[C]", "[X]", "[Y]", "[LONG]", "[PP]"}) {
            FileSystem::Instance()->RemoveShortcut(alias);
        }
        // "[PP]" is put back rather than left removed, so code that runs later finds it as "/"
        // even after a test has pointed it elsewhere.
        FileSystem::Instance()->SetShortcut("[PP]", "/");
    }
    static std::string Decode(const char* path) {
        return FileSystem::Instance()->DecodePath(String(path)).c_str();
    }
};

TEST_F(ShortcutTest, DecodesWithoutRegardToCaseAndNormalisesSeparators) {
    FileSystem::Instance()->SetShortcut("[PP]", "/");
    // Replacing the alias gives "//data\x.dat"; the expected result shows that the doubled slash
    // collapses and the backslash turns into a slash.
    EXPECT_EQ("/data/x.dat", Decode("[pp]/data\\x.dat"));
    EXPECT_EQ("[NOPE]/x", Decode("[NOPE]/x"));
}

TEST_F(ShortcutTest, NestedShortcutsKeepTheValueAtDefinition) {
    FileSystem* fs = FileSystem::Instance();
    fs->SetShortcut("[A]", "/a");
    // "[A]" is decoded while "[B]" is being set, so "[B]" holds "/a/b" and the later change of
    // "[A]" can't reach it.
    fs->SetShortcut("[B]", "[A]/b");
    EXPECT_EQ("/a/b/c", Decode("[B]/c"));
    fs->SetShortcut("[A]", "/other");
    EXPECT_EQ("/a/b/c", Decode("[B]/c"));
    EXPECT_EQ("/other/a/b", Decode("[A]/[B]"));
    // Every occurrence is replaced, one per alias per pass.
    EXPECT_EQ("/other/other/other", Decode("[A][A][A]"));
}

TEST_F(ShortcutTest, AliasDefinedLaterInsideAValueIsResolvedAtUse) {
    FileSystem* fs = FileSystem::Instance();
    // "[Y]" has no value yet, so its name stays as text in the value of "[X]". Decoding "[X]/f"
    // first gives "/x/[Y]/f", and a further replacement gives "/x/y/f".
    fs->SetShortcut("[X]", "/x/[Y]");
    fs->SetShortcut("[Y]", "y");
    EXPECT_EQ("/x/y/f", Decode("[X]/f"));
}

// Converted files: shortcuts are decoded first (one may hold the common
// folder), then the first "/common", in any case, becomes "[PFP]".
TEST_F(ShortcutTest, PlatformPathSwapsTheCommonFolderAfterDecoding) {
    FileSystem* fs = FileSystem::Instance();
    fs->SetShortcut("[A]", "/disc/Common");
    // Decoding gives "/disc/Common/cams/a.mrw". The match takes in the slash before the folder
    // name, which is why none stands before "[PFP]".
    EXPECT_EQ("/disc[PFP]/cams/a.mrw", std::string(PlatformPath::Decode(String("[A]/cams/a.mrw")).c_str()));
    EXPECT_EQ("/x[PFP]/common/y", std::string(PlatformPath::Decode(String("/x/common/common/y")).c_str()));
    EXPECT_EQ("/data/x", std::string(PlatformPath::Decode(String("/data/x")).c_str()));
}

TEST_F(ShortcutTest, CyclicShortcutsEndAfterTheBound) {
    FileSystem* fs = FileSystem::Instance();
    // The order matters: "[Y]" must still be undefined here so that its name survives in the value
    // and the next call can close the cycle.
    fs->SetShortcut("[X]", "[Y]/x");
    fs->SetShortcut("[Y]", "[X]/y");
    const std::string decoded = Decode("[X]");
    // Decoding returns; each pass adds one level.
    EXPECT_LE(decoded.size(), size_t(FileSystem::kMaxDecodePasses * 2 * 8 + 16));
    EXPECT_NE(std::string::npos, decoded.find("/x"));
}

TEST_F(ShortcutTest, SetReplacesAndRemoveComparesExactly) {
    FileSystem* fs = FileSystem::Instance();
    fs->SetShortcut("[C]", "/first");
    fs->SetShortcut("[C]", "/second");
    EXPECT_EQ("/second", Decode("[C]"));
    // Removal is case-sensitive although decoding is not: "[c]" removes nothing, yet it still
    // decodes through "[C]".
    EXPECT_FALSE(fs->RemoveShortcut("[c]"));
    EXPECT_EQ("/second", Decode("[c]"));
    EXPECT_TRUE(fs->RemoveShortcut("[C]"));
    EXPECT_FALSE(fs->RemoveShortcut("[C]"));
    EXPECT_EQ("[C]", Decode("[C]"));
}

TEST_F(ShortcutTest, LongerDecodedPathsWinWhenEncoding) {
    FileSystem* fs = FileSystem::Instance();
    fs->SetShortcut("[PP]", "/proj");
    fs->SetShortcut("[LONG]", "/proj/common");
    // Both values are prefixes of this path. Taking the shorter one would give "[PP]/common/x".
    EXPECT_EQ("[LONG]/x", std::string(fs->EncodePath(String("/proj/common/x")).c_str()));
    EXPECT_EQ("[PP]/y", std::string(fs->EncodePath(String("\\proj\\y")).c_str()));
}

// A device that knows a fixed set of paths and tells which one answered.
class FakeDevice : public StdFileDevice {
public:
    explicit FakeDevice(std::map<std::string, std::string> files) : files(std::move(files)) {}
    // A miss returns null, which lets the lookup go on to other devices. The access mode is
    // ignored.
    FileImpl* Open(const char* path, File::FileAccessMode) const override {
        auto it = files.find(path);
        if (it == files.end()) return nullptr;
        auto* impl = new MemoryFileImpl();
        // The false leaves the bytes with the map's string, so the device must outlive each handle
        // opened from it, and a write through a handle would change the stored text.
        impl->Open(reinterpret_cast<unsigned char*>(const_cast<char*>(it->second.data())), u32(it->second.size()),
                   false);
        return impl;
    }
    bool FileExists(const char* path) const override { return files.count(path) != 0; }

private:
    std::map<std::string, std::string> files;
};

class DeviceOrderTest : public files_test::DiscFixture {};

TEST_F(DeviceOrderTest, HigherPriorityDevicesAnswerFirstAndMissesFallThrough) {
    // Devices cannot be removed: these paths are unique to this test.
    static FakeDevice* high = nullptr;
    // The static pointer keeps a repeated run in the same process from registering the devices
    // again.
    if (high == nullptr) {
        high = new FakeDevice({{"/order/both.txt", "high"}, {"/order/high.txt", "high only"}});
        FileSystem::Instance()->AddFileDevice(high, 5);
        FileSystem::Instance()->AddFileDevice(
            new FakeDevice(std::map<std::string, std::string>{{"/order/both.txt", "low"}}), 3);
    }
    WriteFile("order/disc.txt", {'d'});
    FileSystem* fs = FileSystem::Instance();
    // Both fakes know this path, so the pointer comparison proves that priority 5 is asked before
    // priority 3.
    EXPECT_EQ(high, fs->GetFileDevice("/order/both.txt"));
    StdFile both("/order/both.txt", File::FILE_ACCESS_READ);
    ASSERT_TRUE(both.IsValid());
    char text[8] = {};
    // Eight bytes are requested but the file has four; the zeroed rest of the array ends the
    // string for the next check.
    EXPECT_EQ(4u, both.Read(text, 8));
    EXPECT_STREQ("high", text);
    EXPECT_EQ(4u, fs->FileLength("/order/both.txt"));
    // Neither fake has this path, so the answer must come from the disc.
    EXPECT_TRUE(fs->FileExists("/order/disc.txt"));
    StdFile disc("/order/disc.txt", File::FILE_ACCESS_READ);
    EXPECT_TRUE(disc.IsValid());
    EXPECT_EQ(1u, disc.Length());
}

TEST_F(DeviceOrderTest, NullOrUnknownPathsGiveTheDiscDevice) {
    FileSystem* fs = FileSystem::Instance();
    FileDevice* disc = fs->GetFileDevice(nullptr);
    ASSERT_NE(nullptr, dynamic_cast<StdFileDevice*>(disc));
    EXPECT_EQ(disc, fs->GetFileDevice("/no/such/file"));
    EXPECT_FALSE(StdFile().Open("", File::FILE_ACCESS_READ));
    // A missing file reports length 0, the same as an empty one, so length alone can't show that a
    // file exists.
    EXPECT_EQ(0u, fs->FileLength("/no/such/file"));
}

TEST(FileHandleTest, MemoryFileReadsClampAtTheEnd) {
    unsigned char data[10];
    for (int i = 0; i < 10; ++i) data[i] = u8(i);
    MemoryFile file(data, 10, false);
    unsigned char out[16] = {};
    file.Seek(6, File::FILE_SEEK_START);
    // From position 6 of 10 only four bytes remain, so the read is cut short instead of failing.
    EXPECT_EQ(4u, file.Read(out, 16));
    EXPECT_EQ(6, out[0]);
    EXPECT_EQ(0u, file.Read(out, 16));
    file.Seek(1000, File::FILE_SEEK_CURRENT);
    EXPECT_EQ(10u, file.Tell());
    // Offsets from the end count backwards: 10 - 3 = 7. An offset larger than the file stops at 0.
    file.Seek(3, File::FILE_SEEK_END);
    EXPECT_EQ(7u, file.Tell());
    file.Seek(30, File::FILE_SEEK_END);
    EXPECT_EQ(0u, file.Tell());
    // Adding the read size of 16 to this offset would wrap to 0 in 32 bits, so the bounds check
    // must not rely on such a sum.
    file.Seek(0xFFFFFFF0u, File::FILE_SEEK_START);
    EXPECT_EQ(0u, file.Read(out, 16));
    // Writes never grow the buffer.
    file.Seek(8, File::FILE_SEEK_START);
    // Two bytes fit between position 8 and the end at 10; the other four are dropped.
    EXPECT_EQ(2u, file.Write("abcdef", 6));
    EXPECT_EQ('a', data[8]);
}

TEST(FileHandleTest, SharedImplementationStaysOpenForTheOtherHandle) {
    // The buffer must come from the heap, because passing true below hands it over to be freed
    // with the last handle.
    auto* data = new unsigned char[4]{1, 2, 3, 4};
    MemoryFile first(data, 4, true);
    // Copying a handle shares the implementation, so closing the first one only gives up its own
    // share.
    File second(first);
    first.Close();
    EXPECT_FALSE(first.IsValid());
    ASSERT_TRUE(second.IsValid());
    unsigned char out[4] = {};
    EXPECT_EQ(4u, second.Read(out, 4));
    EXPECT_EQ(4, out[3]);
    second.Close();  // last handle: frees the owned buffer (checked by the sanitizer)
}

TEST(FileHandleTest, PrintFormatsIntoTheFile) {
    unsigned char buffer[32] = {};
    MemoryFile file(buffer, sizeof buffer, false);
    // The result is the number of characters written: five for "item-" and four for "1234".
    EXPECT_EQ(9, file.Print("%s-%d", "item", 1234));
    EXPECT_STREQ("item-1234", reinterpret_cast<char*>(buffer));
    // A handle that was never opened reads nothing and returns 0.
    EXPECT_EQ(0u, File().Read(buffer, 4));
}

}  // namespace
