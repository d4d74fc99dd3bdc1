/*
 * Checks how InputMapperHalcyrum turns the action ids of group 0x4010 into reads of a remote,
 * including modifiers, signs and ids it declines. Tests put raw button and stick values into
 * ScriptedRemote, ask the shared InputController for an action id and compare the number. The
 * controller asks its mappers in the order of their names and goes on when one answers not
 * handled; the mapper under test fetches its raw values through that same controller. The last
 * test uses the default mapper and a scripted device in place of the table, and there the gamepad
 * has to be updated before each round of reads.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/input/GamepadInputWii.h"
#include "base/input/InputController.h"
#include "base/input/InputMapperDefault.h"
#include "base/input/KeyboardInput.h"
#include "base/input/MouseInput.h"
#include "engine/input/InputMapperHalcyrum.h"
#include "platform/wpad/WPADHost.h"

namespace {

// A mapper's answer for an id it does not serve. It lies far outside the -1 to 1 that the actions
// give, so it cannot be mistaken for a value.
constexpr float kNotHandled = -1000000.0f;

// Raw remote ids as the default mapper numbers them, written out by hand.
constexpr unsigned kStickX = 0x40034020, kStickY = 0x40034021;
// kDown is the pad's down direction. The names below with something after kDown, such as kDownA,
// are press events of a button.
constexpr unsigned kUp = 0x40034100, kDown = 0x40034101, kLeft = 0x40034102, kRight = 0x40034103;
constexpr unsigned kA = 0x40034109, kB = 0x4003410A, kC = 0x4003410B, kZ = 0x4003410C;
// Press events lie 0x20 above the held state of the same button: kA is 0x40034109 and kDownA is
// 0x40034129.
constexpr unsigned kDown1 = 0x40034124, kDown2 = 0x40034125, kDownPlus = 0x40034126, kDownMinus = 0x40034127;
constexpr unsigned kDownHome = 0x40034128, kDownA = 0x40034129, kDownB = 0x4003412A, kDownZ = 0x4003412C;

// A remote made of a table: answers the gamepad group from `values` (0 for
// ids not set) and logs every id and player it is asked for. Registered as
// "aaa", it is asked before "halcyrum".
class ScriptedRemote : public InputMapper {
public:
    float ReadInput(unsigned id, int player, int) override {
        // Logged before the group check, so declined ids are in the lists too. A test that wants
        // just the raw reads has to call the halcyrum mapper directly.
        reads.push_back(id);
        players.push_back(player);
        // The group is the upper half of the id: 0x40034109 >> 16 is 0x4003. Declining the other
        // groups lets action ids through to the mappers behind this one.
        if ((id >> 16) != 0x4003) {
            return NOT_HANDLED;
        }
        auto it = values.find(id);
        // An id missing from the table counts as a button not held. It is answered with 0, not
        // declined, so no later mapper gets to see it.
        return it != values.end() ? it->second : 0.0f;
    }
    std::map<unsigned, float> values;
    std::vector<unsigned> reads;
    std::vector<int> players;
};

// Gives the same answer for each id. Registered behind the others, it shows which ids they let
// through.
class Constant : public InputMapper {
public:
    explicit Constant(float value) : value(value) {}
    float ReadInput(unsigned, int, int) override { return value; }
    float value;
};

class InputMapperHalcyrumTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Drops the controller an earlier test may have left, so the mappers registered here are
        // the ones taking part.
        InputController::AtExit();
        remote = new ScriptedRemote();
        controller().RegisterInputMapper("aaa", remote);
        controller().RegisterInputMapper("halcyrum", new InputMapperHalcyrum());
    }
    void TearDown() override {
        controller().UnregisterInputMapper("aaa");
        controller().UnregisterInputMapper("halcyrum");
        // One test registers "zzz"; after the others this call has to cope with a name that is not
        // there.
        controller().UnregisterInputMapper("zzz");
        InputController::AtExit();
    }
    static InputController& controller() { return *InputController::Instance(); }
    // Bypasses the controller's search, so a test sees the mapper's own answer, including not
    // handled.
    InputMapper* halcyrum() { return controller().FindInputMapper("halcyrum"); }
    // Replaces the whole table, stick values included: afterwards the given ids read 1 and the
    // rest of the remote reads 0.
    void Hold(std::initializer_list<unsigned> ids) {
        remote->values.clear();
        for (unsigned id : ids) remote->values[id] = 1.0f;
    }

    // Kept for filling the table and reading the logs; to be used until TearDown unregisters the
    // mapper.
    ScriptedRemote* remote = nullptr;
};

TEST_F(InputMapperHalcyrumTest, NamesTheElevenActionsOfItsGroup) {
    const std::pair<unsigned, const char*> names[] = {
        {0x40104000, "halcyrum/camera rotate x"},     {0x40104001, "halcyrum/camera rotate y"},
        {0x40104002, "halcyrum/camera move x"},       {0x40104003, "halcyrum/camera move y"},
        {0x40104004, "halcyrum/camera strafe x"},     {0x40104005, "halcyrum/camera strafe y"},
        {0x40104006, "halcyrum/camera move speed"},   {0x40104020, "halcyrum/output panel show"},
        {0x40104021, "halcyrum/output panel hide"},   {0x40104022, "halcyrum/output panel previous"},
        {0x40104023, "halcyrum/output panel next"},
    };
    for (const auto& [id, name] : names) {
        EXPECT_STREQ(name, controller().GetInputName(id)) << std::hex << id;
    }
    // The id is served all the same, as the navigation test shows; it merely has no name.
    EXPECT_STREQ("unknown", controller().GetInputName(0x40104024)) << "the browser's ids have no names";
    unsigned group = 0;
    ASSERT_TRUE(controller().FindGroupId("halcyrum", group));
    // The group is the upper half of the action ids: 0x40104000 >> 16.
    EXPECT_EQ(0x4010u, group);
}

// The camera and output-panel actions under held buttons.
TEST_F(InputMapperHalcyrumTest, ActionsFollowTheModifiers) {
    struct Case {
        std::vector<unsigned> held;
        unsigned id;
        float expected;
    };
    // One combination can drive several actions: Z with left gives -1 for strafe x and 1 for panel
    // previous, while move x stays 0. Up is -1 for moving and strafing but 1 for the move speed.
    const Case cases[] = {
        // moving: the pad alone; left and up win
        {{kLeft}, 0x40104002, -1.0f},
        {{kRight}, 0x40104002, 1.0f},
        {{kLeft, kRight}, 0x40104002, -1.0f},
        {{}, 0x40104002, 0.0f},
        {{kUp}, 0x40104003, -1.0f},
        {{kDown}, 0x40104003, 1.0f},
        {{kUp, kDown}, 0x40104003, -1.0f},
        {{kZ, kLeft}, 0x40104002, 0.0f},
        {{kC, kLeft}, 0x40104002, 0.0f},
        {{kC, kUp}, 0x40104003, 0.0f},
        // strafing: only while Z is held
        {{kZ, kLeft}, 0x40104004, -1.0f},
        {{kZ, kRight}, 0x40104004, 1.0f},
        {{kLeft}, 0x40104004, 0.0f},
        {{kZ, kUp}, 0x40104005, -1.0f},
        {{kZ, kDown}, 0x40104005, 1.0f},
        {{kC, kDown}, 0x40104005, 0.0f},
        // move speed: only while C is held, up is faster
        {{kC, kUp}, 0x40104006, 1.0f},
        {{kC, kDown}, 0x40104006, -1.0f},
        {{kC, kUp, kDown}, 0x40104006, 1.0f},
        {{kZ, kUp}, 0x40104006, 0.0f},
        {{kUp}, 0x40104006, 0.0f},
        // output panel: Z plus a button
        {{kZ, kA}, 0x40104020, 1.0f},
        {{kA}, 0x40104020, 0.0f},
        {{kZ, kB}, 0x40104021, 1.0f},
        {{kB}, 0x40104021, 0.0f},
        {{kZ, kLeft}, 0x40104022, 1.0f},
        {{kZ, kRight}, 0x40104022, 0.0f},
        {{kZ, kRight}, 0x40104023, 1.0f},
        {{kC, kRight}, 0x40104023, 0.0f},
    };
    for (const Case& c : cases) {
        // Without this the buttons of the previous case would still be held.
        remote->values.clear();
        for (unsigned id : c.held) remote->values[id] = 1.0f;
        EXPECT_EQ(c.expected, controller().ReadInput(c.id, 0, 0))
            << std::hex << c.id << " with " << c.held.size() << " held";
    }
}

TEST_F(InputMapperHalcyrumTest, StickRotatesWithYInverted) {
    remote->values[kStickX] = 0.25f;
    remote->values[kStickY] = 0.75f;
    EXPECT_EQ(0.25f, controller().ReadInput(0x40104000, 0, 0));
    // The comparison can be exact: 0.75 has an exact float value and only its sign changes.
    EXPECT_EQ(-0.75f, controller().ReadInput(0x40104001, 0, 0));
    remote->values[kZ] = 1.0f;
    remote->values[kC] = 1.0f;
    EXPECT_EQ(0.25f, controller().ReadInput(0x40104000, 0, 0)) << "no modifier changes the stick";
}

// Each navigation id reads exactly its one raw input: set alone it gives 1,
// and no other raw input moves it.
TEST_F(InputMapperHalcyrumTest, NavigationIdsReadTheirRawInput) {
    // Several ids share one raw input: 0x40104026 and 0x40104034 both read kLeft. The directions
    // read the held state, the buttons their press event. The ids have gaps, as 0x40104029 is
    // followed by 0x40104030.
    const std::pair<unsigned, unsigned> rows[] = {
        {0x40104024, kDownMinus}, {0x40104025, kDownB},    {0x40104026, kLeft},      {0x40104027, kRight},
        {0x40104028, kUp},        {0x40104029, kDown},     {0x40104030, kDownA},     {0x40104031, kDown1},
        {0x40104032, kDownPlus},  {0x40104033, kDownB},    {0x40104034, kLeft},      {0x40104035, kRight},
        {0x40104036, kUp},        {0x40104037, kDown},     {0x40104038, kDownPlus},  {0x40104039, kDownMinus},
        {0x40104040, kDown1},     {0x40104041, kDown2},    {0x40104042, kDownHome},  {0x40104043, kDownZ},
    };
    const unsigned everyRaw[] = {kUp,    kDown,     kLeft,      kRight, kA,       kB,     kC,     kZ,
                                 kDown1, kDown2,    kDownPlus,  kDownMinus, kDownHome, kDownA, kDownB, kDownZ};
    for (const auto& [id, raw] : rows) {
        Hold({raw});
        EXPECT_EQ(1.0f, controller().ReadInput(id, 0, 0)) << std::hex << id;
        remote->values.clear();
        for (unsigned other : everyRaw) {
            // The held forms are in the list too, so a button being down must not count as its
            // press: for kDownA the table has kA at 1 and the answer is still 0.
            if (other != raw) remote->values[other] = 1.0f;
        }
        EXPECT_EQ(0.0f, controller().ReadInput(id, 0, 0)) << std::hex << id << " with everything else held";
    }
}

TEST_F(InputMapperHalcyrumTest, UnlistedIdsOfTheGroupFallThroughToLaterMappers) {
    // Taken from the gaps and edges of the listed ranges: 0x4010402A follows the listed
    // 0x40104029, 0x40104044 follows the last listed id, and 0x40100000 and 0x4010FFFF are the
    // ends of the group.
    const unsigned unlisted[] = {0x40104007, 0x40104010, 0x4010401F, 0x4010402A, 0x4010402F,
                                 0x4010403A, 0x4010403F, 0x40104044, 0x40100000, 0x4010FFFF};
    // Many buttons are held so that an id wrongly wired to one of them would give a value and not
    // pass unnoticed.
    Hold({kZ, kC, kUp, kLeft, kA, kB, kDownA, kDownB});
    for (unsigned id : unlisted) {
        EXPECT_EQ(kNotHandled, halcyrum()->ReadInput(id, 0, 0)) << std::hex << id;
    }
    // The name sorts behind "halcyrum", so this mapper gets the ids that one declines.
    controller().RegisterInputMapper("zzz", new Constant(7.0f));
    for (unsigned id : unlisted) {
        EXPECT_EQ(7.0f, controller().ReadInput(id, 0, 0)) << std::hex << id;
    }
    // Z and up are still held from above, hence -1; a 7 would mean that the controller had gone
    // past halcyrum.
    EXPECT_EQ(-1.0f, controller().ReadInput(0x40104005, 0, 0)) << "listed ids stay with halcyrum";
}

TEST_F(InputMapperHalcyrumTest, OtherGroupsAnswerNotHandledWithoutReadingTheRemote) {
    Hold({kZ, kC});
    // Includes near misses of 0x4010, such as 0x40114000 and 0x00104000, so the whole upper half
    // has to match.
    for (unsigned id : {0x40034109u, 0x40114000u, 0x40004000u, 0x00104000u, 0x40014001u, 0xFFFFFFFFu}) {
        remote->reads.clear();
        // Asked directly, because the controller would put the id to the remote first and the log
        // would not be empty.
        EXPECT_EQ(kNotHandled, halcyrum()->ReadInput(id, 0, 0)) << std::hex << id;
        EXPECT_TRUE(remote->reads.empty()) << std::hex << id;
    }
}

TEST_F(InputMapperHalcyrumTest, AnyPlayerReadsRemoteZeroAndPlayersPassThrough) {
    remote->players.clear();
    halcyrum()->ReadInput(0x40104004, -1, 0);
    // Keeps the loop below from passing on an empty log.
    ASSERT_FALSE(remote->players.empty());
    for (int player : remote->players) EXPECT_EQ(0, player);
    // Removes the zeros of the first read, which would fail the check for player 2.
    remote->players.clear();
    halcyrum()->ReadInput(0x40104004, 2, 0);
    for (int player : remote->players) EXPECT_EQ(2, player);
}

// Through the real default mapper and a scripted remote with Nunchuk.
TEST(InputMapperHalcyrumDeviceTest, ReadsTheRemoteThroughTheDefaultMapper) {
    // This test has no fixture. Controller, gamepad and remotes are process-wide, so it resets
    // them itself here and again at the end.
    InputController::AtExit();
    GamepadInputWii::AtExit();
    WPADHostReset();
    std::string error;
    // Each line is one poll: Z and left with the stick at 0.5, 0.25, then C and up, then A.
    ASSERT_TRUE(WPADHostLoadScriptText("0 0 z+left 0 0 dev=1 stick=0.5,0.25\n"
                                       "1 0 c+up 0 0\n"
                                       "2 0 a 0 0\n",
                                       &error))
        << error;
    GamepadInputWii::Instance()->Init();
    InputController* controller = InputController::Instance();
    controller->RegisterInputMapper("default", new InputMapperDefault());
    controller->RegisterInputMapper("halcyrum", new InputMapperHalcyrum());
    // One call moves the script on by one poll. The gamepad goes first, so that the controller
    // works with this poll's buttons.
    auto frame = [&] {
        GamepadInputWii::Instance()->Update(1.0f / 60);
        controller->Update(1.0f / 60);
    };
    frame();
    EXPECT_EQ(-1.0f, controller->ReadInput(0x40104004, -1, 0)) << "strafe x";
    EXPECT_EQ(0.0f, controller->ReadInput(0x40104002, -1, 0)) << "move x";
    EXPECT_EQ(1.0f, controller->ReadInput(0x40104022, -1, 0)) << "panel previous";
    EXPECT_FLOAT_EQ(0.5f, controller->ReadInput(0x40104000, -1, 0));
    EXPECT_FLOAT_EQ(-0.25f, controller->ReadInput(0x40104001, -1, 0));
    frame();
    EXPECT_EQ(1.0f, controller->ReadInput(0x40104006, -1, 0)) << "move speed";
    EXPECT_EQ(0.0f, controller->ReadInput(0x40104003, -1, 0)) << "move y";
    frame();
    // This id reads the press event of A, so it is 1 in the poll where A goes down and 0 in the
    // next.
    EXPECT_EQ(1.0f, controller->ReadInput(0x40104030, -1, 0)) << "browser select on the press";
    frame();
    EXPECT_EQ(0.0f, controller->ReadInput(0x40104030, -1, 0)) << "only in the frame of the press";
    controller->UnregisterInputMapper("halcyrum");
    controller->UnregisterInputMapper("default");
    InputController::AtExit();
    GamepadInputWii::AtExit();
    WPADHostReset();
}

}  // namespace
