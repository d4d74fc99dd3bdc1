// Packed data archives written by DataArchiveWriter and by hand, mounted
// into the file system.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <zlib.h>

#include "base/files/DataArchiveWriter.h"
#include "base/files/DataFileSystem.h"
#include "base/files/FileSystem.h"
#include "base/files/FileUtil.h"
#include "base/files/MemoryFileImpl.h"
#include "base/files/PathUtil.h"
#include "base/files/StdFile.h"
#include "base/files/StdFileDevice.h"
#include "base/memory/MemoryAllocation.h"
#include "tests/base/files/FilesTestSupport.h"
#include "tests/support/SmallDefaultHeap.h"

namespace {

using files_test::Bytes;
using files_test::Compressible;
using files_test::Pattern;

constexpr File::FileAccessMode kRead = File::FILE_ACCESS_READ | File::FILE_ACCESS_BINARY;

void PutBig32(Bytes& b, size_t at, u32 v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = u8(v >> (24 - 8 * i));
}

u32 GetBig32(const Bytes& b, size_t at) {
    return (u32(b[at]) << 24) | (u32(b[at + 1]) << 16) | (u32(b[at + 2]) << 8) | u32(b[at + 3]);
}

class DataArchiveTest : public files_test::DiscFixture {
protected:
    // Builds an archive of (path, data) members and writes it to the disc.
    void WriteArchive(const std::string& name, const std::vector<std::pair<std::string, Bytes>>& members,
                      bool compress, bool indexOnly = false) {
        DataArchiveWriter writer;
        writer.SetIndexOnly(indexOnly);
        for (const auto& [path, data] : members) writer.AddMember(path, data, compress);
        Bytes archive;
        ASSERT_TRUE(writer.Build(archive));
        WriteFile(name, archive);
    }

    static Bytes ReadAll(const char* path, u32 piece = 0xFFFFFFFFu) {
        StdFile file(path, kRead);
        Bytes out;
        if (!file.IsValid()) return out;
        std::vector<u8> buffer(std::min<u32>(piece, 1u << 20) + 64);
        for (;;) {
            u32 got = file.Read(buffer.data(), std::min<u32>(piece, u32(buffer.size()) - 64));
            if (got == 0) break;
            out.insert(out.end(), buffer.begin(), buffer.begin() + got);
        }
        return out;
    }

    DataFileSystem* dfs = DataFileSystem::Instance();
};

TEST_F(DataArchiveTest, MembersReadBackInEveryModeCompressedAndStored) {
    const Bytes big = Compressible(300000);
    const Bytes noise = Pattern(70001, 9);
    for (bool compress : {false, true}) {
        for (auto mode : {DataFileSystem::OPEN_MODE_FILE, DataFileSystem::OPEN_MODE_LOAD,
                          DataFileSystem::OPEN_MODE_LOAD_ASYNC}) {
            WriteArchive("datafiles/a.dat",
                         {{"Fonts/Big.txt", big}, {"noise.bin", noise}, {"empty.txt", {}}, {"x/y/z.bin", {7}}},
                         compress);
            ASSERT_TRUE(dfs->Open("[PP]/datafiles/a.dat", mode, 0, 0)) << compress << mode;
            EXPECT_EQ(big, ReadAll("/fonts/big.txt"));
            EXPECT_EQ(noise, ReadAll("noise.bin"));
            EXPECT_EQ(Bytes{}, ReadAll("/empty.txt"));
            EXPECT_EQ(Bytes{7}, ReadAll("X\\Y\\z.BIN"));
            EXPECT_EQ(300000u, FileSystem::Instance()->FileLength("/fonts/big.txt"));
            EXPECT_TRUE(dfs->Close("[PP]/datafiles/a.dat"));
        }
    }
}

TEST_F(DataArchiveTest, CompressedMembersReadInAnyPiecesAndSeekBack) {
    const Bytes big = Compressible(200000);
    WriteArchive("a.dat", {{"big.txt", big}}, true);
    ASSERT_TRUE(dfs->Open("a.dat", DataFileSystem::OPEN_MODE_FILE, 0, 0));
    for (u32 piece : {1u, 7u, 4096u}) EXPECT_EQ(big, ReadAll("big.txt", piece)) << piece;

    StdFile file("big.txt", kRead);
    u8 out[100];
    file.Seek(150000, File::FILE_SEEK_START);
    ASSERT_EQ(100u, file.Read(out, 100));
    EXPECT_EQ(0, std::memcmp(out, big.data() + 150000, 100));
    file.Seek(10, File::FILE_SEEK_START);  // backwards: restart and skip
    ASSERT_EQ(100u, file.Read(out, 100));
    EXPECT_EQ(0, std::memcmp(out, big.data() + 10, 100));
    file.Seek(50, File::FILE_SEEK_CURRENT);
    EXPECT_EQ(160u, file.Tell());
    file.Seek(0, File::FILE_SEEK_END);
    EXPECT_EQ(200000u, file.Tell());
    EXPECT_EQ(0u, file.Read(out, 100));  // cut at the unpacked length
}

TEST_F(DataArchiveTest, UncompressedReadsNeverLeaveTheMember) {
    WriteArchive("a.dat", {{"a.bin", Bytes(10, 0xAA)}, {"b.bin", Bytes(10, 0xBB)}}, false);
    ASSERT_TRUE(dfs->Open("a.dat", DataFileSystem::OPEN_MODE_FILE, 0, 0));
    for (const char* name : {"a.bin", "b.bin"}) {
        StdFile file(name, kRead);
        u8 out[32] = {};
        file.Seek(4, File::FILE_SEEK_START);
        EXPECT_EQ(6u, file.Read(out, 32)) << name;
        EXPECT_EQ(0u, file.Read(out, 32)) << name;
        file.Seek(100, File::FILE_SEEK_START);
        EXPECT_EQ(0u, file.Read(out, 32)) << name;
    }
}

TEST_F(DataArchiveTest, TwoCompressedMembersOfOneArchiveReadInterleaved) {
    const Bytes a = Compressible(180000);
    const Bytes b = Pattern(180000, 5);
    WriteArchive("a.dat", {{"a.txt", a}, {"b.bin", b}, {"c.bin", Bytes(100, 0xCC)}}, true);
    ASSERT_TRUE(dfs->Open("a.dat", DataFileSystem::OPEN_MODE_FILE, 0, 0));
    StdFile fa("a.txt", kRead), fb("b.bin", kRead);
    Bytes ra(a.size()), rb(b.size());
    for (size_t at = 0; at < a.size(); at += 30000) {
        ASSERT_EQ(30000u, fa.Read(ra.data() + at, 30000));
        ASSERT_EQ(30000u, fb.Read(rb.data() + at, 30000));
        EXPECT_EQ(Bytes(100, 0xCC), ReadAll("c.bin"));
    }
    EXPECT_EQ(a, ra);
    EXPECT_EQ(b, rb);
}

TEST_F(DataArchiveTest, ArchivesAnswerBeforeTheDiscAndByPriority) {
    WriteFile("shared.txt", {'d', 'i', 's', 'c'});
    WriteFile("disconly.txt", {'d'});
    WriteArchive("low.dat", {{"shared.txt", {'l', 'o', 'w'}}, {"lowonly.txt", {'L'}}}, false);
    WriteArchive("high.dat", {{"shared.txt", {'h', 'i', 'g', 'h'}}}, true);
    WriteArchive("mem.dat", {{"shared.txt", {'m', 'e', 'm'}}}, false);
    ASSERT_TRUE(dfs->Open("low.dat", DataFileSystem::OPEN_MODE_FILE, 0, 0));
    EXPECT_EQ((Bytes{'l', 'o', 'w'}), ReadAll("shared.txt"));
    ASSERT_TRUE(dfs->Open("high.dat", DataFileSystem::OPEN_MODE_FILE, 0, 5));
    EXPECT_STREQ("high.dat", dfs->GetDataFileInfo(0).name.c_str());
    EXPECT_EQ((Bytes{'h', 'i', 'g', 'h'}), ReadAll("shared.txt"));
    // Loaded archives are searched before file-backed ones.
    ASSERT_TRUE(dfs->Open("mem.dat", DataFileSystem::OPEN_MODE_LOAD, 1, -3));
    EXPECT_EQ((Bytes{'m', 'e', 'm'}), ReadAll("shared.txt"));
    EXPECT_EQ((Bytes{'L'}), ReadAll("lowonly.txt"));
    EXPECT_EQ((Bytes{'d'}), ReadAll("disconly.txt"));
    EXPECT_TRUE(dfs->Close("mem.dat"));
    EXPECT_TRUE(dfs->Close("high.dat"));
    EXPECT_FALSE(dfs->Close("HIGH.dat"));
    EXPECT_EQ((Bytes{'l', 'o', 'w'}), ReadAll("shared.txt"));
    EXPECT_TRUE(dfs->Close("low.dat"));
    EXPECT_EQ((Bytes{'d', 'i', 's', 'c'}), ReadAll("shared.txt"));
}

TEST_F(DataArchiveTest, EqualPrioritiesKeepMountingOrderAndUnmountKeepsOrder) {
    for (const char* name : {"a.dat", "b.dat", "c.dat"}) WriteArchive(name, {{name, {1}}}, false);
    for (const char* name : {"a.dat", "b.dat", "c.dat"}) {
        ASSERT_TRUE(dfs->Open(name, DataFileSystem::OPEN_MODE_FILE, 0, 0));
    }
    EXPECT_TRUE(dfs->Close("a.dat"));
    ASSERT_EQ(2u, dfs->GetNumDataFiles());
    EXPECT_STREQ("b.dat", dfs->GetDataFileInfo(0).name.c_str());
    EXPECT_STREQ("c.dat", dfs->GetDataFileInfo(1).name.c_str());
}

TEST_F(DataArchiveTest, SeventeenthMountIsRefused) {
    WriteArchive("a.dat", {{"m.bin", {1}}}, false);
    for (int i = 0; i < 16; ++i) {
        ASSERT_TRUE(dfs->Open((std::string(i, '/') + "a.dat").c_str(), DataFileSystem::OPEN_MODE_FILE, 0, 0));
    }
    EXPECT_FALSE(dfs->Open("////////////////a.dat", DataFileSystem::OPEN_MODE_FILE, 0, 0));
    EXPECT_EQ(16u, dfs->GetNumDataFiles());
}

TEST_F(DataArchiveTest, PathsFindMembersOnlyInTheirDirectory) {
    WriteArchive("a.dat", {{"datafiles/x.dat", {1, 2}}, {"other/y.bin", {3}}}, false);
    ASSERT_TRUE(dfs->Open("a.dat", DataFileSystem::OPEN_MODE_FILE, 0, 0));
    u32 slot = 99;
    const int index = dfs->Find("datafiles/x.dat", slot);
    ASSERT_GE(index, 0);
    EXPECT_EQ(0u, slot);
    for (const char* same : {"/datafiles/x.dat", "//datafiles/x.dat", "DataFiles\\X.DAT"}) {
        EXPECT_EQ(index, dfs->Find(same, slot)) << same;
    }
    EXPECT_TRUE(FileSystem::Instance()->FileExists("datafiles//x.dat"));  // decoded first
    EXPECT_EQ(-1, dfs->Find("other/x.dat", slot));
    EXPECT_EQ(-1, dfs->Find("x.dat", slot));
    // Directories that only archives know exist but cannot be opened.
    for (const char* dir : {"datafiles", "/data", "other/"}) {
        EXPECT_TRUE(FileSystem::Instance()->FileExists(dir)) << dir;
        EXPECT_EQ(0u, dfs->FileLength(dir, true)) << dir;
        EXPECT_EQ(nullptr, dfs->OpenFromDataFile(dir, kRead)) << dir;
    }
    EXPECT_FALSE(FileSystem::Instance()->FileExists("nothing"));
    EXPECT_EQ(nullptr, dfs->OpenFromDataFile("datafiles/x.dat", File::FILE_ACCESS_WRITE));
    EXPECT_EQ(nullptr, dfs->OpenFromDataFile("datafiles/x.dat", File::FILE_ACCESS_APPEND | File::FILE_ACCESS_READ));
}

TEST_F(DataArchiveTest, IndexOnlyArchivesOpenLooseDiscFiles) {
    WriteFile("loose/file.txt", {'o', 'n', 'd', 'i', 's', 'c'});
    WriteArchive("index.dat", {{"loose/file.txt", Bytes(6)}}, false, true);
    ASSERT_TRUE(dfs->Open("index.dat", DataFileSystem::OPEN_MODE_LOAD, 0, 0));
    EXPECT_EQ((Bytes{'o', 'n', 'd', 'i', 's', 'c'}), ReadAll("/LOOSE/file.txt"));
    EXPECT_EQ(6u, dfs->FileLength("loose/file.txt", true));
}

TEST_F(DataArchiveTest, EmptyArchiveMountsLoadedWithoutDataBuffer) {
    WriteArchive("empty.dat", {}, false);
    ASSERT_TRUE(dfs->Open("empty.dat", DataFileSystem::OPEN_MODE_LOAD, 1, 0));
    EXPECT_EQ(nullptr, dfs->GetDataFileInfo(0).dataBuffer);
    u32 slot = 0;
    EXPECT_EQ(-1, dfs->Find("anything", slot));
}

TEST_F(DataArchiveTest, EnumerateListsArchiveMembers) {
    WriteArchive("a.dat", {{"menu/a.xml", {1}}, {"menu/B.XML", {1}}, {"menu/c.png", {1}}, {"menu/sub/d.xml", {1}}},
                 false);
    ASSERT_TRUE(dfs->Open("a.dat", DataFileSystem::OPEN_MODE_FILE, 0, 0));
    std::vector<String> flat = FileUtil::EnumerateFiles("/menu/", "*.xml", false, FileUtil::FILE_ENUMERATION_FILES, false);
    ASSERT_EQ(2u, flat.size());
    EXPECT_STREQ("/menu/B.XML", flat[0].c_str());
    EXPECT_STREQ("/menu/a.xml", flat[1].c_str());
    EXPECT_EQ(3u, FileUtil::EnumerateFiles("menu", "*.xml", true, FileUtil::FILE_ENUMERATION_FILES, false).size());
    EXPECT_EQ(0u, FileUtil::EnumerateFiles("/menu", "*", true, FileUtil::FILE_ENUMERATION_DIRECTORIES, false).size());
}

// A listing repeats each member's directory name in its path: members of a
// long name would list far beyond their archive. Past a multiple of the
// archive's index, or past what the caller's heap can spare, the listing is
// refused whole; a listing of the same count of short paths is not.
TEST_F(DataArchiveTest, AListingStaysWithinAMultipleOfItsArchivesIndex) {
    auto members = [](const std::string& directory, int count) {
        std::vector<std::pair<std::string, Bytes>> list;
        for (int i = 0; i < count; ++i) list.push_back({directory + "/m" + std::to_string(i) + ".xml", Bytes{1}});
        return list;
    };
    const std::string longName = "menu/" + std::string(2000, 'd');
    struct Case {
        const char* what;
        std::string directory;  // of the archive's members
        int members;
        const char* listed;
        bool recursive;
        unsigned smallHeap;  // 0: the test's own heaps
        size_t expected;
    } cases[] = {
        {"short paths", "menu/sub", 1000, "menu/sub", false, 0, 1000},
        {"short paths, recursively", "menu/sub", 1000, "/menu", true, 0, 1000},
        {"one long directory name", longName, 1000, longName.c_str(), false, 0, 0},
        {"one long directory name, recursively", longName, 1000, "menu", true, 0, 0},
        {"short paths the caller's heap cannot spare", "menu/sub", 3000, "menu", true, 96u << 10, 0},
    };
    for (const Case& c : cases) {
        WriteArchive("list.dat", members(c.directory, c.members), false);
        ASSERT_TRUE(dfs->Open("list.dat", DataFileSystem::OPEN_MODE_FILE, 0, 0)) << c.what;
        const u64 index = dfs->GetDataFileInfo(0).indexBytes;
        size_t count = 0;
        u64 text = 0;
        {
            std::optional<SmallDefaultHeap> heap;
            if (c.smallHeap != 0) heap.emplace(c.smallHeap);
            if (!heap || heap->Installed()) {  // a sanitizer build has no heaps to fill
                const std::vector<String> listed = dfs->EnumerateFiles(c.listed, "*.xml", c.recursive, false);
                count = listed.size();
                for (const String& name : listed) text += u64(name.Length()) + 1;
            } else {
                count = c.expected;
            }
        }
        EXPECT_EQ(c.expected, count) << c.what;
        EXPECT_LE(text, DataFileSystem::LISTING_BYTES_PER_INDEX_BYTE * index) << c.what;
        dfs->Exit();
    }
}

TEST_F(DataArchiveTest, RootPrefixIsMatchedAsWholePathComponents) {
    WriteArchive("p.dat", {{"menu/a.xml", {1}}, {"top.xml", {2}}}, false);
    for (const char* pp : {"/proj", "/proj/", "proj"}) {
        SCOPED_TRACE(pp);
        FileSystem::Instance()->SetShortcut("[PP]", pp);
        dfs->Init();
        ASSERT_TRUE(dfs->Open("p.dat", DataFileSystem::OPEN_MODE_FILE, 0, 0));
        u32 slot = 0;
        for (const char* under : {"/proj/menu/a.xml", "proj/menu/a.xml", "//PROJ\\menu\\A.XML", "/proj//menu/a.xml"}) {
            EXPECT_GE(dfs->Find(under, slot), 0) << under;
        }
        EXPECT_GE(dfs->Find("/proj/top.xml", slot), 0);
        // Paths that merely begin with the prefix's letters are not under it.
        for (const char* outside : {"/projmenu/a.xml", "/proj-menu/a.xml", "/projtop.xml", "/pro/menu/a.xml"}) {
            EXPECT_EQ(-1, dfs->Find(outside, slot)) << outside;
            EXPECT_FALSE(dfs->FileExists(outside)) << outside;
        }
        EXPECT_EQ((Bytes{1}), ReadAll("/proj/menu/a.xml"));

        // Listings keep one separator between the prefix and the member.
        std::vector<String> listed = dfs->EnumerateFiles("/proj/menu/", "*.xml", false, false);
        ASSERT_EQ(1u, listed.size());
        EXPECT_STREQ("/proj/menu/a.xml", listed[0].c_str());
        listed = dfs->EnumerateFiles("proj", "*", true, false);
        ASSERT_EQ(2u, listed.size());
        std::vector<std::string> names{listed[0].c_str(), listed[1].c_str()};
        std::sort(names.begin(), names.end());
        EXPECT_EQ("proj/menu/a.xml", names[0]);
        EXPECT_EQ("proj/top.xml", names[1]);
        // Every listed name finds its member again.
        for (const String& name : listed) EXPECT_GE(dfs->Find(name.c_str(), slot), 0) << name.c_str();
        dfs->Exit();
    }
}

// A valid archive of two stored members; the corrupt cases change it.
Bytes GoodArchive() {
    DataArchiveWriter writer;
    writer.AddMember("dir/one.bin", Bytes(64, 1), false);
    writer.AddMember("two.bin", Bytes(64, 2), false);
    Bytes archive;
    writer.Build(archive);
    return archive;
}

TEST_F(DataArchiveTest, StoredMemberShorterThanItsStoredBytesEndsAtItsUnpackedSize) {
    // A stored member may deliver fewer bytes than it stores (unpacked <=
    // stored): its end, for Eof and for a seek from the end, is the unpacked size.
    Bytes archive = GoodArchive();
    const size_t entries = 96 + GetBig32(archive, 84);
    const u32 stride = GetBig32(archive, 80);
    for (size_t i = 0; i < 2; ++i) PutBig32(archive, entries + i * stride + 16, 40);
    WriteFile("short.dat", archive);
    for (auto mode : {DataFileSystem::OPEN_MODE_FILE, DataFileSystem::OPEN_MODE_LOAD}) {
        ASSERT_TRUE(dfs->Open("short.dat", mode, 0, 0));
        StdFile file("two.bin", kRead);
        ASSERT_TRUE(file.IsValid());
        EXPECT_EQ(40u, file.Length());
        Bytes out(64, 0);
        EXPECT_EQ(40u, file.Read(out.data(), 64));
        EXPECT_EQ(Bytes(40, 2), Bytes(out.begin(), out.begin() + 40));
        EXPECT_EQ(0u, file.Read(out.data(), 64));
        file.Seek(0, File::FILE_SEEK_END);
        EXPECT_EQ(40u, file.Tell());
        file.Seek(8, File::FILE_SEEK_START);
        file.Seek(0, File::FILE_SEEK_END);
        EXPECT_EQ(40u, file.Tell());
        file.Close();
        dfs->Exit();
    }
}

TEST_F(DataArchiveTest, CorruptArchivesAreNotMounted) {
    const Bytes good = GoodArchive();
    const u32 dirSize = GetBig32(good, 84);
    const size_t entries = 96 + dirSize;
    const u32 stride = GetBig32(good, 80);
    struct Case {
        const char* what;
        Bytes bytes;
    };
    auto with = [&](auto change) {
        Bytes b = good;
        change(b);
        return b;
    };
    std::vector<Case> cases = {
        {"empty file", {}},
        {"short header", Bytes(good.begin(), good.begin() + 95)},
        {"wrong magic", with([](Bytes& b) { b[3] = 1; })},
        {"tables beyond the file", with([&](Bytes& b) { PutBig32(b, 76, u32(good.size())); })},
        {"directory table beyond the file", with([&](Bytes& b) { PutBig32(b, 84, 0xFFFFFF00u); })},
        {"entry count beyond the table", with([&](Bytes& b) { PutBig32(b, 68, 3); })},
        {"huge entry count", with([&](Bytes& b) { PutBig32(b, 68, 0x40000000u); })},
        {"stride too small", with([&](Bytes& b) { PutBig32(b, 80, 24); })},
        {"truncated tables", Bytes(good.begin(), good.begin() + long(entries) + 10)},
        {"directory offset outside", with([&](Bytes& b) { PutBig32(b, entries + 4, dirSize); })},
        // "dir/" is at 0: 1 is inside it, no name of the table.
        {"directory offset inside a name", with([&](Bytes& b) { PutBig32(b, entries + 4, 1); })},
        {"data offset outside", with([&](Bytes& b) { PutBig32(b, entries + 8, 0x7FFFFFFFu); })},
        {"stored size outside", with([&](Bytes& b) { PutBig32(b, entries + 12, 129); })},
        {"offset + size wraps", with([&](Bytes& b) {
             PutBig32(b, entries + 8, 0xFFFFFFF0u);
             PutBig32(b, entries + 12, 0x20u);
         })},
        {"unpacked beyond stored", with([&](Bytes& b) { PutBig32(b, entries + 16, 65); })},
        // 64 stored bytes of zlib give at most 64 * 1032 + 64 = 66112.
        {"compressed unpacked beyond what inflating gives", with([&](Bytes& b) {
             PutBig32(b, entries + 20, DataFileSystem::ENTRY_FLAG_COMPRESSED);
             PutBig32(b, entries + 16, 66113);
         })},
        {"compressed unpacked near 4 GB", with([&](Bytes& b) {
             PutBig32(b, entries + 20, DataFileSystem::ENTRY_FLAG_COMPRESSED);
             PutBig32(b, entries + 16, 0xFFFFFF00u);
         })},
        {"name without NUL", with([&](Bytes& b) {
             for (u32 i = 24; i < stride; ++i) b[entries + i] = 'n';
         })},
        {"directory table not terminated", with([&](Bytes& b) { b[96 + dirSize - 1] = 'x'; })},
        {"index not sorted", with([&](Bytes& b) {
             PutBig32(b, entries, 0xFFFFFFFFu);
         })},
    };
    for (const Case& c : cases) {
        WriteFile("bad.dat", c.bytes);
        for (auto mode : {DataFileSystem::OPEN_MODE_FILE, DataFileSystem::OPEN_MODE_LOAD}) {
            EXPECT_FALSE(dfs->Open("bad.dat", mode, 0, 0)) << c.what;
            EXPECT_EQ(0u, dfs->GetNumDataFiles()) << c.what;
        }
    }
    WriteFile("good.dat", good);
    EXPECT_TRUE(dfs->Open("good.dat", DataFileSystem::OPEN_MODE_LOAD, 0, 0));
    EXPECT_EQ(Bytes(64, 1), ReadAll("dir/one.bin"));
    EXPECT_FALSE(dfs->Open("missing.dat", DataFileSystem::OPEN_MODE_FILE, 0, 0));
}

// A path of two equal halves of 32 characters (no doubled separator) hashes
// to 0: a character and the one 32 places later enter the hash with the same
// rotation (7 x 32 is a whole turn), so they cancel.
std::string Twice(std::string half) {
    half.resize(32, '_');
    return half + half;
}

// Members of one hash are found by their directory and file name (letters
// without regard to case, '\' as '/'), the first in table order where two
// answer to one path; a path of that hash that no member has is a miss.
TEST_F(DataArchiveTest, MembersOfOneHashAreFoundByTheirNames) {
    std::vector<std::pair<std::string, Bytes>> members;
    for (int i = 0; i < 40; ++i) members.push_back({Twice("m/" + std::to_string(i)), Bytes{u8(i)}});
    // One file name in two directories; upper case sorts before lower case in
    // the table (byte order), after it in the names' order.
    members.push_back({Twice("x/same"), Bytes{100}});
    members.push_back({Twice("Y/same"), Bytes{101}});
    members.push_back({Twice("B/b"), Bytes{102}});
    members.push_back({Twice("a/a"), Bytes{103}});
    // Two members that answer to one path: "Dup" is first in the table.
    members.push_back({Twice("dup/k"), Bytes{104}});
    members.push_back({Twice("Dup/k"), Bytes{105}});
    for (const auto& [path, data] : members) ASSERT_EQ(0u, PathUtil::CalcPathHash(path.c_str())) << path;
    WriteArchive("one.dat", members, false);
    for (auto mode : {DataFileSystem::OPEN_MODE_FILE, DataFileSystem::OPEN_MODE_LOAD}) {
        ASSERT_TRUE(dfs->Open("one.dat", mode, 0, 0));
        for (int i = 0; i < 40; ++i) EXPECT_EQ(Bytes{u8(i)}, ReadAll(Twice("m/" + std::to_string(i)).c_str())) << i;
        std::string backslashed = Twice("X/SAME");
        std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
        const struct {
            std::string path;
            Bytes data;
        } found[] = {
            {Twice("x/same"), {100}}, {backslashed, {100}}, {Twice("y/same"), {101}}, {Twice("b/B"), {102}},
            {Twice("A/a"), {103}},    {Twice("dUP/K"), {105}}, {"/" + Twice("dup/k"), {105}},
        };
        for (const auto& f : found) EXPECT_EQ(f.data, ReadAll(f.path.c_str())) << f.path;
        // Misses of the same hash (a name in another directory, a number not
        // there) and of another; none begins a directory name.
        for (const std::string& miss : {Twice("z/same"), Twice("m/40"), Twice("same"), std::string("m/same")}) {
            u32 slot = 99;
            EXPECT_EQ(-1, dfs->Find(miss.c_str(), slot)) << miss;
            EXPECT_FALSE(dfs->FileExists(miss.c_str())) << miss;
        }
        // The beginning of a directory name is a directory.
        for (const char* directory : {"m/3", "M\\39_", "dup/", "DUP/K"}) {
            EXPECT_TRUE(dfs->FileExists(directory)) << directory;
            EXPECT_EQ(0u, dfs->FileLength(directory, true)) << directory;
        }
        EXPECT_TRUE(dfs->Close("one.dat"));
    }
}

// A compressed member may claim up to 1032 times its stored bytes; a claim
// beyond what the console's memory could ever hold refuses the archive.
TEST_F(DataArchiveTest, ACompressedClaimBeyondTheConsolesMemoryIsNotMounted) {
    for (u32 claim : {u32(MemoryAllocation::kLargestRequest), u32(MemoryAllocation::kLargestRequest) + 1}) {
        DataArchiveWriter writer;
        writer.AddMember("big.bin", Pattern(100000, 3), false);
        Bytes archive;
        ASSERT_TRUE(writer.Build(archive));
        const size_t entry = 96 + GetBig32(archive, 84);
        PutBig32(archive, entry + 16, claim);
        PutBig32(archive, entry + 20, DataFileSystem::ENTRY_FLAG_COMPRESSED);
        WriteFile("claim.dat", archive);
        EXPECT_EQ(claim <= MemoryAllocation::kLargestRequest, dfs->Open("claim.dat", DataFileSystem::OPEN_MODE_FILE, 0, 0))
            << claim;
        dfs->Exit();
    }
}

TEST_F(DataArchiveTest, CorruptCompressedMemberReadsFailCleanly) {
    const Bytes data = Compressible(100000);
    DataArchiveWriter writer;
    writer.AddMember("m.txt", data, true);
    Bytes archive;
    ASSERT_TRUE(writer.Build(archive));
    const size_t dataStart = 96 + GetBig32(archive, 84) + GetBig32(archive, 76);
    for (size_t i = dataStart + 40; i < dataStart + 200; ++i) archive[i] ^= 0x5A;
    WriteFile("bad.dat", archive);
    ASSERT_TRUE(dfs->Open("bad.dat", DataFileSystem::OPEN_MODE_FILE, 0, 0));
    StdFile file("m.txt", kRead);
    std::vector<u8> out(100000);
    EXPECT_EQ(0u, file.Read(out.data(), 100000));
}

}  // namespace

namespace {

// Random damage anywhere in an archive: mounting either refuses it or every
// read stays inside its buffers (the sanitizer build checks that).
TEST_F(DataArchiveTest, RandomlyDamagedArchivesNeverReadOutOfBounds) {
    DataArchiveWriter writer;
    writer.AddMember("a/one.txt", Compressible(5000), true);
    writer.AddMember("a/b/two.bin", Pattern(3000, 2), false);
    writer.AddMember("three.txt", Compressible(100), true);
    Bytes good;
    ASSERT_TRUE(writer.Build(good));
    u32 x = 12345;
    auto next = [&] {
        x = x * 1103515245u + 12345u;
        return x >> 8;
    };
    for (int round = 0; round < 150; ++round) {
        Bytes bad = good;
        const int flips = 1 + int(next() % 4);
        for (int f = 0; f < flips; ++f) {
            // Mostly the header and tables, sometimes the data.
            const size_t limit = (next() % 4 == 0) ? bad.size() : std::min<size_t>(bad.size(), 400);
            bad[next() % limit] ^= u8(1 + next() % 255);
        }
        WriteFile("fuzz.dat", bad);
        const auto mode = (round % 2) ? DataFileSystem::OPEN_MODE_LOAD : DataFileSystem::OPEN_MODE_FILE;
        if (!dfs->Open("fuzz.dat", mode, 0, 0)) continue;
        for (const char* name : {"a/one.txt", "a/b/two.bin", "three.txt"}) {
            StdFile file(name, kRead);
            if (!file.IsValid()) continue;
            // A damaged unpacked size may claim gigabytes: read a bounded prefix.
            const u32 want = std::min<u32>(u32(file.Length()), 1u << 20);
            std::vector<u8> out(want + 64);
            file.Read(out.data(), want);
            file.Seek(7, File::FILE_SEEK_START);
            file.Read(out.data(), 100);
        }
        dfs->EnumerateFiles("a", "*", true, false);
        dfs->Close("fuzz.dat");
    }
}

// An archive laid out field by field, not by our writer: the 96-byte header
// (unread bytes filled with 0x11 and 0x22), the directory-name table, two
// entries of stride 64 sorted by path hash (the hashes worked out by hand from
// the hash rule), a stored member at the top and a zlib member in sub/dir/.
TEST_F(DataArchiveTest, AnArchiveLaidOutByHandReadsItsMembers) {
    const std::string top = "hello top\n";
    std::string deepText;
    for (int i = 0; i < 50; ++i) deepText += "deep data ";
    const Bytes deep(deepText.begin(), deepText.end());
    uLongf packedSize = compressBound(uLong(deep.size()));
    Bytes packed(packedSize);
    ASSERT_EQ(Z_OK, compress(packed.data(), &packedSize, deep.data(), uLong(deep.size())));
    packed.resize(packedSize);
    const u32 deepHash = 0x8EAF379Bu;  // "sub/dir/Deep.BIN"
    const u32 topHash = 0xEE778582u;   // "top.txt"
    EXPECT_EQ(deepHash, PathUtil::CalcPathHash("sub/dir/Deep.BIN"));
    EXPECT_EQ(topHash, PathUtil::CalcPathHash("top.txt"));

    // Directory tables: the top member's empty name first (a walk of the
    // table stops there, so no directory is found by its prefix), or the
    // top member pointing at the NUL that ends "sub/dir/".
    struct table {
        const char* Name;
        std::string Dirs;
        u32 TopDir, DeepDir;
        bool PrefixIsADirectory;
    };
    const table tables[] = {
        {"empty name first", std::string("\0sub/dir/", 10), 0, 1, false},
        {"empty name last", std::string("sub/dir/", 9), 8, 0, true},
    };
    for (const table& t : tables) {
        const u32 dirsSize = u32(t.Dirs.size());
        const u32 stride = 64;
        Bytes a(96, 0);
        PutBig32(a, 0, 0xD2F17E00u);
        std::fill(a.begin() + 4, a.begin() + 68, u8(0x11));
        PutBig32(a, 68, 2);                 // entries
        PutBig32(a, 72, 0);                 // flags
        PutBig32(a, 76, 2 * stride);        // entry table size
        PutBig32(a, 80, stride);
        PutBig32(a, 84, dirsSize);
        std::fill(a.begin() + 88, a.begin() + 96, u8(0x22));
        a.insert(a.end(), t.Dirs.begin(), t.Dirs.end());
        auto entry = [&](u32 hash, u32 dir, u32 offset, u32 stored, u32 unpacked, u32 flags, const char* name) {
            const size_t at = a.size();
            a.resize(at + stride, 0);
            PutBig32(a, at + 0, hash);
            PutBig32(a, at + 4, dir);
            PutBig32(a, at + 8, offset);
            PutBig32(a, at + 12, stored);
            PutBig32(a, at + 16, unpacked);
            PutBig32(a, at + 20, flags);
            std::memcpy(&a[at + 24], name, std::strlen(name) + 1);
        };
        entry(deepHash, t.DeepDir, u32(top.size()), u32(packed.size()), u32(deep.size()), 1, "Deep.BIN");
        entry(topHash, t.TopDir, 0, u32(top.size()), u32(top.size()), 0, "top.txt");
        a.insert(a.end(), top.begin(), top.end());
        a.insert(a.end(), packed.begin(), packed.end());
        WriteFile("hand.dat", a);

        for (auto mode : {DataFileSystem::OPEN_MODE_FILE, DataFileSystem::OPEN_MODE_LOAD}) {
            ASSERT_TRUE(dfs->Open("hand.dat", mode, 0, 0)) << t.Name << " " << mode;
            EXPECT_EQ(Bytes(top.begin(), top.end()), ReadAll("top.txt")) << t.Name << " " << mode;
            EXPECT_EQ(deep, ReadAll("SUB\\dir/deep.bin", 7)) << t.Name << " " << mode;
            EXPECT_EQ(u32(deep.size()), dfs->FileLength("sub/dir/Deep.BIN", true)) << t.Name;
            EXPECT_EQ(u32(packed.size()), dfs->FileLength("sub/dir/Deep.BIN", false)) << t.Name;
            EXPECT_EQ(t.PrefixIsADirectory, dfs->FileExists("sub/di")) << t.Name;
            EXPECT_EQ(0u, dfs->FileLength("sub/di", true)) << t.Name;
            EXPECT_FALSE(dfs->FileExists("sub/Deep.BIN")) << t.Name << ": the name in another directory";
            dfs->Exit();
        }
    }
}

}  // namespace

namespace {

Bytes ArchiveOf(const std::vector<std::pair<std::string, Bytes>>& members) {
    DataArchiveWriter writer;
    for (const auto& [path, data] : members) writer.AddMember(path, data, false);
    Bytes archive;
    writer.Build(archive);
    return archive;
}

// An archive that lists a member under its own path: its members are read
// from the archive file on the disc, not from that member.
TEST_F(DataArchiveTest, AnArchiveListingItsOwnPathReadsItsMembersFromTheDisc) {
    WriteFile("datafiles/self.dat", ArchiveOf({{"a.txt", {'a', 'b', 'c'}}, {"datafiles/self.dat", Bytes(200, 7)}}));
    ASSERT_TRUE(dfs->Open("[PP]/datafiles/self.dat", DataFileSystem::OPEN_MODE_FILE, 0, 0));
    EXPECT_EQ((Bytes{'a', 'b', 'c'}), ReadAll("a.txt"));
    // The member itself answers under that path, as any member does.
    EXPECT_EQ(Bytes(200, 7), ReadAll("datafiles/self.dat"));
}

// An archive mounted from a member of another archive reopens itself there;
// when it lists its own path ahead of the archive that holds it, the chain
// of nested opens is refused at its depth cap instead of running the stack out.
TEST_F(DataArchiveTest, NestedArchivesOpenTheirMembersOrRefuseAtTheDepthCap) {
    const Bytes inner = ArchiveOf({{"x.txt", {'x'}}, {"inner.dat", Bytes(10, 1)}});
    WriteFile("outer.dat", ArchiveOf({{"inner.dat", inner}}));
    for (int innerPriority : {0, 1}) {
        SCOPED_TRACE(innerPriority);
        ASSERT_TRUE(dfs->Open("outer.dat", DataFileSystem::OPEN_MODE_FILE, 0, 0));
        ASSERT_TRUE(dfs->Open("inner.dat", DataFileSystem::OPEN_MODE_FILE, 0, innerPriority));
        if (innerPriority == 0) {
            // The outer archive comes first: "inner.dat" is its member.
            EXPECT_EQ(Bytes{'x'}, ReadAll("x.txt"));
        } else {
            // The inner archive comes first and holds "inner.dat" itself.
            StdFile file("x.txt", kRead);
            EXPECT_FALSE(file.IsValid());
        }
        dfs->Exit();
    }
}

// An index of 4 GB - 128 bytes in a (sparse) archive of 4 GB - 31 bytes: the
// block for the header and tables is sized in 64 bits and refused.
TEST_F(DataArchiveTest, TablesNear4GBAreRefusedNotWrapped) {
    for (u32 tables : {0xFFFFFF81u, 0xFFFFFF80u}) {
        SCOPED_TRACE(tables);
        Bytes header(96, 0);
        PutBig32(header, 0, DataFileSystem::MAGIC);
        PutBig32(header, 76, tables);  // entry table size, no entries
        PutBig32(header, 80, 64);
        WriteFile("huge.dat", header);
        ASSERT_EQ(0, truncate((root / "huge.dat").c_str(), off_t(0xFFFFFFE1u)));
        for (auto mode : {DataFileSystem::OPEN_MODE_FILE, DataFileSystem::OPEN_MODE_LOAD}) {
            EXPECT_FALSE(dfs->Open("huge.dat", mode, 0, 0));
            EXPECT_EQ(0u, dfs->GetNumDataFiles());
        }
    }
}

// A device that serves one archive whose reads of the data area fail: cut
// short (the file claims more bytes than it holds) or refused at the start.
class FailingArchiveImpl : public MemoryFileImpl {
public:
    FailingArchiveImpl(Bytes bytes, u32 claimed, u32 refuseFrom) : bytes(std::move(bytes)), claimed(claimed), refuseFrom(refuseFrom) {
        Open(this->bytes.data(), u32(this->bytes.size()), false);
    }
    int ReadAsync(void* buffer, u32 size) override {
        if (Tell() >= refuseFrom) return -1;
        return MemoryFileImpl::ReadAsync(buffer, size);
    }
    u32 Length() override { return claimed; }

private:
    Bytes bytes;
    u32 claimed;
    u32 refuseFrom;
};

class FailingArchiveDevice : public StdFileDevice {
public:
    FileImpl* Open(const char* path, File::FileAccessMode) const override {
        const Bytes archive = ArchiveOf({{"m.bin", Bytes(500, 3)}});
        const u32 dataStart = 96 + GetBig32(archive, 84) + GetBig32(archive, 76);
        if (std::strcmp(path, "/mountfail/short.dat") == 0) {
            return new FailingArchiveImpl(Bytes(archive.begin(), archive.end() - 100), u32(archive.size()), 0xFFFFFFFFu);
        }
        if (std::strcmp(path, "/mountfail/nostart.dat") == 0) {
            return new FailingArchiveImpl(archive, u32(archive.size()), dataStart);
        }
        return nullptr;
    }
    bool FileExists(const char* path) const override { return std::strncmp(path, "/mountfail/", 11) == 0; }
};

TEST_F(DataArchiveTest, AShortLoadOrALoadThatCannotStartLeavesTheTableAsItWas) {
    // Devices cannot be removed: this one answers only its own paths.
    static bool added = false;
    if (!added) {
        FileSystem::Instance()->AddFileDevice(new FailingArchiveDevice(), 4);
        added = true;
    }
    WriteArchive("good.dat", {{"g.bin", {1}}}, false);
    ASSERT_TRUE(dfs->Open("good.dat", DataFileSystem::OPEN_MODE_LOAD, 0, 0));
    // A loaded data area stays for the session: it must leave its heap the
    // reserve. 236 KB fit a 256 KB heap but not beside its 32 KB reserve.
    constexpr unsigned kSmallHeap = 256u << 10;
    WriteArchive("tooBig.dat", {{"m.bin", Bytes(236u << 10, 5)}}, false);
    // So does a mounted archive's index: 236 KB of directory name.
    WriteArchive("bigIndex.dat", {{std::string(236u << 10, 'd') + "/m.bin", Bytes(4, 5)}}, false);
    // All mounted indexes together keep within their share.
    {
        // One entry "m.bin" in a directory named by the whole table, laid out by hand.
        const u32 directory = u32(DataFileSystem::MAX_INDEX_BYTES);
        Bytes beyond(96 + directory + 32 + 4, 0);
        PutBig32(beyond, 0, DataFileSystem::MAGIC);
        PutBig32(beyond, 68, 1);
        PutBig32(beyond, 76, 32);
        PutBig32(beyond, 80, 32);
        PutBig32(beyond, 84, directory);
        std::memset(beyond.data() + 96, 's', directory - 2);
        beyond[96 + directory - 2] = '/';
        PutBig32(beyond, 96 + directory + 12, 4);
        PutBig32(beyond, 96 + directory + 16, 4);
        std::memcpy(beyond.data() + 96 + directory + 24, "m.bin", 5);
        WriteFile("beyondShare.dat", beyond);
    }
    struct Case {
        const char* what;
        const char* path;
        DataFileSystem::OpenMode mode;
        unsigned smallHeap;  // 0: the test's own heaps
    } cases[] = {
        {"a short synchronous load", "/mountfail/short.dat", DataFileSystem::OPEN_MODE_LOAD, 0},
        {"an asynchronous load that cannot start", "/mountfail/nostart.dat", DataFileSystem::OPEN_MODE_LOAD_ASYNC, 0},
        {"a data area the heap cannot spare beside its reserve", "tooBig.dat", DataFileSystem::OPEN_MODE_LOAD,
         kSmallHeap},
        {"an asynchronous one the same", "tooBig.dat", DataFileSystem::OPEN_MODE_LOAD_ASYNC, kSmallHeap},
        {"an index the heap cannot spare beside its reserve", "bigIndex.dat", DataFileSystem::OPEN_MODE_FILE,
         kSmallHeap},
        {"an index beyond the share of all indexes", "beyondShare.dat", DataFileSystem::OPEN_MODE_FILE, 0},
    };
    for (const Case& c : cases) {
        bool mounted = false;
        {
            std::optional<SmallDefaultHeap> heap;
            if (c.smallHeap != 0) heap.emplace(c.smallHeap);
            if (heap && !heap->Installed()) continue;  // a sanitizer build has no heaps to fill
            mounted = dfs->Open(c.path, c.mode, 0, 1);
            // What the small heap holds must go back inside its scope (a
            // failure's record too: it is made after the scope).
            if (mounted) dfs->Close(c.path, false);
        }
        EXPECT_FALSE(mounted) << c.what;
        ASSERT_EQ(1u, dfs->GetNumDataFiles()) << c.what;
        EXPECT_STREQ("good.dat", dfs->GetDataFileInfo(0).name.c_str()) << c.what;
        EXPECT_FALSE(dfs->FileExists("m.bin")) << c.what;
        EXPECT_EQ(Bytes{1}, ReadAll("g.bin")) << c.what;
    }
}

TEST_F(DataArchiveTest, ALoadedDataAreaThatLeavesItsHeapTheReserveMounts) {
    WriteArchive("fits.dat", {{"m.bin", Bytes(160u << 10, 5)}}, false);
    SmallDefaultHeap heap(256u << 10);
    if (!heap.Installed()) GTEST_SKIP() << "a sanitizer build has no heaps to fill";
    ASSERT_TRUE(dfs->Open("fits.dat", DataFileSystem::OPEN_MODE_LOAD, 0, 0));
    EXPECT_EQ(160u << 10, dfs->FileLength("m.bin", true));
    {
        StdFile member("m.bin", kRead);
        u8 bytes[4] = {};
        EXPECT_EQ(4u, member.Read(bytes, 4));
        EXPECT_EQ(5, bytes[3]);
    }
    EXPECT_TRUE(dfs->Close("fits.dat", false));  // the buffer goes back inside the small heap's scope
}

}  // namespace
