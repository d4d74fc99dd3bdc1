// The game's middleware objects on a test disc: file-name resolution of a
// panel's player, listener reports, the file reader, the localizer, the
// sound, the key table and the factory.
#include "ui/CVeskPlayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/files/FileSystem.h"
#include "tests/base/files/FilesTestSupport.h"
#include "ui/CInputMapper.h"
#include "ui/CVeskFactory.h"
#include "ui/CVeskFileReader.h"
#include "ui/CVeskLocalizer.h"
#include "ui/CVeskSound.h"
#include "ui/Evt_Register_Event.h"
#include "ui/WString.h"
#include "workout/events/EventMgr.h"
#include "workout/events/IEventListener.h"
#include "workout/loca/LocaDB.h"

namespace {

// The master language and a Japanese one, its name in capitals: the player
// compares it ignoring case. Key "menustart" has a non-ASCII text.
const char* kPlayerLocaGlobal =
    "<?xml version=\"1.0\"?>\n<loca>\n"
    "<languages><l name=\"English\" master=\"true\"/><l name=\"JAPANESE\"/></languages>\n"
    "<sections><s name=\"menu\"><line id=\"1\" name=\"start\" text=\"D\xC3\xA9marrer \xE2\x82\xAC\"/></s></sections>\n"
    "</loca>\n";
// This file lists no languages of its own; the list with the master entry is in the global file.
// One section with one line is enough for the language to be selectable.
const char* kPlayerLocaJapanese = "<loca><sections><s name=\"jp\"><line id=\"2\" name=\"x\" text=\"y\"/></s></sections></loca>";

// The resolved name as the middleware receives it.
class PlayerTestString : public vesk::BasicStringInterface<char> {
public:
    // A null is stored as empty text, so a test cannot tell the two apart afterwards.
    PlayerTestString& operator=(const char* value) override {
        text = value != nullptr ? value : "";
        return *this;
    }
    const char* CStr() const override { return text.c_str(); }

private:
    // The start value differs from an empty result, so a resolver that never assigns the string
    // shows up as "unset".
    std::string text = "unset";
};

// Puts both localization files on the test disc and starts the localization database on them, so
// that a test can switch the language and build players straight away.
class PlayerDiscTest : public files_test::DiscFixture {
protected:
    void SetUp() override {
        DiscFixture::SetUp();
        FileSystem::Instance()->SetShortcut("[CP]", "/common");
        // The shortcuts nest: "[LOCADB]" leads through "[CP]" to /common/Localization, the folder
        // the two files below are written to. The paths here and there must stay in step.
        FileSystem::Instance()->SetShortcut("[LOCADB]", "[CP]/Localization");
        Write("common/Localization/palvo__global.xml", kPlayerLocaGlobal);
        Write("common/Localization/palvo_japanese.xml", kPlayerLocaJapanese);
        // Init comes last, when the shortcuts and both files are in place.
        LocaDB::Instance()->Init();
    }
    // Goes down in reverse order: the database exits while the disc it was started on still
    // exists.
    void TearDown() override {
        LocaDB::Instance()->Exit();
        DiscFixture::TearDown();
    }
    void Write(const std::string& name, const std::string& text) {
        WriteFile(name, files_test::Bytes(text.begin(), text.end()));
    }
    // Runs one name through ResolveFileId and returns the text the player assigned. Pass result to
    // check the return code too; without it the code is dropped.
    static std::string Resolve(CVesk::CVeskPlayer& player, const char* name, vesk::Player::FileType type,
                               int* result = nullptr) {
        PlayerTestString out;
        const vesk::Result r = player.ResolveFileId(type, name, out);
        if (result != nullptr) *result = r;
        return out.CStr() != nullptr ? out.CStr() : "";
    }
};

// Copies the id and the name out of the event, so the test can look at them after the event is
// gone. The cast holds because the recorder is registered for this one event type.
struct RegisterEventRecorder : IEventListener {
    bool HandleEvent(const IEvent& event) override {
        const auto& e = static_cast<const CVesk::Evt_Register_Event&>(event);
        seen.emplace_back(e.GetPanelID(), e.GetEventName().c_str());
        return false;
    }
    std::vector<std::pair<u32, std::string>> seen;
};

}  // namespace

TEST_F(PlayerDiscTest, ResolveFileIdPrefixesTheFolderUnlessTheNameIsRooted) {
    CVesk::CVeskPlayer player(3, "[ZKVesk]/menus/", "main.zwk");
    struct Case {
        const char* name;
        const char* expected;
    };
    // A leading slash or backslash is cut off and the folder left out, but just when something
    // follows it. One character goes, no more: "//x" becomes "/x". Slashes further in keep their
    // direction, and an empty name gives the bare folder.
    const Case cases[] = {
        {"/Common/Images/logo.png", "Common/Images/logo.png"},
        {"\\Common\\x.png", "Common\\x.png"},
        {"//x", "/x"},
        {"/", "[ZKVesk]/menus//"},  // one character, even a slash, gets the folder
        {"\\", "[ZKVesk]/menus/\\"},
        {"a", "[ZKVesk]/menus/a"},
        {"pics/logo.png", "[ZKVesk]/menus/pics/logo.png"},
        {"Franklin_Gothic_Book_Default.vfd", "[ZKVesk]/menus/Franklin_Gothic_Book_Default.vfd"},
        {"", "[ZKVesk]/menus/"},
    };
    for (const Case& c : cases) {
        int result = -99;
        EXPECT_EQ(c.expected, Resolve(player, c.name, vesk::Player::kTexture, &result)) << c.name;
        EXPECT_EQ(0, result);
    }
    // No separator is added: folders end with "/".
    CVesk::CVeskPlayer bare(4, "menus", "main.zwk");
    EXPECT_EQ("menuslogo.png", Resolve(bare, "logo.png", vesk::Player::kTexture));
}

TEST_F(PlayerDiscTest, ResolveFileIdRedirectsFontDescriptorsInJapanese) {
    // The texts as the start-up leaves them on a Japanese console.
    LocaDB::Instance()->SetLanguageToUse("JAPANESE");
    // The redirects below depend on the language in use, so the test stops here if the switch did
    // not take.
    ASSERT_STREQ("JAPANESE", LocaDB::Instance()->GetUsedLanguage().c_str());
    CVesk::CVeskPlayer menu(1, "[ZKVesk]/menus/", "main.zwk");
    CVesk::CVeskPlayer credits(2, "[ZKVesk]/menus/", "Credits.zwk");
    CVesk::CVeskPlayer almost(3, "[ZKVesk]/menus/", "credits.zwk");  // exact name only
    // The player's own folder and the font's name are both dropped for one shared font. The
    // extension is compared ignoring case, since "VFD" matches as well.
    EXPECT_EQ("[ZKVesk]/Fonts/DFHSGothicLargeFX_Default.vfd", Resolve(menu, "Arial.VFD", vesk::Player::kFontDescriptor));
    // A player whose movie is exactly "Credits.zwk" gets arial.vfd instead, in lower case although
    // the request has a capital A.
    EXPECT_EQ("[ZKVesk]/Fonts/arial.vfd", Resolve(credits, "Arial.vfd", vesk::Player::kFontDescriptor));
    EXPECT_EQ("[ZKVesk]/Fonts/DFHSGothicLargeFX_Default.vfd", Resolve(almost, "Arial.vfd", vesk::Player::kFontDescriptor));
    // Other files keep the folder rule; rooted names win over the font rule.
    EXPECT_EQ("[ZKVesk]/menus/logo.png", Resolve(credits, "logo.png", vesk::Player::kTexture));
    // The slash is cut off and nothing else happens: neither the fonts folder nor the shared font
    // comes in, even in Japanese.
    EXPECT_EQ("x/Arial.vfd", Resolve(menu, "/x/Arial.vfd", vesk::Player::kFontDescriptor));
}

TEST_F(PlayerDiscTest, ResolveFileTypeMakesPngFilesTextures) {
    CVesk::CVeskPlayer player(1, "m/", "main.zwk");
    struct Case {
        const char* resolved;
        vesk::Player::FileType expected;
    };
    // What counts is the end of the resolved name: ".png" in any mix of case. A longer extension,
    // a folder called "m.png" or a "png" without its dot does not match, and the type stays
    // kMovie, as passed in.
    const Case cases[] = {
        {"m/pics/LOGO.PNG", vesk::Player::kTexture}, {"m\\pics\\a.Png", vesk::Player::kTexture},
        {"a.png", vesk::Player::kTexture},           {"m/a.pngx", vesk::Player::kMovie},
        {"m.png/a", vesk::Player::kMovie},           {"m/png", vesk::Player::kMovie},
        {"", vesk::Player::kMovie},
    };
    for (const Case& c : cases) {
        // Starts as a type that no case expects, so both outcomes must have been written by the
        // call.
        vesk::Player::FileType out = vesk::Player::kSound;
        EXPECT_EQ(0, player.ResolveFileType(vesk::Player::kMovie, "x", c.resolved, out));
        EXPECT_EQ(c.expected, out) << c.resolved;
    }
}

TEST(CVeskPlayerTest, ListenerRegistrationsArePostedWithThePanelIdInUtf8) {
    CVesk::CVeskPlayer player(7, "m/", "main.zwk");
    // No listener for the type yet: the event is not taken, and not leaked.
    player.OnEventListenerRegistered(u"early");
    // Lives on the stack, so it has to be unregistered before the test returns.
    RegisterEventRecorder recorder;
    EventMgr::Instance()->RegisterListener(&recorder, CVesk::Evt_Register_Event::ms_Type);
    // U+00E9 is one UTF-16 unit but two bytes in UTF-8, C3 A9, which the check at the end looks
    // for.
    const char16_t name[] = {u'n', char16_t(0x00E9), u'w', 0};
    player.OnEventListenerRegistered(name);
    // Posts nothing: two calls are made with this name, yet a single event is expected below.
    player.OnEventListenerUnregistered(name);
    // Posted events wait in the manager's queue; the recorder is called during this tick.
    EventMgr::Instance()->Tick(EventMgr::ms_noTimeLimit);
    EventMgr::Instance()->UnRegisterListener(&recorder, CVesk::Evt_Register_Event::ms_Type);
    // Once the UI host has listened for the type, the manager may keep the
    // early event too; only what follows the recorder is checked.
    std::erase_if(recorder.seen, [](const auto& entry) { return entry.second == "early"; });
    ASSERT_EQ(1u, recorder.seen.size());
    EXPECT_EQ(7u, recorder.seen[0].first);
    EXPECT_EQ("n\xC3\xA9w", recorder.seen[0].second);
    EXPECT_STREQ("RegisterEvent", CVesk::Evt_Register_Event::ms_Type.GetName().c_str());
}

TEST_F(PlayerDiscTest, FileReaderOpensReadsAndReportsShortReads) {
    Write("menus/data.bin", "0123456789");
    CVesk::CVeskFileReader reader;
    ASSERT_EQ(0, reader.Open("menus/data.bin"));
    unsigned long size = 0;
    EXPECT_EQ(0, reader.GetFileSize(size));
    EXPECT_EQ(10u, size);
    unsigned char buffer[16] = {};
    // Starts at a wrong count, so the 10 expected below must come from Read.
    unsigned long read = 99;
    EXPECT_EQ(0, reader.Read(buffer, 10, read));
    EXPECT_EQ(10u, read);
    EXPECT_EQ("0123456789", std::string(reinterpret_cast<char*>(buffer), 10));
    // True as soon as Read has returned; no wait or polling comes between.
    EXPECT_TRUE(reader.HasAsyncLoadCompleted());
    EXPECT_FALSE(reader.HasAsyncLoadFailed());
    // Starts non-null, so the null checked below shows that the call clears the pointer even
    // though it fails.
    unsigned char* preloaded = buffer;
    EXPECT_EQ(-18, reader.GetPreloadedBuffer(preloaded));
    EXPECT_EQ(nullptr, preloaded);

    // More than the file holds: -1 with the bytes actually moved.
    CVesk::CVeskFileReader shortReader;
    // A second reader is needed because the first has already taken all ten bytes.
    ASSERT_EQ(0, shortReader.Open("menus/data.bin"));
    EXPECT_EQ(-1, shortReader.Read(buffer, 16, read));
    EXPECT_EQ(10u, read);

    CVesk::CVeskFileReader missing;
    EXPECT_EQ(-5, missing.Open("menus/none.bin"));
    // Reading after a failed Open fails too, and sets the count to 0; it still held 10 from the
    // short read before.
    EXPECT_EQ(-1, missing.Read(buffer, 4, read));
    EXPECT_EQ(0u, read);
}

TEST_F(PlayerDiscTest, FileReaderTakesFranklinFontsFromTheFontsFolder) {
    struct Case {
        const char* path;
        const char* expected;
    };
    // Both ends of the file name must match, ignoring case: "franklin" at the start and ".vfd" at
    // the end. The folders before it, with either kind of slash, are then replaced and the name
    // keeps its spelling. Franklin_0.png fails on the extension, Arial.vfd on the start.
    const Case cases[] = {
        {"[ZKVesk]/menus/Franklin_Gothic_Book_Default.vfd", "[PP]/Wii/UI/Fonts/Franklin_Gothic_Book_Default.vfd"},
        {"menus\\fonts\\FRANKLIN_x.VFD", "[PP]/Wii/UI/Fonts/FRANKLIN_x.VFD"},
        {"franklin.vfd", "[PP]/Wii/UI/Fonts/franklin.vfd"},
        {"menus/Franklin_0.png", "menus/Franklin_0.png"},
        {"menus/Arial.vfd", "menus/Arial.vfd"},
    };
    for (const Case& c : cases) EXPECT_STREQ(c.expected, CVesk::CVeskFileReader::FixFontPath(c.path).c_str()) << c.path;
    Write("Wii/UI/Fonts/Franklin_Gothic_Demi_Default.vfd", "font");
    CVesk::CVeskFileReader reader;
    // Nothing was written under menus/nowhere, so Open can succeed only through the replaced path.
    // The size of 4 below is the length of "font".
    EXPECT_EQ(0, reader.Open("menus/nowhere/Franklin_Gothic_Demi_Default.vfd"));
    unsigned long size = 0;
    reader.GetFileSize(size);
    EXPECT_EQ(4u, size);
}

TEST_F(PlayerDiscTest, LocalizerAnswersTheTranslationOrMinusOne) {
    CVesk::CVeskLocalizer localizer(LocaDB::Instance()->GetLocaInfo());
    CVesk::WString out(u"unchanged");
    // The key is the section's name followed directly by the line's: "menu" and "start" make
    // "menustart".
    EXPECT_EQ(0, localizer.Localize(u"menustart", 0, nullptr, out));
    // The UTF-8 text of the file arrives as UTF-16: C3 A9 becomes the one unit 00E9, and E2 82 AC
    // becomes 20AC.
    const char16_t expected[] = {u'D', char16_t(0x00E9), u'm', u'a', u'r', u'r', u'e', u'r', u' ', char16_t(0x20AC), 0};
    EXPECT_TRUE(out == expected);
    CVesk::WString kept(u"unchanged");
    const char16_t* args[] = {u"ignored"};
    // An unknown key leaves the output as it was, so the caller can go on showing its own text.
    EXPECT_EQ(-1, localizer.Localize(u"menumissing", 1, args, kept));
    EXPECT_TRUE(kept == u"unchanged");
    // Without localization data even a key that exists is answered with -1.
    CVesk::CVeskLocalizer none(nullptr);
    EXPECT_EQ(-1, none.Localize(u"menustart", 0, nullptr, kept));
}

TEST(CVeskPlayerTest, KeyTableMapsTheFourteenKeysAndNothingElse) {
    const std::pair<int, u32> table[] = {
        {32, 0x40604000}, {33, 0x40604008}, {34, 0x40604009}, {35, 0x40604007}, {36, 0x40604006},
        {37, 0x40604010}, {38, 0x40604011}, {39, 0x40604012}, {40, 0x40604013}, {50, 0x40604001},
        {52, 0x40604005}, {54, 0x40604002}, {56, 0x40604004}, {83, 0x40604003},
    };
    int mapped = 0;
    // Runs one past each end of the byte range, so -1 and 256 must give 0 just like unlisted codes
    // such as 51.
    for (int code = -1; code <= 256; ++code) {
        u32 expected = 0;
        for (const auto& entry : table) {
            if (entry.first == code) expected = entry.second;
        }
        EXPECT_EQ(expected, CVesk::CInputMapper::GetInputId(code)) << code;
        mapped += CVesk::CInputMapper::GetInputId(code) != 0 ? 1 : 0;
    }
    EXPECT_EQ(14, mapped);
}

TEST(CVeskPlayerTest, FactoryMakesReadersAndSoundsAndDeletesThem) {
    CVesk::CVeskFactory factory;
    vesk::FileReader* reader = factory.MakeFileReader();
    EXPECT_NE(nullptr, dynamic_cast<CVesk::CVeskFileReader*>(reader));
    // The factory made the object, so it is handed back to the factory rather than deleted here.
    factory.Delete(reader);
    vesk::Sound* sound = factory.MakeSound();
    auto* ours = dynamic_cast<CVesk::CVeskSound*>(sound);
    ASSERT_NE(nullptr, ours);
    // This test has no disc fixture and writes no file, yet Load answers 0 and keeps the name.
    EXPECT_EQ(0, sound->Load("menus/click.wav"));
    EXPECT_STREQ("menus/click.wav", ours->GetName().c_str());
    factory.Delete(sound);
    // Null is accepted for five kinds of object; the casts pick the overload, which a bare nullptr
    // could not.
    factory.Delete(static_cast<vesk::FileReader*>(nullptr));
    factory.Delete(static_cast<vesk::Sound*>(nullptr));
    factory.Delete(static_cast<vesk::Gradient*>(nullptr));
    factory.Delete(static_cast<vesk::Texture*>(nullptr));
    factory.Delete(static_cast<vesk::DataProvider*>(nullptr));
}
