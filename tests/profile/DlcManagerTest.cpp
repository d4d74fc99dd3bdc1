// The downloadable-content index over meta files and an index written on a
// disc folder and a flash folder of the test's own.
#include "profile/DlcManager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/files/FileSystem.h"
#include "platform/dvd/DVD.h"
#include "platform/nand/NAND.h"
#include "platform/os/OSThread.h"
#include "platform/os/OSTime.h"
#include "profile/DlcUtils.h"
#include "profile/ProfileStorage.h"

namespace {

// Each test writes meta files with Disc, names the folder and mask with Configure, runs the worker
// with Load, and then asks the manager for its packages or reads the written index with Flash.
// Calling AtExit midway drops the manager's packages and settings, which lets one test act out two
// program runs over the same files.
class DlcManagerTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep test programs running side by side out of each
        // other's folders.
        root = std::filesystem::temp_directory_path() /
               ("profile-dlc-" + std::to_string(getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an aborted run with the same process id may have left, since a stray meta
        // file would change the package counts.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "disc");
        DVDSetRoot((root / "disc").c_str());
        FileSystem::Instance()->Init();
        // Makes "[GCP]" and "/dlc" two spellings of one folder, which Configure relies on.
        FileSystem::Instance()->SetShortcut("[GCP]", "/dlc");
        NANDHostReset();
        NANDHostSetRoot((root / "nand").c_str());
        // Both singletons outlive a test, so each test begins by dropping whatever an earlier one
        // left in them.
        ProfileStorage::AtExit();
        DlcManager::AtExit();
    }
    // The singletons go first, while the file layers they use are still set up; the folder is
    // deleted last.
    void TearDown() override {
        DlcManager::AtExit();
        ProfileStorage::AtExit();
        NANDHostReset();
        NANDHostSetRoot(nullptr);
        FileSystem::Instance()->Exit();
        std::filesystem::remove_all(root);
    }
    // Creates the folders on the way and replaces an existing file. The temporary stream closes at
    // the end of its statement, so the text is complete on disk before a load starts.
    void Disc(const std::string& name, const std::string& text) {
        const std::filesystem::path path = root / "disc" / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    // The name carries the version, "n3" for version 3, so a test can tell which file a package
    // came from. extra goes between the tags unescaped and must be markup already.
    static std::string Meta(const char* id, int version, const char* extra = "") {
        return std::string("<Dlc ID=\"") + id + "\" name=\"n" + std::to_string(version) + "\" version=\"" +
               std::to_string(version) + "\" content=\"data/\">" + extra + "</Dlc>";
    }
    // Returns the whole file with its zero padding; a missing file gives an empty vector.
    std::vector<unsigned char> Flash(const char* name) const {
        std::ifstream in(root / "nand" / name, std::ios::binary);
        return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Asks for the instance on each call, because a pointer kept across AtExit would refer to the
    // dropped manager.
    static DlcManager* Manager() { return DlcManager::Instance(); }
    // Runs one complete load: Init first, because a request without a worker does nothing, then
    // the request, then polling, because the load runs in the background. Once this returns, the
    // packages can be read without a load in progress.
    static void Load(bool reload, bool readIndex, bool writeIndex) {
        DlcManager* manager = Manager();
        manager->Init();
        manager->LoadDlcPackages(reload, readIndex, writeIndex);
        while (!manager->IsLoadingDone()) OSSleepTicks(OSMillisecondsToTicks(1));
        manager->Exit();
    }
    // An empty index name turns index writing off. Tests that call AtExit have to configure again,
    // as the settings go with the manager.
    void Configure(const char* index = "DLCINDEX") {
        Manager()->SetIndexName(String(index));
        Manager()->AddLocation(String("[GCP]"));
        Manager()->AddLocation(String("/dlc"));  // the same folder: kept once
        Manager()->AddFilemask(String("DLC.*.xml"));
        Manager()->AddFilemask(String("DLC.*.xml"));
    }

    std::filesystem::path root;
};

TEST_F(DlcManagerTest, TheHigherVersionWinsInEitherOrder) {
    // For p the higher version is met first and for q last, so neither "first wins" nor "last
    // wins" would pass.
    Disc("dlc/DLC.a.xml", Meta("p", 3, "<Attribute name=\"k\" value=\"a\"/>"));
    Disc("dlc/DLC.b.xml", Meta("p", 2));
    Disc("dlc/DLC.c.xml", Meta("q", 2));
    Disc("dlc/DLC.d.xml", Meta("q", 3, "<Attribute name=\"k\" value=\"d\"/>"));
    // Doesn't match the mask, so package r must not be counted.
    Disc("dlc/other.xml", Meta("r", 1));
    Disc("dlc/DLC.sub.xml/DLC.x.xml", Meta("s", 1));  // a folder: no recursion
    Configure("");
    Load(false, false, false);
    ASSERT_EQ(2u, Manager()->GetNumDlcPackages());
    const DlcPackage p = Manager()->GetDlcPackage(0);
    EXPECT_STREQ("p", p.GetId().c_str());
    EXPECT_EQ(3, p.GetVersion());
    EXPECT_STREQ("/dlc/DLC.a.xml", p.GetMetaFilePath().c_str());
    const DlcPackage q = Manager()->GetDlcPackage(1);
    EXPECT_EQ(3, q.GetVersion());
    EXPECT_STREQ("n3", q.GetName().c_str());
    EXPECT_STREQ("/dlc/DLC.d.xml", q.GetMetaFilePath().c_str());
    // Only DLC.d.xml has this attribute, so the newer file has replaced the older package's
    // attributes too, not just its version.
    EXPECT_STREQ("d", q.GetAttributeValue(String("k")).c_str());
    // An empty index name: nothing written.
    EXPECT_FALSE(std::filesystem::exists(root / "nand" / "DLCINDEX"));
}

TEST_F(DlcManagerTest, PackageFieldsAndAttributes) {
    // Three child elements with two distinct names. The element's own name is not checked, so
    // Other counts as an attribute as well.
    Disc("a/b/DLC.x.xml",
         "<Dlc ID=\"x\" name=\"X\" version=\"4\" content=\"data/\"><Attribute name=\"b\" value=\"2\"/>"
         "<Other name=\"a\" value=\"1\"/><Attribute name=\"b\" value=\"3\"/></Dlc>");
    DlcPackage package;
    package.LoadFromXmlFile(String("a/b/DLC.x.xml"));
    EXPECT_TRUE(package.IsValid());
    // The content path is the meta file's folder plus the content value: "a/b/" and "data/".
    EXPECT_STREQ("a/b/data/", package.GetContentPath().c_str());
    EXPECT_STREQ("data/", package.GetContentPathRel().c_str());
    ASSERT_EQ(2u, package.GetNumAttributes());
    // Attributes are ordered by name, not by their place in the file, so "a" comes before "b".
    EXPECT_STREQ("a", package.GetAttributeName(0).c_str());
    EXPECT_STREQ("2", package.GetAttributeValue(1).c_str());  // a name given twice keeps its first value
    // An index past the end gives an empty string, as does an unknown name below, so callers need
    // no check before asking.
    EXPECT_STREQ("", package.GetAttributeName(2).c_str());
    EXPECT_STREQ("", package.GetAttributeValue(2).c_str());
    EXPECT_STREQ("", package.GetAttributeValue(String("none")).c_str());

    Disc("a/DLC.noversion.xml", "<Dlc ID=\"y\" name=\"Y\" content=\"c/\"/>");
    DlcPackage invalid;
    invalid.LoadFromXmlFile(String("a/DLC.noversion.xml"));
    // A missing version makes the package invalid, but the fields that were present, such as the
    // id, are still filled in.
    EXPECT_FALSE(invalid.IsValid());
    EXPECT_STREQ("y", invalid.GetId().c_str());
    invalid.LoadFromXmlFile(String("a/missing.xml"));
    EXPECT_FALSE(invalid.IsValid());
    // The manager turns invalid packages away itself, so the count stays at 0.
    Manager()->AddDlcPackage(invalid);
    EXPECT_EQ(0u, Manager()->GetNumDlcPackages());
}

TEST_F(DlcManagerTest, TheIndexTextByHand) {
    // The file names z before a; the expected text below has them sorted, as the package keeps
    // them.
    Disc("dlc/DLC.1.xml", Meta("one", 7, "<Attribute name=\"z\" value=\"last\"/><Attribute name=\"a\" value=\"first\"/>"));
    // Matches the mask but has no version, so it must leave no trace in the index.
    Disc("dlc/DLC.2.xml", "<Dlc ID=\"bad\" name=\"no version\" content=\"x/\"/>");
    Configure();
    Load(false, false, true);
    const std::vector<unsigned char> flash = Flash("DLCINDEX");
    // The index file has one fixed size, 256 * 1024 bytes, however short its text is.
    ASSERT_EQ(262144u, flash.size());
    const std::string expected =
        "<DlcIndex>\n"
        "\t<DlcMeta path=\"/dlc/DLC.1.xml\">\n"
        "\t\t<Dlc ID=\"one\" name=\"n7\" version=\"7\" content=\"data/\">\n"
        "\t\t\t<Attribute name=\"a\" value=\"first\" />\n"
        "\t\t\t<Attribute name=\"z\" value=\"last\" />\n"
        "\t\t</Dlc>\n"
        "\t</DlcMeta>\n"
        "</DlcIndex>\n";
    EXPECT_EQ(expected, std::string(flash.begin(), flash.begin() + long(expected.size())));
    // The rest must be zeros, since the text's end is marked by a zero and not by a stored length.
    // ASSERT stops at the first wrong byte instead of reporting thousands.
    for (size_t i = expected.size(); i < flash.size(); ++i) ASSERT_EQ(0, flash[i]) << i;
}

// The entries take what the header, the closing line and the final zero
// leave of the room; a room smaller than those takes none.
TEST_F(DlcManagerTest, TheIndexTextTakesOnlyEntriesThatFitTheRoom) {
    Disc("dlc/DLC.1.xml", Meta("one", 7, ""));
    Configure();
    Load(false, false, false);
    ASSERT_EQ(1u, Manager()->GetNumDlcPackages());
    // The two lines are 11 and 12 characters, 23 together, so with the final zero the frame takes
    // 24.
    const std::string empty = "<DlcIndex>\n</DlcIndex>\n";
    const std::string full =
        "<DlcIndex>\n"
        "\t<DlcMeta path=\"/dlc/DLC.1.xml\">\n"
        "\t\t<Dlc ID=\"one\" name=\"n7\" version=\"7\" content=\"data/\">\n"
        "\t\t</Dlc>\n"
        "\t</DlcMeta>\n"
        "</DlcIndex>\n";
    // Rooms 0, 10 and 23 lie below the frame's 24. The room is unsigned, so subtracting the frame
    // unchecked would wrap to a huge value and let the entry in. At full.size() only the zero is
    // missing, and the entry is still left out.
    const struct {
        unsigned room;
        const std::string& text;
    } rows[] = {
        {0, empty},  {10, empty}, {23, empty}, {24, empty}, {unsigned(full.size()), empty},
        {unsigned(full.size() + 1), full},
    };
    for (const auto& row : rows) EXPECT_EQ(row.text, Manager()->BuildIndexText(row.room)) << row.room;
}

TEST_F(DlcManagerTest, KnownMetaFilesAreReadAgainOnlyOnReload) {
    Disc("dlc/DLC.1.xml", Meta("one", 1));
    Configure();
    // Leaves an index on flash that lists version 1.
    Load(false, true, true);
    DlcManager::AtExit();
    Disc("dlc/DLC.1.xml", Meta("one", 5));
    Configure();
    // The index already names this meta file, so the changed file on the disc is not opened.
    // Nothing is written either, so the index still says version 1 for the next load.
    Load(false, true, false);
    ASSERT_EQ(1u, Manager()->GetNumDlcPackages());
    EXPECT_EQ(1, Manager()->GetDlcPackage(0).GetVersion());  // from the index
    DlcManager::AtExit();
    Configure();
    // With reload set, the known file is read again and its version 5 replaces the one from the
    // index.
    Load(true, true, false);
    ASSERT_EQ(1u, Manager()->GetNumDlcPackages());
    EXPECT_EQ(5, Manager()->GetDlcPackage(0).GetVersion());
}

TEST_F(DlcManagerTest, EscapedValuesRoundTripAndInjectNothing) {
    // Decoded, the name contains closing tags and the start of another package. Written to the
    // index without escaping, it would end its own element early.
    Disc("dlc/DLC.1.xml",
         "<Dlc ID=\"a&quot;&lt;&amp;&gt;\" name=\"x&quot;&gt;&lt;/Dlc&gt;&lt;/DlcMeta&gt;&lt;DlcMeta path=&quot;p&quot;&gt;"
         "&lt;Dlc ID=&quot;forged&quot;\" version=\"1\" content=\"c\"><Attribute name=\"&lt;k\" value=\"&quot;v&amp;\"/>"
         "</Dlc>");
    Configure();
    Load(false, false, true);
    DlcManager::AtExit();
    // Only the index this time.
    Manager()->SetIndexName(String("DLCINDEX"));
    // No folder and no mask are set, so whatever is found can come only from the index.
    Load(false, true, false);
    // Exactly one package shows that the markup inside the name stayed text.
    ASSERT_EQ(1u, Manager()->GetNumDlcPackages());
    const DlcPackage p = Manager()->GetDlcPackage(0);
    EXPECT_STREQ("a\"<&>", p.GetId().c_str());
    EXPECT_STREQ("x\"></Dlc></DlcMeta><DlcMeta path=\"p\"><Dlc ID=\"forged\"", p.GetName().c_str());
    EXPECT_STREQ("<k", p.GetAttributeName(0).c_str());
    EXPECT_STREQ("\"v&", p.GetAttributeValue(0).c_str());
    EXPECT_STREQ("/dlc/DLC.1.xml", p.GetMetaFilePath().c_str());
}

TEST_F(DlcManagerTest, AnIndexThatWouldOverflowListsWhatFits) {
    const std::string big(1000, 'v');
    // Each entry is longer than its 1000-character value, so 300 of them need over 300,000 bytes
    // and at most 262 can fit into 262144.
    for (int i = 0; i < 300; ++i) {
        char name[32];
        // The padded number makes the names sort as numbers do, DLC.002 before DLC.010.
        std::snprintf(name, sizeof name, "dlc/DLC.%03d.xml", i);
        Disc(name, Meta(("p" + std::to_string(i)).c_str(), 1,
                        ("<Attribute name=\"big\" value=\"" + big + "\"/>").c_str()));
    }
    Configure();
    Load(false, false, true);
    // The size limit concerns only the written index; the manager itself holds every package.
    EXPECT_EQ(300u, Manager()->GetNumDlcPackages());
    const std::vector<unsigned char> flash = Flash("DLCINDEX");
    ASSERT_EQ(262144u, flash.size());
    // Even a nearly full index has to end in a zero, which the conversion to a string below
    // depends on.
    EXPECT_EQ(0, flash.back());
    const std::string text(reinterpret_cast<const char*>(flash.data()));
    // Entries are dropped whole and the closing line, 12 characters, is still written, so the
    // shortened index can be parsed.
    EXPECT_EQ("</DlcIndex>\n", text.substr(text.size() - 12));
    DlcManager::AtExit();
    Manager()->SetIndexName(String("DLCINDEX"));
    Load(false, true, false);
    const unsigned listed = Manager()->GetNumDlcPackages();
    EXPECT_GT(listed, 200u);
    EXPECT_LT(listed, 300u);
    EXPECT_STREQ("p0", Manager()->GetDlcPackage(0).GetId().c_str());
}

TEST_F(DlcManagerTest, AFullIndexWithoutAZeroIsReadWithinItsBuffer) {
    // The flash folder is not made by SetUp, so a test that puts an index there by hand has to
    // create it.
    std::filesystem::create_directories(root / "nand");
    std::string text = "<DlcIndex><DlcMeta path=\"m\"><Dlc ID=\"i\" name=\"n\" version=\"2\" content=\"c\"/></DlcMeta>";
    // Fills the file to its full size with spaces, so no zero marks the end. Spaces are harmless
    // in XML, which leaves the missing closing tag as the one error.
    text.resize(262144, ' ');
    std::ofstream(root / "nand" / "DLCINDEX", std::ios::binary) << text;
    Manager()->SetIndexName(String("DLCINDEX"));
    Load(false, true, false);
    // The unclosed root is no index: nothing is added, and nothing is read
    // past the buffer.
    EXPECT_EQ(0u, Manager()->GetNumDlcPackages());
}

// An index cut short adds nothing, not even the packages listed before the cut.
TEST_F(DlcManagerTest, AnIndexThatCannotBeParsedAddsNothing) {
    std::filesystem::create_directories(root / "nand");
    std::string text =
        "<DlcIndex>\n\t<DlcMeta path=\"m\">\n\t\t<Dlc ID=\"i\" name=\"n\" version=\"2\" content=\"c\">\n"
        "\t\t</Dlc>\n\t</DlcMeta>\n";
    // The padding is zeros, as in a written index, so the text ends right after a complete package
    // and lacks only the root's closing tag.
    text.resize(262144, '\0');
    std::ofstream(root / "nand" / "DLCINDEX", std::ios::binary) << text;
    Manager()->SetIndexName(String("DLCINDEX"));
    Load(false, true, false);
    EXPECT_EQ(0u, Manager()->GetNumDlcPackages());
}

// A meta file that cannot be parsed adds nothing, even when the text before
// the error names a whole package; the index written after lists nothing.
TEST_F(DlcManagerTest, AMetaFileThatCannotBeParsedAddsNothing) {
    // Holds every field a valid package needs, so a reader that kept what it had before the error
    // would add a package.
    const std::string head = "<Dlc ID=\"a\" name=\"n\" version=\"1\" content=\"data/\">";
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"no closing tag", head + "<Attribute name=\"k\" value=\"v\"/>"},
        {"a child closed by the root's tag", head + "<Attribute name=\"k\" value=\"v\"></Dlc>"},
        {"an unended attribute value", head + "<Attribute name=\"k\" value=\"v/></Dlc>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with a fresh manager, so a package from the case before can't affect
        // the count.
        DlcManager::AtExit();
        Disc("dlc/DLC.1.xml", c.text);
        Configure();
        Load(false, false, true);
        EXPECT_EQ(0u, Manager()->GetNumDlcPackages());
        const std::vector<unsigned char> flash = Flash("DLCINDEX");
        ASSERT_EQ(262144u, flash.size());
        // The index is still written, as a frame without entries; the zero padding lets it be
        // compared as a string.
        EXPECT_STREQ("<DlcIndex>\n</DlcIndex>\n", reinterpret_cast<const char*>(flash.data()));
    }
}

// A known package whose meta file became unparseable is invalid after a
// reload, and the index no longer lists it.
TEST_F(DlcManagerTest, AReloadOfAFileThatBecameUnparseableLeavesThePackageInvalid) {
    Disc("dlc/DLC.1.xml", Meta("one", 1));
    Configure();
    Load(false, false, false);
    ASSERT_EQ(1u, Manager()->GetNumDlcPackages());
    const std::string newer = Meta("one", 2);
    // Cuts off only the closing tag, so the id and the new version 2 can still be read before the
    // error.
    Disc("dlc/DLC.1.xml", newer.substr(0, newer.size() - std::strlen("</Dlc>")));
    // The same manager is used without AtExit, so package "one" is already known and its file is
    // read a second time.
    Load(true, false, true);
    // The package keeps its place in the count, so callers have to ask IsValid and can't rely on
    // the count alone.
    ASSERT_EQ(1u, Manager()->GetNumDlcPackages());
    EXPECT_FALSE(Manager()->GetDlcPackage(0).IsValid());
    EXPECT_STREQ("<DlcIndex>\n</DlcIndex>\n", reinterpret_cast<const char*>(Flash("DLCINDEX").data()));
}

TEST_F(DlcManagerTest, APackagePastTheCount) {
    // In a debug build the call has to end the process. In a release build the block simply runs,
    // and the result must be an invalid package.
    EXPECT_DEBUG_DEATH(
        {
            const DlcPackage none = Manager()->GetDlcPackage(0);
            EXPECT_FALSE(none.IsValid());
        },
        "");
}

TEST_F(DlcManagerTest, NoLoadWhileOneRuns) {
    EXPECT_TRUE(Manager()->IsLoadingDone());
    Manager()->LoadDlcPackages(false, false, false);  // no worker: nothing
    EXPECT_TRUE(Manager()->IsLoadingDone());
    // With no packages loaded, the path comes back unchanged, its shortcut unresolved.
    EXPECT_STREQ("[PP]/x", DlcUtils::FindPath(String("dlc"), String("[PP]/x")).c_str());
}

// A load held in its index write (the meta files already read): a second
// request meanwhile is ignored, so a meta file added since is not found and
// the worker is free once the first load ends.
TEST_F(DlcManagerTest, ASecondLoadWhileOneRunsIsIgnored) {
    Disc("dlc/DLC.1.xml", Meta("one", 1));
    Configure();
    DlcManager* manager = Manager();
    manager->Init();
    // Has to be set before the request, which in turn must ask for an index write, or the load
    // could finish before the test acts.
    NANDHostHoldWrites(true);
    manager->LoadDlcPackages(false, false, true);
    while (!std::filesystem::exists(root / "nand" / "DLCINDEX.nandcopy~")) OSSleepTicks(OSMillisecondsToTicks(1));
    EXPECT_FALSE(manager->IsLoadingDone());
    // Added after the first load has read the folder, so only another load could find it.
    Disc("dlc/DLC.2.xml", Meta("two", 1));
    manager->LoadDlcPackages(true, false, false);
    EXPECT_FALSE(manager->IsLoadingDone());
    // Has to come before the wait below, which would otherwise never end.
    NANDHostHoldWrites(false);
    while (!manager->IsLoadingDone()) OSSleepTicks(OSMillisecondsToTicks(1));
    OSSleepTicks(OSMillisecondsToTicks(50));  // room for a second load, were one started
    EXPECT_TRUE(manager->IsLoadingDone());
    ASSERT_EQ(1u, manager->GetNumDlcPackages());
    EXPECT_STREQ("one", manager->GetDlcPackage(0).GetId().c_str());
    // Now free: a new request runs and finds the second file.
    manager->LoadDlcPackages(false, false, false);
    while (!manager->IsLoadingDone()) OSSleepTicks(OSMillisecondsToTicks(1));
    // The worker has been running since the single Init above, so the ignored request did not
    // block later ones.
    EXPECT_EQ(2u, manager->GetNumDlcPackages());
    manager->Exit();
}

}  // namespace
