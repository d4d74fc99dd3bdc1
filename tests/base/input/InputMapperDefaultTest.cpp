/*
 * Runs InputMapperDefault against the real gamepad, keyboard and mouse singletons and reads the
 * results back through InputController. Gamepad data comes from a script given to the WPAD host,
 * while keyboard and mouse data are set directly as incoming state. Each call of Frame updates the
 * devices and then the controller, and moves the script on by one frame. After that a test reads
 * values by numeric id or by name. The tests cover the id and name table, the button bits, the
 * gaps between ids, and a complete run from a script file.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "base/input/GamepadInputWii.h"
#include "base/input/InputController.h"
#include "base/input/InputMapperDefault.h"
#include "base/input/KeyboardInput.h"
#include "base/input/MouseInput.h"
#include "platform/wpad/WPADHost.h"

#include "tests/support/TestFolder.h"

namespace {

// Gives each test fresh devices, a fresh controller and an empty host script. All of these are
// global state, so anything held or loaded in one test would otherwise show up in the next.
class InputMapperDefaultTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override {
        // The mapper has to be unregistered while the controller still exists, because AtExit
        // deletes no mappers. The null check avoids creating a controller just to tear it down.
        if (InputController::instance.load() != nullptr) {
            InputController::Instance()->UnregisterInputMapper("default");
        }
        Reset();
    }
    static void Reset() {
        InputController::AtExit();
        GamepadInputWii::AtExit();
        KeyboardInput::AtExit();
        MouseInput::AtExit();
        WPADHostReset();
    }
    InputController& controller() { return *InputController::Instance(); }
    // The script may be loaded before or after this call, but it has to be there before the first
    // Frame, which plays script frame 0.
    void StartDefault() {
        GamepadInputWii::Instance()->Init();
        controller().RegisterInputMapper("default", new InputMapperDefault());
    }
    // Devices come first, so that the mappers and the reads that follow see the state of this
    // frame and not of the last one.
    void Frame() {
        GamepadInputWii::Instance()->Update(1.0f / 60);
        KeyboardInput::Instance()->Update(1.0f / 60);
        MouseInput::Instance()->Update(1.0f / 60);
        controller().Update(1.0f / 60);
    }
    // Goes through the name table and then the normal read, so one call checks both. For keyboard
    // inputs param carries the key code; player selects the remote for gamepad inputs.
    float Read(const char* name, int player = 0, int param = 0) {
        unsigned id = 0;
        EXPECT_TRUE(controller().FindInputId(name, id)) << name;
        return controller().ReadInput(id, player, param);
    }
};

TEST_F(InputMapperDefaultTest, NamesEveryRowOfTheTable) {
    StartDefault();
    struct Row {
        unsigned id;
        const char* name;
    };
    // Within the gamepad rows the low digits select the button: 0x40034100 is the held state of
    // button 0, 0x40034114 the release event of button 4 ("1"), and 0x4003412C the press event of
    // button 12 ("z").
    const Row rows[] = {
        {0x10011001, "system/capture screenshot"},
        {0x20011002, "console/down"},
        {0x40014003, "mouse/delta x"},
        {0x40014014, "mouse/event double click middle"},
        {0x40024006, "keyboard/sticky"},
        {0x40034000, "gamepad/buttons"},
        {0x40034032, "gamepad/acceleration z"},
        {0x40034100, "gamepad/button up"},
        {0x40034108, "gamepad/button home"},
        {0x40034109, "gamepad/button a"},
        {0x4003410C, "gamepad/button z"},
        {0x40034114, "gamepad/event up 1"},
        {0x40034120, "gamepad/event down up"},
        {0x4003412C, "gamepad/event down z"},
        {0x4003412E, "gamepad/aim x"},
        {0x40034131, "gamepad/aim delta y"},
    };
    for (const Row& row : rows) {
        EXPECT_STREQ(row.name, controller().GetInputName(row.id)) << std::hex << row.id;
    }
    unsigned group = 0;
    // Each expected group is the upper half of the ids above, for example 0x40024006 >> 16 =
    // 0x4002 for "keyboard".
    for (auto [name, expect] : {std::pair{"system", 0x1001u}, std::pair{"console", 0x2001u},
                                std::pair{"mouse", 0x4001u}, std::pair{"keyboard", 0x4002u},
                                std::pair{"gamepad", 0x4003u}}) {
        ASSERT_TRUE(controller().FindGroupId(name, group)) << name;
        EXPECT_EQ(expect, group) << name;
    }
}

TEST_F(InputMapperDefaultTest, GamepadIdsReadTheRemoteOfThePlayer) {
    StartDefault();
    std::string error;
    // Each script line gives frame, channel, buttons, then the pointer x and y, with optional
    // fields such as the attached device and its stick. Remote 0 holds A and HOME in frame 0 and
    // only HOME from frame 1. Remote 1 has an extension, which its Z button and stick are read
    // from.
    ASSERT_TRUE(WPADHostLoadScriptText("0 0 a+home 0.25 -0.5\n"
                                       "0 1 b+z 0 0 dev=1 stick=1,0\n"
                                       "1 0 home\n",
                                       &error))
        << error;
    Frame();
    EXPECT_FLOAT_EQ(1.0f, controller().ReadInput(0x40034109, -1, 0)) << "player -1 is remote 0";
    EXPECT_FLOAT_EQ(1.0f, Read("gamepad/button home"));
    EXPECT_FLOAT_EQ(0.0f, Read("gamepad/button b"));
    // Button masks are returned as floats. This loses nothing here, because a float holds every
    // integer up to 2^24 exactly and the masks use 16 bits.
    EXPECT_FLOAT_EQ(float(KPAD_BUTTON_A | KPAD_BUTTON_HOME), Read("gamepad/buttons"));
    EXPECT_FLOAT_EQ(1.0f, Read("gamepad/event down a"));
    EXPECT_FLOAT_EQ(0.25f, Read("gamepad/aim x"));
    EXPECT_FLOAT_EQ(-0.5f, Read("gamepad/aim y"));
    // The delta is the previous position minus the current one: 0 - 0.25 = -0.25. Moving right
    // therefore gives a negative value.
    EXPECT_FLOAT_EQ(-0.25f, Read("gamepad/aim delta x")) << "from the initial 0";
    EXPECT_FLOAT_EQ(1.0f, Read("gamepad/button b", 1));
    EXPECT_FLOAT_EQ(1.0f, Read("gamepad/button z", 1));
    EXPECT_FLOAT_EQ(1.0f, Read("gamepad/stick x", 1));
    EXPECT_FLOAT_EQ(0.0f, Read("gamepad/button a", 7)) << "no such remote";
    Frame();
    // Script frame 1 no longer lists A, so its release event fires, while HOME stays down without
    // a new event.
    EXPECT_FLOAT_EQ(1.0f, Read("gamepad/event up a"));
    EXPECT_FLOAT_EQ(0.0f, Read("gamepad/event down a"));
    EXPECT_FLOAT_EQ(1.0f, Read("gamepad/button home"));
    EXPECT_FLOAT_EQ(float(KPAD_BUTTON_A), Read("gamepad/events up"));
    // The line for frame 1 gives no pointer, so x keeps its 0.25 and the difference is 0.
    EXPECT_FLOAT_EQ(0.0f, Read("gamepad/aim delta x")) << "the pointer stayed";
}

// The default button table, written out by hand: index, name and the
// bit of the remote's button mask. A swapped pair of rows reads wrong here.
TEST_F(InputMapperDefaultTest, AllThirteenButtonsHaveTheirIdNameAndBit) {
    struct Button {
        unsigned index;
        const char* name;
        unsigned bit;
    };
    // The index is the offset into three runs of ids: 0x40034100 for held, 0x40034110 for released
    // and 0x40034120 for pressed. The bit is unrelated to the index, so both have to be right: "a"
    // has index 9 but bit 11.
    const Button buttons[13] = {{0, "up", 3},     {1, "down", 2},   {2, "left", 0},  {3, "right", 1}, {4, "1", 9},
                                {5, "2", 8},      {6, "plus", 4},   {7, "minus", 12}, {8, "home", 15}, {9, "a", 11},
                                {10, "b", 10},    {11, "c", 14},    {12, "z", 13}};
    // Press each button alone for one frame, then release it.
    std::string script = "0 0 0 0 0 dev=1\n";
    for (const Button& b : buttons) {
        char line[96];
        // Button i is pressed in frame 2i+1 and released in frame 2i+2. For "a" this writes "19 0
        // 0x0800" and "20 0 0". Frame 0 stays free for a state with nothing held.
        std::snprintf(line, sizeof line, "%u 0 0x%04x\n%u 0 0\n", 2 * b.index + 1, 1u << b.bit, 2 * b.index + 2);
        script += line;
    }
    std::string error;
    ASSERT_TRUE(WPADHostLoadScriptText(script, &error)) << error;
    StartDefault();

    for (const Button& b : buttons) {
        const std::string name = b.name;
        EXPECT_STREQ(("gamepad/button " + name).c_str(), controller().GetInputName(0x40034100 + b.index));
        EXPECT_STREQ(("gamepad/event up " + name).c_str(), controller().GetInputName(0x40034110 + b.index));
        EXPECT_STREQ(("gamepad/event down " + name).c_str(), controller().GetInputName(0x40034120 + b.index));
        unsigned id = 0;
        ASSERT_TRUE(controller().FindInputId(("gamepad/button " + name).c_str(), id)) << name;
        EXPECT_EQ(0x40034100 + b.index, id) << name;
    }

    Frame();  // frame 0: nothing held
    // The loop must follow the table order and call Frame exactly twice per button, or it would
    // drift away from the frames written into the script.
    for (const Button& b : buttons) {
        SCOPED_TRACE(b.name);
        Frame();  // pressed alone
        EXPECT_FLOAT_EQ(float(1u << b.bit), controller().ReadInput(0x40034000, 0, 0));
        // All thirteen buttons are read each time, so a bit wired to the wrong id fails twice:
        // once for the button that stays 0 and once for the one that reads 1.
        for (const Button& other : buttons) {
            const float expected = other.index == b.index ? 1.0f : 0.0f;
            EXPECT_FLOAT_EQ(expected, controller().ReadInput(0x40034100 + other.index, 0, 0)) << other.name;
            EXPECT_FLOAT_EQ(expected, controller().ReadInput(0x40034120 + other.index, 0, 0)) << other.name;
            EXPECT_FLOAT_EQ(0.0f, controller().ReadInput(0x40034110 + other.index, 0, 0)) << other.name;
        }
        Frame();  // released
        // Id 0x40034001 holds the mask of the buttons released in this frame, which is exactly the
        // bit that was pressed one frame earlier.
        EXPECT_FLOAT_EQ(float(1u << b.bit), controller().ReadInput(0x40034001, 0, 0));
        for (const Button& other : buttons) {
            const float expected = other.index == b.index ? 1.0f : 0.0f;
            EXPECT_FLOAT_EQ(0.0f, controller().ReadInput(0x40034100 + other.index, 0, 0)) << other.name;
            EXPECT_FLOAT_EQ(0.0f, controller().ReadInput(0x40034120 + other.index, 0, 0)) << other.name;
            EXPECT_FLOAT_EQ(expected, controller().ReadInput(0x40034110 + other.index, 0, 0)) << other.name;
        }
    }
}

// Serves every id with 5.
class Everything : public InputMapper {
public:
    // This never returns NOT_HANDLED, so any id that gets past the earlier mappers ends here.
    float ReadInput(unsigned, int, int) override { return 5.0f; }
};

TEST_F(InputMapperDefaultTest, GapsAreNotServedAndDisabledDefaultHidesHeldButtons) {
    StartDefault();
    std::string error;
    ASSERT_TRUE(WPADHostLoadScriptText("0 0 a\n", &error)) << error;
    Frame();
    // Not in the table: the gaps between rows.
    for (unsigned id : {0x40034003u, 0x4003410Du, 0x4003412Du, 0x40034132u, 0x40014015u, 0x10011004u,
                        0x40024009u, 0x50000000u}) {
        EXPECT_FLOAT_EQ(0.0f, controller().ReadInput(id, 0, 0)) << std::hex << id;
    }
    // At equal priority "zlast" sorts after "default", so it is asked only about ids the default
    // mapper leaves unhandled. Under an earlier name it would answer 5 for button A as well.
    controller().RegisterInputMapper("zlast", new Everything());
    EXPECT_FLOAT_EQ(5.0f, controller().ReadInput(0x40034003, 0, 0)) << "a later mapper serves the gap";
    EXPECT_FLOAT_EQ(1.0f, Read("gamepad/button a"));
    controller().SetEnabled("default", false);
    EXPECT_FLOAT_EQ(0.0f, Read("gamepad/button a")) << "default serves it first, disabled";
    // TearDown unregisters only "default", so this mapper has to be removed here.
    controller().UnregisterInputMapper("zlast");
}

TEST_F(InputMapperDefaultTest, KeyboardAndMouseIdsReadTheirDevices) {
    StartDefault();
    KeyboardInput::Instance()->SetKey(30, true);
    KeyboardInput::Instance()->SetLastUnicode(0x263A);
    // The arguments are mouse index, x, y, held buttons, wheel and double clicks. Bit 0 is left,
    // bit 1 right and bit 2 middle, so 0b101 holds left and middle, and 0b010 is a double click on
    // the right button.
    MouseInput::Instance()->SetIncoming(0, 12, -4, 0b101, -2, 0b010);
    Frame();
    EXPECT_FLOAT_EQ(1.0f, Read("keyboard/pressed", 3, 30)) << "player is ignored";
    EXPECT_FLOAT_EQ(1.0f, Read("keyboard/event down", 0, 30));
    EXPECT_FLOAT_EQ(1.0f, Read("keyboard/repeat event", 0, 30)) << "a press counts";
    EXPECT_FLOAT_EQ(1.0f, Read("keyboard/sticky", 0, 30)) << "held";
    EXPECT_FLOAT_EQ(0.0f, Read("keyboard/pressed", 0, 31));
    // Key codes outside 0 to 255 read as not pressed instead of reaching past the key table.
    EXPECT_FLOAT_EQ(0.0f, Read("keyboard/pressed", 0, -1));
    EXPECT_FLOAT_EQ(0.0f, Read("keyboard/pressed", 0, 256));
    EXPECT_FLOAT_EQ(float(0x263A), Read("keyboard/last unicode"));
    EXPECT_FLOAT_EQ(12.0f, Read("mouse/position x"));
    EXPECT_FLOAT_EQ(-4.0f, Read("mouse/position y"));
    EXPECT_FLOAT_EQ(-2.0f, Read("mouse/wheel"));
    EXPECT_FLOAT_EQ(5.0f, Read("mouse/buttons"));
    EXPECT_FLOAT_EQ(5.0f, Read("mouse/events down"));
    EXPECT_FLOAT_EQ(1.0f, Read("mouse/button middle"));
    EXPECT_FLOAT_EQ(0.0f, Read("mouse/button right"));
    EXPECT_FLOAT_EQ(1.0f, Read("mouse/event double click right"));

    KeyboardInput::Instance()->SetKey(30, false);
    // Only the left button stays down, so the middle one, bit 2, is released and "events up" reads
    // 4. Delta x is 20 - 12 = 8, the new position minus the old one.
    MouseInput::Instance()->SetIncoming(0, 20, 0, 0b001, 0, 0);
    Frame();
    EXPECT_FLOAT_EQ(1.0f, Read("keyboard/event up", 0, 30));
    EXPECT_FLOAT_EQ(30.0f, Read("keyboard/last event"));
    EXPECT_FLOAT_EQ(1.0f, Read("keyboard/sticky", 0, 30)) << "tap toggled it on";
    EXPECT_FLOAT_EQ(8.0f, Read("mouse/delta x"));
    EXPECT_FLOAT_EQ(4.0f, Read("mouse/events up"));
    EXPECT_FLOAT_EQ(1.0f, Read("mouse/event up middle"));
    EXPECT_FLOAT_EQ(0.0f, Read("mouse/event down left"));
}

// The whole road in a headless run: a timeline file, the controller stand-in,
// the device, the default mapper and the controller, read back by input id.
TEST_F(InputMapperDefaultTest, HeadlessScriptedRunReachesTheInputController) {
    const TestFolder folder("headless_input");
    std::string path = folder.Path("headless_input.txt");
    {
        // The inner block closes the stream before the script is loaded, so the whole text has
        // been written to disk by then.
        std::ofstream out(path);
        out << "# frame channel buttons x y\n"
               "0   0 none  0     0\n"
               "10  0 a     0.5  -0.25\n"
               "12  0 none  -0.75 0.5\n";
    }
    ASSERT_TRUE(WPADHostLoadScript(path.c_str()));
    StartDefault();
    const unsigned buttonA = 0x40034109;
    const unsigned downA = 0x40034129;
    const unsigned aimX = 0x4003412E;
    const unsigned aimY = 0x4003412F;
    int pressedFrames = 0;
    int downEvents = 0;
    // Frames 0 to 14 run past the last script line at frame 12. A state lasts until the next line
    // for its channel, so A is held in frames 10 and 11: two pressed frames, but one press event.
    for (int frame = 0; frame < 15; ++frame) {
        Frame();
        EXPECT_EQ(frame, WPADHostGetFrame());
        // The comparison adds 1 when true, so these sums count the frames in which the input read
        // exactly 1.
        pressedFrames += controller().ReadInput(buttonA, 0, 0) == 1.0f;
        downEvents += controller().ReadInput(downA, 0, 0) == 1.0f;
        if (frame == 10) {
            EXPECT_FLOAT_EQ(1.0f, controller().ReadInput(buttonA, 0, 0));
            EXPECT_FLOAT_EQ(0.5f, controller().ReadInput(aimX, 0, 0));
            EXPECT_FLOAT_EQ(-0.25f, controller().ReadInput(aimY, 0, 0));
        }
    }
    EXPECT_EQ(2, pressedFrames);
    EXPECT_EQ(1, downEvents);
    EXPECT_FLOAT_EQ(-0.75f, controller().ReadInput(aimX, 0, 0));
    EXPECT_FLOAT_EQ(0.5f, controller().ReadInput(aimY, 0, 0));
    std::remove(path.c_str());
}

}  // namespace
