// Settings queries by key path over several documents.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/files/MemoryFile.h"
#include "base/xml/Settings.h"
#include "base/xml/XmlElement.h"

namespace {

// Settings is one shared instance, so documents loaded by one test would answer the queries of the
// next. Calling Exit both before and after each test prevents that, also for whatever an earlier
// test left loaded.
class SettingsTest : public testing::Test {
protected:
    void SetUp() override { Settings::Instance()->Exit(); }
    void TearDown() override { Settings::Instance()->Exit(); }
    void Load(const std::string& text) {
        texts.push_back(text);
        std::string& kept = texts.back();
        // The file works directly on the string's bytes and, with false as its last argument,
        // leaves their ownership to the string.
        MemoryFile file(reinterpret_cast<unsigned char*>(kept.data()), u32(kept.size()), false);
        Settings::Instance()->Load(file);
    }
    std::vector<std::string> texts;
};

const char* kMaster =
    "<Config>"
    " <Halcyrum><Wii><BackBuffer width=\"640\" vSync=\"true\" format=\"R8G8B8\" neg=\"-12x\" word=\"abc\"/></Wii></Halcyrum>"
    " <Common><GameState name=\"StartupState\"><Sub a=\"1\"/></GameState></Common>"
    " <Debug><Random seed=\"True\"/></Debug>"
    "</Config>";

TEST_F(SettingsTest, KeysNameAttributesBelowTheRoot) {
    Load(kMaster);
    Settings* s = Settings::Instance();
    EXPECT_STREQ("StartupState", s->GetString("Common/GameState/name").c_str());
    EXPECT_TRUE(s->HasSection("Common/GameState"));
    // The root element is not part of a key: paths start at its children, so naming Config finds
    // nothing.
    EXPECT_FALSE(s->HasSection("Config/Common"));
    EXPECT_FALSE(s->HasValue("Common/workingDirectory"));
    EXPECT_STREQ("", s->GetString("Common/workingDirectory").c_str());
    EXPECT_EQ(640, s->GetInt("Halcyrum/Wii/BackBuffer/width"));
    // Conversion stops at the first character that is no digit, so "-12x" gives -12. A word gives
    // 0, just like a missing key, and only HasValue tells those cases apart.
    EXPECT_EQ(-12, s->GetInt("Halcyrum/Wii/BackBuffer/neg"));
    EXPECT_EQ(0, s->GetInt("Halcyrum/Wii/BackBuffer/word"));
    EXPECT_EQ(0, s->GetInt("Halcyrum/Wii/BackBuffer/missing"));
    EXPECT_TRUE(s->GetBool("Halcyrum/Wii/BackBuffer/vSync"));
    // The comparison is case-sensitive: "True" is false, while the lower-case "true" of vSync is
    // true.
    EXPECT_FALSE(s->GetBool("Debug/Random/seed"));
    EXPECT_FALSE(s->HasValue("seed"));
    // An attribute is found only by its full path; neither a bare name nor a leading slash
    // searches the tree.
    EXPECT_FALSE(s->HasValue("/seed"));
    EXPECT_FALSE(s->HasValue("common/GameState/name"));
}

TEST_F(SettingsTest, NewerDocumentsOverrideKeyByKey) {
    Load(kMaster);
    // Only vSync is given here. It replaces the older value, while format, absent from this
    // document, still comes from the master.
    Load("<Config><Halcyrum><Wii><BackBuffer vSync=\"false\"/></Wii></Halcyrum></Config>");
    Settings* s = Settings::Instance();
    EXPECT_FALSE(s->GetBool("Halcyrum/Wii/BackBuffer/vSync"));
    EXPECT_STREQ("R8G8B8", s->GetString("Halcyrum/Wii/BackBuffer/format").c_str());
}

TEST_F(SettingsTest, BrokenDocumentsStillLoad) {
    Load(kMaster);
    Load("<Config><Common><GameState name=\"Other\"/></Common><unclosed>");
    // What the parser built is used; what it lacks comes from the older document.
    EXPECT_STREQ("Other", Settings::Instance()->GetString("Common/GameState/name").c_str());
    EXPECT_STREQ("R8G8B8", Settings::Instance()->GetString("Halcyrum/Wii/BackBuffer/format").c_str());
}

TEST_F(SettingsTest, ElementsListTheSectionAndItsDescendants) {
    Load(kMaster);
    Load("<Config><Common><GameState name=\"Newer\"/></Common></Config>");
    std::vector<const XmlElement*> out;
    Settings::Instance()->GetElements("Common/GameState", "*", out, false);
    // Both documents have this section, but with false as the last argument only the one from the
    // newest is returned.
    ASSERT_EQ(1u, out.size());
    EXPECT_STREQ("Newer", out[0]->GetAttributeValue("name"));
    out.clear();
    Settings::Instance()->GetElements("Common/GameState", "*", out, true);
    // With true the list runs from the newest document to the oldest, each section before its
    // descendants: Newer, StartupState, then Sub.
    ASSERT_EQ(3u, out.size());
    EXPECT_STREQ("StartupState", out[1]->GetAttributeValue("name"));
    EXPECT_STREQ("Sub", out[2]->GetName());
    out.clear();
    // The filter is the section's key followed by the element path, which begins with the
    // section's own element. That is why GameState appears twice, and the path ends in a slash.
    Settings::Instance()->GetElements("Common/GameState", "Common/GameState/GameState/Sub/", out, true);
    ASSERT_EQ(1u, out.size());
    EXPECT_STREQ("Sub", out[0]->GetName());
}

}  // namespace
