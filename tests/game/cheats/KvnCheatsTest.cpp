// The developer cheats: the switches read from the settings' "Cheats"
// section, the on-screen log made once, and the chord ("minus" pressed while
// "2" is held, any controller).
#include "game/cheats/KvnCheats.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/core/Cheats.h"
#include "base/core/DebugLog.h"
#include "base/files/MemoryFile.h"
#include "base/input/InputController.h"
#include "base/input/InputMapper.h"
#include "base/xml/Settings.h"

namespace {

// Exercises the cheats code through process-wide objects: Settings, Cheats, DebugLog and
// InputController. Because these outlive a test, each test first puts the state it needs in place.
// The settings tests feed XML to Settings through Load, then compare what KvnCheats::ReadSettings
// reports, flattened by Read into one string. The chord test puts its own mapper into the input
// controller, fills it row by row, asks KvnCheats::CheatToggleCallback and takes the mapper out
// again.
class KvnCheatsSettingsTest : public testing::Test {
protected:
    void SetUp() override { Settings::Instance()->Exit(); }
    void TearDown() override { Settings::Instance()->Exit(); }
    void Load(const std::string& text) {
        // The file reads from the copy held in the fixture, not from the argument, so the bytes
        // stay alive after Load returns.
        texts.push_back(text);
        std::string& kept = texts.back();
        MemoryFile file(reinterpret_cast<unsigned char*>(kept.data()), u32(kept.size()), false);
        Settings::Instance()->Load(file);
    }
    // Entries are joined in the order reported, so a comparison checks order as well as content: a
    // switched on and c switched off give "a=on;c=off;". No entries give an empty string.
    static std::string Read() {
        std::vector<KvnCheats::Entry> entries;
        KvnCheats::ReadSettings(entries);
        std::string out;
        for (const KvnCheats::Entry& e : entries) out += std::string(e.name.c_str()) + (e.enabled ? "=on;" : "=off;");
        return out;
    }
    std::vector<std::string> texts;
};

TEST_F(KvnCheatsSettingsTest, SwitchesAsTheSettingsListThem) {
    struct Row {
        const char* why;
        const char* text;
        const char* expected;
    };
    const Row rows[] = {
        {"no section", "<Config><Common><Cheat name=\"a\" enabled=\"true\"/></Common></Config>", ""},
        {"an empty section", "<Config><Cheats/></Config>", ""},
        {"true in any case",
         "<Config><Cheats><Cheat name=\"a\" enabled=\"TRUE\"/><Cheat name=\"b\" enabled=\"True\"/>"
         "<Cheat name=\"c\" enabled=\"false\"/><Cheat name=\"d\" enabled=\"yes\"/></Cheats></Config>",
         "a=on;b=on;c=off;d=off;"},
        {"no name, no enabled, another tag: skipped",
         "<Config><Cheats><Cheat enabled=\"true\"/><Cheat name=\"x\"/><Other name=\"y\" enabled=\"true\"/>"
         "<Cheat name=\"z\" enabled=\"true\"/></Cheats></Config>",
         "z=on;"},
        {"an empty name is a name", "<Config><Cheats><Cheat name=\"\" enabled=\"true\"/></Cheats></Config>", "=on;"},
        {"children of deeper elements too",
         "<Config><Cheats><Group><Cheat name=\"deep\" enabled=\"true\"/></Group></Cheats></Config>", "deep=on;"},
    };
    for (const Row& row : rows) {
        // Loaded documents add up, so without this Exit a row would also report the switches of
        // the rows before it. It comes before the clear so that the settings let go of a document
        // before its text is freed.
        Settings::Instance()->Exit();
        texts.clear();
        Load(row.text);
        EXPECT_EQ(row.expected, Read()) << row.why;
    }
}

TEST_F(KvnCheatsSettingsTest, EveryDocumentIsRead) {
    Load("<Config><Cheats><Cheat name=\"a\" enabled=\"true\"/></Cheats></Config>");
    Load("<Config><Cheats><Cheat name=\"b\" enabled=\"false\"/></Cheats></Config>");
    const std::string read = Read();
    // Searching for each switch leaves open which document is reported first.
    EXPECT_NE(std::string::npos, read.find("a=on;")) << read;
    EXPECT_NE(std::string::npos, read.find("b=off;")) << read;
}

TEST_F(KvnCheatsSettingsTest, InitWithoutTheSectionMakesOnlyTheRegistry) {
    Load("<Config><Common/></Config>");
    KvnCheats::Init();
    ASSERT_NE(nullptr, Cheats::instance.load());
    EXPECT_FALSE(Cheats::Instance()->IsEnabled("anything"));
    // Switches listed in the settings change nothing either.
    Load("<Config><Cheats><Cheat name=\"anything\" enabled=\"TRUE\"/></Cheats></Config>");
    // The settings now enable the very name asked for below, so a registry filled from them would
    // answer true.
    KvnCheats::Init();
    EXPECT_FALSE(Cheats::Instance()->IsEnabled("anything"));
    KvnCheats::Render();
    KvnCheats::Exit();
}

TEST(KvnCheatsLogTest, TheFirstUpdateAloneMakesTheOnScreenLog) {
    DebugLog::AtExit();
    // The flag is static and may still be set by an earlier update in this process; both it and
    // the log must be reset for the next call to count as the first.
    KvnCheats::hasOnScreenLog = false;
    KvnCheats::Update(1.0f / 60.0f);
    EXPECT_TRUE(KvnCheats::hasOnScreenLog);
    EXPECT_NE(nullptr, DebugLog::instance.load());
    // Gone again: a second update must not make another.
    DebugLog::AtExit();
    KvnCheats::Update(1.0f / 60.0f);
    EXPECT_EQ(nullptr, DebugLog::instance.load());
    // The flag outlives the log. An update that looked at the null instance instead of the flag
    // would have made a second log.
    EXPECT_TRUE(KvnCheats::hasOnScreenLog);
}

// Answers the two chord inputs from a table, for the player asked for.
class KvnCheatsChordMapper : public InputMapper {
public:
    float ReadInput(unsigned id, int player, int) override {
        // Recorded before the lookup, so reads of ids outside the table are checked for their
        // player too. An id listed with 0 is answered with 0; only an unlisted one is passed on as
        // not handled.
        players.push_back(player);
        auto it = values.find(id);
        return it != values.end() ? it->second : NOT_HANDLED;
    }
    std::map<unsigned, float> values;
    std::vector<int> players;
};

TEST(KvnCheatsChordTest, MinusPressedWhileTwoIsHeld) {
    InputController* input = InputController::Instance();
    // The ids the default mapper gives the names; set only where missing.
    const std::pair<const char*, unsigned> names[] = {
        {"gamepad/event down minus", 0x40034127}, {"gamepad/button 2", 0x40034105},
        {"gamepad/event down 2", 0x40034125},     {"gamepad/button minus", 0x40034107},
    };
    unsigned ids[4] = {};
    for (int i = 0; i < 4; ++i) {
        // An id already registered under the name wins over the literal, so the mapper's table
        // uses the same ids as the controller.
        if (!input->FindInputId(names[i].first, ids[i])) {
            input->SetInputId(names[i].first, names[i].second);
            ids[i] = names[i].second;
        }
    }
    const unsigned downMinus = ids[0], heldTwo = ids[1], downTwo = ids[2], heldMinus = ids[3];
    auto* mapper = new KvnCheatsChordMapper();
    // Higher priorities are asked first, so this mapper answers ahead of one such as
    // InputMapperGame with its 128.
    mapper->priority = 255;
    input->RegisterInputMapper("kvn cheats chord test", mapper);
    input->SyncLookupTable();
    struct Row {
        const char* why;
        float downMinus, heldTwo, downTwo, heldMinus;
        bool expected;
    };
    // True is expected exactly where downMinus and heldTwo are both 1. Order matters: with 0, 1,
    // 1, 1 both buttons are down, but minus was there first, so the chord does not fire.
    const Row rows[] = {
        {"minus pressed, 2 held", 1, 1, 0, 1, true},
        {"both pressed in one frame", 1, 1, 1, 1, true},
        {"minus pressed alone", 1, 0, 0, 1, false},
        {"2 held alone", 0, 1, 0, 0, false},
        {"2 pressed while minus held", 0, 1, 1, 1, false},
        {"nothing", 0, 0, 0, 0, false},
    };
    for (const Row& row : rows) {
        // All four ids are written for every row, zeros included, so nothing carries over and none
        // of them falls through to another mapper.
        mapper->values = {{downMinus, row.downMinus}, {heldTwo, row.heldTwo}, {downTwo, row.downTwo},
                          {heldMinus, row.heldMinus}};
        mapper->players.clear();
        EXPECT_EQ(row.expected, KvnCheats::CheatToggleCallback(false)) << row.why;
        // The chord must ask for player -1, meaning any controller, and not for one particular
        // player.
        for (int player : mapper->players) EXPECT_EQ(-1, player) << row.why;
    }
    // The controller is shared, so a mapper left behind would keep answering these ids in later
    // tests.
    input->UnregisterInputMapper("kvn cheats chord test");
    input->SyncLookupTable();
}

}  // namespace
