// The game's input ids answered from the remotes' raw inputs: which raw input
// of which remote each id reads (a scripted remote answers every raw id with
// a number naming the id and the player), the sticks' thresholds, the
// start-up "any button", the ids left to the next mapper, and one run through
// the real default mapper and remote stand-in.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "base/input/GamepadInputWii.h"
#include "base/input/InputController.h"
#include "base/input/InputMapperDefault.h"
#include "game/console/InputMapperGame.h"
#include "platform/wpad/WPADHost.h"

namespace {

constexpr float kNotFound = -1000000.0f;

// The default mapper's raw ids, written out by hand (checked against its
// names below).
constexpr unsigned kHeldA = 0x40034109;
constexpr unsigned kUp = 0x40034120, kDown = 0x40034121, kLeft = 0x40034122, kRight = 0x40034123;
constexpr unsigned kOne = 0x40034124, kTwo = 0x40034125, kPlus = 0x40034126, kMinus = 0x40034127;
constexpr unsigned kHome = 0x40034128, kA = 0x40034129, kB = 0x4003412A, kC = 0x4003412B, kZ = 0x4003412C;
constexpr unsigned kStickX = 0x40034020, kStickY = 0x40034021;

// The remote group answered from a table; any other raw id and player reads
// as 10 x (the id's low 12 bits) + player, so an answer tells what was read.
class NamingRemote : public InputMapper {
public:
    float ReadInput(unsigned id, int player, int) override {
        if ((id >> 16) != 0x4003) return NOT_HANDLED;
        auto it = values.find({id, player});
        if (it != values.end()) return it->second;
        return zeroes ? 0.0f : Code(id, player);
    }
    static float Code(unsigned id, int player) { return float((id & 0xFFF) * 10 + unsigned(player)); }
    std::map<std::pair<unsigned, int>, float> values;
    bool zeroes = false;  // unset ids read 0 instead
};

class Constant : public InputMapper {
public:
    float ReadInput(unsigned, int, int) override { return 7.0f; }
};

class InputMapperGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        InputController::AtExit();
        remote = new NamingRemote();
        next = new Constant();
        next->priority = 1;  // asked after "game"
        controller().RegisterInputMapper("aaa", remote);
        controller().RegisterInputMapper("game", new InputMapperGame());
        controller().RegisterInputMapper("next", next);
    }
    void TearDown() override {
        for (const char* name : {"aaa", "game", "next"}) controller().UnregisterInputMapper(name);
        InputController::AtExit();
    }
    static InputController& controller() { return *InputController::Instance(); }
    static float Read(unsigned id, int player) { return controller().ReadInput(id, player, 0); }

    NamingRemote* remote = nullptr;
    Constant* next = nullptr;
};

TEST_F(InputMapperGameTest, EachIdReadsItsRawInputOfTheRightRemote) {
    struct Row {
        unsigned id;
        unsigned raw;
        bool remoteZero;  // read from controller 0 whatever the player
    };
    const Row rows[] = {
        {0x40514000, kA, false},     {0x40514001, kB, false},     {0x40514002, kLeft, false},
        {0x40514003, kUp, false},    {0x40514004, kRight, false}, {0x40514005, kDown, false},
        {0x40544000, kOne, false},   {0x40554000, kA, true},      {0x40554001, kB, true},
        {0x40554002, kA, true},      {0x40554003, kLeft, true},   {0x40554004, kUp, true},
        {0x40554005, kRight, true},  {0x40554006, kDown, true},   {0x40564000, kA, true},
        {0x40574000, kA, true},      {0x40584000, kA, true},      {0x40594000, kB, true},
        {0x40604000, kA, false},     {0x40604001, kA, false},     {0x40604002, kB, false},
        {0x40604003, kA, false},     {0x40604004, kTwo, false},   {0x40604005, kOne, false},
        {0x40604006, kMinus, false}, {0x40604008, kPlus, false},  {0x40604010, kLeft, false},
        {0x40604011, kUp, false},    {0x40604012, kRight, false}, {0x40604013, kDown, false},
        {0x40604015, kA, false},     {0x40604016, kHeldA, false},
    };
    for (const Row& r : rows) {
        for (int player : {2, 3}) {
            EXPECT_EQ(NamingRemote::Code(r.raw, r.remoteZero ? 0 : player), Read(r.id, player))
                << std::hex << r.id << std::dec << " player " << player;
        }
        EXPECT_EQ(NamingRemote::Code(r.raw, 0), Read(r.id, -1)) << std::hex << r.id << " player -1";
    }
    EXPECT_EQ(0.0f, Read(0x40604007, 1));
    EXPECT_EQ(0.0f, Read(0x40604009, 1));
}

// Beyond 0.6, not at it; always controller 0's stick.
TEST_F(InputMapperGameTest, SticksCountOnlyBeyondTheThreshold) {
    struct Row {
        unsigned id;
        unsigned axis;
        float value;
        float expected;
    };
    const Row rows[] = {
        {0x40554007, kStickY, 0.6f, 0.0f},   {0x40554007, kStickY, 0.61f, 1.0f}, {0x40554007, kStickY, -0.9f, 0.0f},
        {0x40554008, kStickY, -0.6f, 0.0f},  {0x40554008, kStickY, -0.61f, 1.0f}, {0x40554008, kStickY, 0.9f, 0.0f},
        {0x40554009, kStickX, -0.6f, 0.0f},  {0x40554009, kStickX, -0.7f, 1.0f}, {0x40554010, kStickX, 0.6f, 0.0f},
        {0x40554010, kStickX, 1.0f, 1.0f},   {0x40554010, kStickY, 1.0f, 0.0f},
    };
    remote->zeroes = true;
    for (const Row& r : rows) {
        remote->values.clear();
        remote->values[{r.axis, 0}] = r.value;
        remote->values[{r.axis, 2}] = 1.0f;  // another remote's stick does not count
        EXPECT_EQ(r.expected, Read(r.id, 2)) << std::hex << r.id << std::dec << " at " << r.value;
    }
}

TEST_F(InputMapperGameTest, StartupAnyButtonOfAnyRemote) {
    struct Row {
        const char* what;
        unsigned raw;
        int remote;
        float expected;
    };
    const Row rows[] = {
        {"controller 3 plus", kPlus, 3, 1.0f}, {"HOME", kHome, 0, 0.0f},     {"the Nunchuk's c", kC, 1, 1.0f},
        {"z", kZ, 2, 1.0f},                    {"held a only", kHeldA, 0, 0.0f}, {"2", kTwo, 0, 1.0f},
        {"minus", kMinus, 3, 1.0f},            {"up", kUp, 0, 1.0f},
    };
    remote->zeroes = true;
    for (const Row& r : rows) {
        remote->values.clear();
        remote->values[{r.raw, r.remote}] = 1.0f;
        EXPECT_EQ(r.expected, Read(0x40614000, 0)) << r.what;
    }
    remote->values.clear();
    EXPECT_EQ(0.0f, Read(0x40614000, 0)) << "nothing pressed";
}

TEST_F(InputMapperGameTest, UnansweredIdsFallThroughToTheNextMapper) {
    InputMapperGame mapper;
    for (unsigned id : {0x40604014u, 0x40524000u, 0x40514006u, 0x40544001u, 0x4055400Au, 0x4055400Fu, 0x40554011u,
                        0x4060400Au, 0x40604017u, 0x40614001u, 0x40564001u, 0x40594001u, 0x40624000u}) {
        EXPECT_EQ(7.0f, Read(id, 0)) << std::hex << id;
        EXPECT_EQ(kNotFound, mapper.ReadInput(id, 0, 0)) << std::hex << id;
    }
    EXPECT_EQ(128u, mapper.priority);
    EXPECT_FALSE(mapper.StartInput(0x40514000));
    EXPECT_FALSE(mapper.StopInput(0x40514000));
}

// The raw ids above are the default mapper's names, and a remote of the
// stand-in reaches the game's ids through it.
TEST(InputMapperGameDefaultTest, RealRemotesThroughTheDefaultMapper) {
    InputController::AtExit();
    GamepadInputWii::AtExit();
    WPADHostReset();
    InputController* controller = InputController::Instance();
    GamepadInputWii::Instance()->Init();
    controller->RegisterInputMapper("default", new InputMapperDefault());
    controller->RegisterInputMapper("game", new InputMapperGame());
    const std::pair<const char*, unsigned> names[] = {
        {"gamepad/button a", kHeldA},       {"gamepad/event down up", kUp},     {"gamepad/event down down", kDown},
        {"gamepad/event down left", kLeft}, {"gamepad/event down right", kRight}, {"gamepad/event down 1", kOne},
        {"gamepad/event down 2", kTwo},     {"gamepad/event down plus", kPlus}, {"gamepad/event down minus", kMinus},
        {"gamepad/event down home", kHome}, {"gamepad/event down a", kA},       {"gamepad/event down b", kB},
        {"gamepad/event down c", kC},       {"gamepad/event down z", kZ},       {"gamepad/stick x", kStickX},
        {"gamepad/stick y", kStickY},
    };
    for (const auto& [name, id] : names) {
        unsigned found = 0;
        EXPECT_TRUE(controller->FindInputId(name, found)) << name;
        EXPECT_EQ(id, found) << name;
    }
    std::string error;
    ASSERT_TRUE(WPADHostLoadScriptText("0 3 plus 0 0\n"
                                       "1 3 none\n"
                                       "1 0 home\n"
                                       "2 0 a 0 0 dev=1 stick=0,0.6\n"
                                       "3 0 a 0 0 dev=1 stick=0,0.7\n",
                                       &error))
        << error;
    const float expected[][3] = {
        // any button, confirm (0x40554000), stick up (0x40554007)
        {1.0f, 0.0f, 0.0f},  // controller 3 presses plus
        {0.0f, 0.0f, 0.0f},  // controller 0 presses HOME
        {1.0f, 1.0f, 0.0f},  // controller 0 presses a, the stick at 0.6
        {0.0f, 0.0f, 1.0f},  // a held, the stick at 0.7
    };
    for (int frame = 0; frame < 4; ++frame) {
        GamepadInputWii::Instance()->Update(1.0f / 60.0f);
        EXPECT_EQ(expected[frame][0], controller->ReadInput(0x40614000, 0, 0)) << "frame " << frame;
        EXPECT_EQ(expected[frame][1], controller->ReadInput(0x40564000, 2, 0)) << "frame " << frame;
        EXPECT_EQ(expected[frame][2], controller->ReadInput(0x40554007, 3, 0)) << "frame " << frame;
    }
    controller->UnregisterInputMapper("game");
    controller->UnregisterInputMapper("default");
    InputController::AtExit();
    GamepadInputWii::AtExit();
    WPADHostReset();
}

}  // namespace
