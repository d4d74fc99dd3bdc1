// The port's rows for the game's bridge, sounds, texts, what the console is,
// its time, the fixed answers of the core's own call-outs, and what every row
// does without a movie.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/os/OSTime.h"
#include "tests/ui_middleware/PlayerFixture.h"
#include "ui_middleware/ActionScriptBridge.h"
#include "ui_middleware/DefaultBasicString.h"
#include "ui_middleware/NullObject.h"
#include "ui_middleware/ReturnStringWrapper.h"
#include "ui_middleware/SIFunctions.h"
#include "ui_middleware/SIHelper.h"
#include "ui_middleware/SharedSound.h"
#include "ui_middleware/SoundMixer.h"

namespace {

using vesk::SIFunctions;
using vesk_test::PlayerTest;
using vesk_test::RecordingPlayer;
using vesk_test::Bytes;

// Each fixed answer ignores its arguments: out-parameters keep their bytes.
TEST(FixedCallouts, AnswerAsTheConsoleHasNoSuchFacility) {
    using Row = int (*)(PlatformPlayer*, ...);
    struct Case {
        const char* name;
        Row row;
        int answer;
    };
    // The rows fall into three groups by answer: -1, then 0 for the commands, frame buffer, fonts
    // and text, and 1 for StartVibrate. Starting and stopping the vibration do not answer alike.
    const Case cases[] = {
        {"GetScreenInfo", PC_SI_GetScreenInfo, -1},
        {"GetLanguage", PC_SI_GetLanguage, -1},
        {"GetMaxAvailablePlayerMemory", PC_SI_GetMaxAvailablePlayerMemory, -1},
        {"GetMaxBatteryLevel", PC_SI_GetMaxBatteryLevel, -1},
        {"GetMaxVolumeLevel", PC_SI_GetMaxVolumeLevel, -1},
        {"Launch", PC_SI_Launch, -1},
        {"SetVars", PC_SI_SetVars, -1},
        {"GetCallerInfo", PC_SI_GetCallerInfo, -1},
        {"Quit", PC_SI_Quit, -1},
        {"SetFullScreen", PC_SI_SetFullScreen, -1},
        {"SetSoftkeys", PC_SI_SetSoftkeys, -1},
        {"GetSoftKeyLocation", PC_SI_GetSoftKeyLocation, -1},
        {"ResetSoftkeys", PC_SI_ResetSoftkeys, -1},
        {"GetNumberOfSoftkeys", PC_SI_GetNumberOfSoftkeys, -1},
        {"StopVibrate", PC_SI_StopVibrate, -1},
        {"GetNetworkInfo", PC_SI_GetNetworkInfo, -1},
        {"GetNetworkInfoString", PC_SI_GetNetworkInfoString, -1},
        {"GetDevice", PC_SI_GetDevice, -1},
        {"GetDeviceID", PC_SI_GetDeviceID, -1},
        {"GetBatteryLevel", PC_SI_GetBatteryLevel, -1},
        {"FormatDate", PC_SI_FormatDate, -1},
        {"FormatTimeOfDay", PC_SI_FormatTimeOfDay, -1},
        {"GetPowerSource", PC_SI_GetPowerSource, -1},
        {"GetVolumeLevel", PC_SI_GetVolumeLevel, -1},
        {"ExtendBacklightDuration", PC_SI_ExtendBacklightDuration, -1},
        {"GetVars", PC_SI_GetVars, -1},
        {"CancelImageRequest", PC_SI_CancelImageRequest, -1},
        {"GetImageInfo", PC_SI_GetImageInfo, -1},
        {"DoFCFsCommand", PC_SI_DoFCFsCommand, 0},
        {"DoFsCommand", PC_SI_DoFsCommand, 0},
        {"GetLockedFrameBuffer", PC_SI_GetLockedFrameBuffer, 0},
        {"DestroyFont", PC_SI_DestroyFont, 0},
        {"SelectFont", PC_SI_SelectFont, 0},
        {"CreateFont", PC_SI_CreateFont, 0},
        {"GetTextWidth", PC_SI_GetTextWidth, 0},
        {"DeviceTextOut", PC_SI_DeviceTextOut, 0},
        {"StartVibrate", PC_SI_StartVibrate, 1},
    };
    // Both buffers are filled with 0xCD before each call, so a single byte written by a row shows
    // in the comparison.
    unsigned char out[64];
    unsigned char second[64];
    const std::vector<unsigned char> untouched(64, 0xCD);
    for (const Case& c : cases) {
        std::memset(out, 0xCD, sizeof out);
        std::memset(second, 0xCD, sizeof second);
        // The rows are variadic, so one argument list fits them all. The player is null, and out
        // is passed in two places so that a write through either one is seen.
        EXPECT_EQ(c.row(nullptr, out, second, 7, out), c.answer) << c.name;
        EXPECT_EQ(std::vector<unsigned char>(out, out + 64), untouched) << c.name;
        EXPECT_EQ(std::vector<unsigned char>(second, second + 64), untouched) << c.name;
    }
    using Silent = void (*)(PlatformPlayer*, ...);
    // These rows return nothing, so the untouched buffer is the whole check.
    for (Silent row : {Silent(PC_SI_UnlockFrameBuffer), Silent(PC_SI_BeginTextDraw), Silent(PC_SI_EndTextDraw)}) {
        std::memset(out, 0xCD, sizeof out);
        row(nullptr, out, 3);
        EXPECT_EQ(std::vector<unsigned char>(out, out + 64), untouched);
    }
    // 37 rows in the table and the 3 silent ones make 40. A row added to or taken from either list
    // must be matched here.
    EXPECT_EQ(std::size(cases) + 3, 40u);
}

// FillEventInfo turns the core's event code into a small kind, passes the event's word on
// unchanged, and sets the key fields again on each call, even when the event has no key.
TEST(SIHelper, EventInfoKindsAndKeys) {
    struct Case {
        int code;
        std::uint32_t kind;
    };
    // Codes 16 and 17 give 0 and 1, codes 32 to 35 give 2 to 5, and 64 gives 6. Codes outside
    // these, such as 99, 0 and -16, share the kind 7.
    const Case cases[] = {{16, 0}, {17, 1}, {32, 2}, {33, 3}, {34, 4},
                          {35, 5}, {64, 6}, {99, 7}, {0, 7},  {-16, 7}};
    for (const Case& c : cases) {
        const FI_PlayerEventInfo event{0xA1B2C3D4u, c.code, nullptr};
        vesk::ActionScriptBridge::EventInfo info;
        // Preset to something other than 0, because the event carries no key and the fields must
        // be cleared instead of left alone.
        info.keyCode = 9;
        info.character = 9;
        vesk::SIHelper::FillEventInfo(info, &event);
        EXPECT_EQ(info.kind, c.kind) << c.code;
        EXPECT_EQ(info.word, 0xA1B2C3D4u);
        EXPECT_EQ(info.keyCode, 0u);
        EXPECT_EQ(info.character, 0u);
    }
    // The second field is the key code and the last one points to the typed character. With a null
    // pointer there, the code 0x1234 is passed on and the character is 0.
    const FI_KeyInfo key{0, 0x1234, 5, nullptr};
    const FI_PlayerEventInfo keyed{1, 16, &key};
    vesk::ActionScriptBridge::EventInfo info;
    vesk::SIHelper::FillEventInfo(info, &keyed);
    EXPECT_EQ(info.keyCode, 0x1234u);
    EXPECT_EQ(info.character, 0u);
    // A key that types a character: code 256 and the whole 32-bit value.
    const std::uint32_t typed = 0x1F600;
    const FI_KeyInfo character{0, 0x1234, 5, &typed};
    const FI_PlayerEventInfo withCharacter{1, 17, &character};
    vesk::SIHelper::FillEventInfo(info, &withCharacter);
    EXPECT_EQ(info.kind, 1u);
    EXPECT_EQ(info.keyCode, 256u);
    EXPECT_EQ(info.character, 0x1F600u);
    // The same struct is filled again by a key that types nothing: the character of the previous
    // event must not stay behind.
    vesk::SIHelper::FillEventInfo(info, &keyed);
    EXPECT_EQ(info.keyCode, 0x1234u);
    EXPECT_EQ(info.character, 0u);
    // A null event is accepted and clears the word and the kind. Kind 0 is also what code 16
    // gives, so the kind alone does not tell a missing event apart.
    vesk::SIHelper::FillEventInfo(info, nullptr);
    EXPECT_EQ(info.word, 0u);
    EXPECT_EQ(info.kind, 0u);
}

// Records every call and answers what the test set.
class RecordingBridge : public vesk::ActionScriptBridge {
public:
    // Holds copies, because the texts belong to the caller and need not outlast the call that is
    // being recorded.
    struct Call {
        std::string what;
        std::vector<std::u16string> texts;  // "(null)" for a null text
        std::u16string value;
        EventInfo info;
    };
    // Building a std::u16string from a null pointer is not allowed, so a null argument is written
    // down as a marker text that the tests can compare.
    static std::vector<std::u16string> Copy(unsigned short argc, const char16_t* const* args) {
        std::vector<std::u16string> out;
        for (unsigned short i = 0; i < argc; ++i) out.push_back(args[i] != nullptr ? args[i] : u"(null)");
        return out;
    }
    vesk::Result ReceiveEvent(vesk::Player*, unsigned short argc, const char16_t* const* args,
                              const EventInfo& info) override {
        calls.push_back({"receive", Copy(argc, args), u"", info});
        // Runs after the call has been recorded, so the record exists even when the callback
        // unloads the movie that made the call.
        if (onReceive) onReceive();
        return answer;
    }
    vesk::Result GetVariable(vesk::Player*, unsigned short argc, const char16_t* const* args,
                             vesk::BasicStringInterface<char16_t>& value) override {
        calls.push_back({"get", Copy(argc, args), u"", {}});
        // With produce left null the string is not assigned at all, so the row that called decides
        // what the core sees.
        if (produce != nullptr) value = produce;
        return answer;
    }
    // The value arrives apart from the arguments; the row has already split it off from the core's
    // list of texts.
    vesk::Result SetVariable(vesk::Player*, unsigned short argc, const char16_t* const* args, const char16_t* value,
                             const EventInfo& info) override {
        calls.push_back({"set", Copy(argc, args), value != nullptr ? value : u"(null)", info});
        return answer;
    }
    // Handed back unchanged from the three methods. The tests set it to see how a row translates
    // the bridge's answer for the core.
    int answer = 0;
    const char16_t* produce = nullptr;
    std::vector<Call> calls;
    // Called from ReceiveEvent but not from the get and set methods. It lets a test act on the
    // player in the middle of a call.
    std::function<void()> onReceive;
};

class BridgeRows : public PlayerTest {
protected:
    void SetUp() override {
        ASSERT_EQ(Load(player, vesk_test::TestMovie().ShowFrame().Finish()), 0);
        // Installed after the load, which is early enough because this movie has no script that
        // could call the bridge. A movie that calls it from its first frame needs the bridge set
        // before Load.
        player.SetActionScriptBridge(&bridge);
    }
    // The movie goes while the bridge is still installed, and then the player's pointer to it is
    // cleared.
    void TearDown() override {
        player.UnloadMovie();
        player.SetActionScriptBridge(nullptr);
    }
    // Goes through the loaded movie, so it must not be called after an unload.
    PC_Object* Core() { return MovieOf(player)->GetCore(); }
    // Declared before the player, so it is destroyed after it, and the player does not hold a dead
    // bridge at any point.
    RecordingBridge bridge;
    RecordingPlayer player;
};

// The bridge's -18 means not implemented and becomes -1 for the core. Zero and positive answers
// become 1, and other negative ones become 0. The bridge's own -1 therefore reaches the core as 0,
// not as -1.
TEST_F(BridgeRows, SendTellsNotImplementedFromRefusal) {
    // The second field is the size of a character in bytes and the third counts characters: the
    // wide text has length 2 although it takes four bytes. Both widths must reach the bridge as
    // UTF-16.
    const FI_Text texts[] = {{"onPick", 1, 6}, {u"b\u00E9", 2, 2}};
    const FI_KeyInfo key{0, 65, 0, nullptr};
    // Code 33 must arrive as kind 3, and the key code 65 must come through beside it.
    const FI_PlayerEventInfo event{7, 33, &key};
    struct Case {
        int bridge;
        int answer;
    };
    for (const Case c : {Case{-18, -1}, Case{0, 1}, Case{5, 1}, Case{-5, 0}, Case{-1, 0}}) {
        bridge.answer = c.bridge;
        EXPECT_EQ(SIFunctions::SI_Send(Core(), 2, texts, &event), c.answer) << c.bridge;
    }
    ASSERT_EQ(bridge.calls.size(), 5u);
    EXPECT_EQ(bridge.calls[0].texts, (std::vector<std::u16string>{u"onPick", u"b\u00E9"}));
    EXPECT_EQ(bridge.calls[0].info.word, 7u);
    EXPECT_EQ(bridge.calls[0].info.kind, 3u);
    EXPECT_EQ(bridge.calls[0].info.keyCode, 65u);
}

// Texts past the 64th, here t64 to t69, are dropped without a failure: the rows still answer 1. A
// caller cannot tell from the answer that its list was cut.
TEST_F(BridgeRows, AtMostSixtyFourTextsCross) {
    std::vector<std::string> names;
    for (int i = 0; i < 70; ++i) names.push_back("t" + std::to_string(i));
    std::vector<FI_Text> texts;
    // The entries point into the strings, so all names must be in place first. If the vector grew
    // later, short strings would move and the pointers would dangle.
    for (const std::string& n : names) texts.push_back({n.c_str(), 1, std::uint32_t(n.size())});
    EXPECT_EQ(SIFunctions::SI_Send(Core(), 70, texts.data(), nullptr), 1);
    EXPECT_EQ(SIFunctions::SI_Set(Core(), 70, texts.data(), nullptr), 1);
    // The bridge is asked even though there is no return string, as the count of three calls
    // shows, but the row answers 0.
    EXPECT_EQ(SIFunctions::SI_Get(Core(), 70, texts.data(), nullptr), 0);  // nowhere to put the text
    ASSERT_EQ(bridge.calls.size(), 3u);
    EXPECT_EQ(bridge.calls[0].texts.size(), 64u);
    EXPECT_EQ(bridge.calls[0].texts.back(), u"t63");
    // Set: 63 arguments and the 64th text as the value.
    EXPECT_EQ(bridge.calls[1].texts.size(), 63u);
    EXPECT_EQ(bridge.calls[1].value, u"t63");
    EXPECT_EQ(bridge.calls[2].texts.size(), 64u);
}

// The last text is the value and those before it are the arguments. With "score" and "12" the
// bridge gets one argument, score, and the value 12. With "score" alone it gets no argument and
// the value score.
TEST_F(BridgeRows, SetSplitsTheValueFromItsArguments) {
    const FI_Text texts[] = {{"score", 1, 5}, {"12", 1, 2}};
    const FI_PlayerEventInfo event{0, 64, nullptr};
    EXPECT_EQ(SIFunctions::SI_Set(Core(), 1, texts, &event), 1);
    EXPECT_EQ(SIFunctions::SI_Set(Core(), 2, texts, &event), 1);
    // No text: nothing to set, the bridge is not asked.
    EXPECT_EQ(SIFunctions::SI_Set(Core(), 0, texts, &event), 0);
    bridge.answer = -18;
    // The bridge's answers are translated as in SI_Send: -18 gives -1 and another negative answer
    // gives 0.
    EXPECT_EQ(SIFunctions::SI_Set(Core(), 2, texts, &event), -1);
    bridge.answer = -3;
    EXPECT_EQ(SIFunctions::SI_Set(Core(), 2, texts, &event), 0);
    // Five calls to the row but four to the bridge: the one without texts does not get that far.
    ASSERT_EQ(bridge.calls.size(), 4u);
    EXPECT_TRUE(bridge.calls[0].texts.empty());
    EXPECT_EQ(bridge.calls[0].value, u"score");
    // The event's code 64 arrives as kind 6, so a set carries the event's details just as a send
    // does.
    EXPECT_EQ(bridge.calls[0].info.kind, 6u);
    EXPECT_EQ(bridge.calls[1].texts, std::vector<std::u16string>{u"score"});
    EXPECT_EQ(bridge.calls[1].value, u"12");
}

// The row answers 1 only when the bridge succeeds and the return string accepts the text. A
// failure on either side gives 0, apart from the -18 that becomes -1.
TEST_F(BridgeRows, GetReturnsWhatTheBridgeProduced) {
    const FI_Text name{"who", 1, 3};
    vesk::DefaultBasicString<char16_t> text;
    // Connects the string to the core's kind of return string, so what the row stores can be read
    // from text.
    vesk::ReturnStringWrapper out(text);
    bridge.produce = u"me";
    EXPECT_EQ(SIFunctions::SI_Get(Core(), 1, &name, &out), 1);
    EXPECT_EQ(std::u16string(text.CStr()), u"me");
    // Nothing produced: an empty text, still 1.
    bridge.produce = nullptr;
    // Filled with an old text to show that an empty result replaces it and does not leave it
    // standing.
    text = u"old";
    EXPECT_EQ(SIFunctions::SI_Get(Core(), 1, &name, &out), 1);
    // An empty string may give a null pointer here, which std::u16string cannot be built from.
    EXPECT_EQ(std::u16string(text.CStr() != nullptr ? text.CStr() : u""), u"");
    // An 8-bit return string cannot take a wide text.
    FI_ReturnString narrow{[](FI_ReturnString*, const char*) { return 1; }, nullptr, nullptr};
    EXPECT_EQ(SIFunctions::SI_Get(Core(), 1, &name, &narrow), 0);
    // This return string has the wide setter, but the setter answers 0. The row must pass that
    // refusal on, although the bridge itself succeeded.
    FI_ReturnString refusing{nullptr, [](FI_ReturnString*, const char16_t*) { return 0; }, nullptr};
    EXPECT_EQ(SIFunctions::SI_Get(Core(), 1, &name, &refusing), 0);
    bridge.answer = -18;
    EXPECT_EQ(SIFunctions::SI_Get(Core(), 1, &name, &out), -1);
    bridge.answer = -2;
    EXPECT_EQ(SIFunctions::SI_Get(Core(), 1, &name, &out), 0);
    EXPECT_EQ(bridge.calls.front().texts, std::vector<std::u16string>{u"who"});
}

// The bridge receives a fixed name first and then the three texts of the call, so the argument
// positions stay the same whichever of them are missing.
TEST_F(BridgeRows, GetURLWidensBytesAndKeepsNulls) {
    // The byte 0xE9 becomes the character U+00E9, widened value by value without decoding. The
    // null second text must arrive as null and not as an empty string.
    const FI_URLStreamInfo call{"caf\xE9.html", nullptr, "_blank", 0, 0, 0};
    EXPECT_EQ(SIFunctions::SI_GetURL(Core(), &call, nullptr), 1);
    bridge.answer = -18;  // not told apart here
    EXPECT_EQ(SIFunctions::SI_GetURL(Core(), &call, nullptr), 0);
    bridge.answer = 3;
    // A positive answer counts as success just as 0 does.
    EXPECT_EQ(SIFunctions::SI_GetURL(Core(), &call, nullptr), 1);
    // Without a call description the row answers 0 before it reaches the bridge, so three calls
    // are recorded and not four.
    EXPECT_EQ(SIFunctions::SI_GetURL(Core(), nullptr, nullptr), 0);
    ASSERT_EQ(bridge.calls.size(), 3u);
    EXPECT_EQ(bridge.calls[0].texts,
              (std::vector<std::u16string>{u"VeskGetURL", u"caf\u00E9.html", u"(null)", u"_blank"}));
}

// A bridge may unload the movie that called it.
TEST_F(BridgeRows, ABridgeThatUnloadsItsMovieInsideTheCall) {
    // The unload happens while SI_Send is still running. Once the bridge has returned, the row
    // must not touch the movie or its core, yet it still has to report the bridge's success.
    bridge.onReceive = [&] { player.UnloadMovie(); };
    const FI_Text text{"quit", 1, 4};
    EXPECT_EQ(SIFunctions::SI_Send(Core(), 1, &text, nullptr), 1);
    // The movie is gone at once, so the unload in TearDown runs on a player that has none.
    EXPECT_EQ(MovieOf(player), nullptr);
}

// From the movie's own script: the unload is refused (-1) while the script
// runs, the script goes on, and the movie goes afterwards.
TEST_F(PlayerTest, ABridgeUnloadingTheMovieFromItsScriptIsRefused) {
    // Declared ahead of the player so that it is destroyed after it.
    RecordingBridge bridge;
    RecordingPlayer player;
    // Set before Load because the script of the first frame already runs there: the call is on
    // record below without a single Tick.
    player.SetActionScriptBridge(&bridge);
    std::vector<int> unloads;
    bridge.onReceive = [&] { unloads.push_back(player.UnloadMovie()); };
    // The word "send" picks the row and is not passed on, so the bridge sees the two texts that
    // follow it. The trace shows what the script got back and that it ran on after the call.
    const Bytes movie = vesk_test::TestMovie()
                            .Tag(12, vesk_test::Script("var r = fscommand2(\"send\", \"quit\", $version);"
                                                       "trace(\"after \" + r);"))
                            .ShowFrame()
                            .Finish();
    ASSERT_EQ(Load(player, movie), 0);
    ASSERT_EQ(bridge.calls.size(), 1u);
    EXPECT_EQ(bridge.calls[0].texts, (std::vector<std::u16string>{u"quit", u"VESK 2,1,0,2558"}));
    // One attempt was made, and it was refused while the script was still running.
    EXPECT_EQ(unloads, std::vector<int>{-1});
    // The 1 is the row's answer to the bridge's 0, so the refused unload did not disturb the
    // result of the send.
    EXPECT_EQ(TakeTraces(), std::vector<std::string>{"after 1"});
    // The same call succeeds now that the script has finished.
    EXPECT_EQ(player.UnloadMovie(), 0);
    player.SetActionScriptBridge(nullptr);
}

// The bridge's movie with bytes changed at fixed-seed places: loading,
// playing and unloading on the port never crash and give back every block.
TEST_F(PlayerTest, MutatedBridgeMoviesRunOnThePort) {
    // One bridge serves all rounds, so its list of calls tells at the end whether the changed
    // movies reached it at all.
    RecordingBridge bridge;
    bridge.produce = u"me";
    const Bytes original =
        vesk_test::TestMovie()
            .Tag(12, vesk_test::Script("fscommand2(\"send\", \"version\", $version);"
                                       "if (fscommand2(\"get\", \"who\", \"name\") > 0) { fscommand2(\"send\", \"who\", name); }"
                                       "fscommand2(\"set\", \"score\", \"12\"); getURL(\"page.html\", \"_blank\");"))
            .ShowFrame()
            .Finish();
    // A fixed seed makes each run change the same bytes, so a round that fails can be repeated.
    std::uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        // The lowest bits of a generator that works modulo 2^32 repeat after a few steps (the last
        // bit just alternates), so they are shifted out.
        return seed >> 8;
    };
    for (int round = 0; round < 200; ++round) {
        Bytes movie = original;
        // Between one and four bytes are overwritten: next() % 4 gives 0 to 3, plus 1.
        for (int flips = 1 + int(next() % 4); flips > 0; --flips) {
            // C++17 evaluates the right side of an assignment first, so the new byte is drawn
            // before its place. Splitting this into two statements in the other order would give
            // different movies for the same seed.
            movie[next() % movie.size()] = std::uint8_t(next());
        }
        // A fresh player for each round, so nothing a damaged movie left behind can influence the
        // next one.
        RecordingPlayer player;
        player.SetActionScriptBridge(&bridge);
        // A damaged movie may be refused, which is a valid outcome. It is then neither ticked nor
        // rendered, but the unload below runs either way.
        if (Load(player, movie) >= 0) {
            player.Tick(33000, vesk::Player::kTickCatchUp, 2);
            player.Render();
        }
        player.UnloadMovie();
        player.SetActionScriptBridge(nullptr);
    }
    // Without this the test would pass even if each of the 200 movies were refused before its
    // script ran.
    EXPECT_FALSE(bridge.calls.empty());
}

// Records each play and whether the mixer knew its player during it.
class RecordingMixer : public vesk::SoundMixer {
public:
    vesk::Result Play(const vesk::Sound* sound, unsigned long count, double value) override {
        // The player is read from the mixer at the moment of the play, because it is set only for
        // the length of the call. Looking at it afterwards would find null.
        plays.push_back({sound, count, value, player});
        return answer;
    }
    // The trailing underscore keeps the type apart from the method Play.
    struct Play_ {
        const vesk::Sound* sound;
        unsigned long count;
        double value;
        // The mixer's player as it stood while the sound was being played.
        vesk::Player* during;
    };
    std::vector<Play_> plays;
    int answer = 0;
};

TEST_F(BridgeRows, CachedSoundsPlayThroughTheMixer) {
    RecordingMixer mixer;
    // Lends the player a mixer that lives on this test's stack, so it has to be replaced before
    // the test returns.
    player.GetPrivate()->soundMixer = &mixer;
    void* sound = nullptr;
    EXPECT_EQ(SIFunctions::SI_CacheSound(Core(), "beep.wav", 0, sound, nullptr), 1);
    // The handle comes back through the reference argument, so the test looks at the handle as
    // well as at the answer.
    ASSERT_NE(sound, nullptr);
    ASSERT_EQ(SIFunctions::SI_IsResourceAvailable(sound), 2);
    // The count 0x7FFF is a special case and reaches the mixer as 0. One less, 0x7FFE, is passed
    // on as it stands, as the next call shows.
    EXPECT_EQ(SIFunctions::SI_PlayCachedSound(Core(), sound, 0x7FFF, 0.5), 1);
    EXPECT_EQ(SIFunctions::SI_PlayCachedSound(Core(), sound, 0x7FFE, 0), 1);
    mixer.answer = -18;  // the answer is not the core's business
    EXPECT_EQ(SIFunctions::SI_PlayCachedSound(Core(), sound, 3, 0), 1);
    ASSERT_EQ(mixer.plays.size(), 3u);
    EXPECT_EQ(mixer.plays[0].count, 0u);
    EXPECT_EQ(mixer.plays[0].value, 0.5);
    // During the play the mixer knew its player; after the calls it is null again, as checked
    // below.
    EXPECT_EQ(mixer.plays[0].during, &player);
    EXPECT_EQ(mixer.plays[1].count, 0x7FFEu);
    EXPECT_NE(mixer.plays[0].sound, nullptr);
    EXPECT_EQ(mixer.player, nullptr);
    // The invalid sound plays nothing; device sounds are not offered.
    EXPECT_EQ(SIFunctions::SI_PlayCachedSound(Core(), nullptr, 1, 0), 0);
    EXPECT_EQ(SIFunctions::SI_PlaySound(Core(), "x", 1, 1), -1);
    SIFunctions::SI_StopSound(Core(), "x");
    // Neither the null sound nor the two device sound rows have reached the mixer, so the count is
    // still that of the cached plays.
    EXPECT_EQ(mixer.plays.size(), 3u);
    SIFunctions::SI_FreeCachedSound(Core(), sound);
    // Puts the shared null mixer back. TearDown unloads the movie when the local mixer is already
    // destroyed, so the player must not point to it any more.
    player.GetPrivate()->soundMixer = &vesk::NullObject::GetInstance<vesk::SoundMixer>();
}

// A movie's sound tag caches its sound on the port; the movie gives it back
// when it goes.
TEST_F(PlayerTest, ASoundTagIsCachedOnThePortAndGivenBack) {
    RecordingPlayer player;
    // The tag's body starts with the sound's number, 7, as two bytes with the low one first. The
    // name follows, closed by a zero byte.
    Bytes sound{7, 0};
    for (char c : std::string("beep.wav")) sound.push_back(std::uint8_t(c));
    sound.push_back(0);
    const Bytes movie = vesk_test::TestMovie().Tag(248, sound).ShowFrame().Finish();
    ASSERT_EQ(Load(player, movie), 0);
    // The cache is shared by the whole process, so the exact sizes 1 and 0 hold only if no other
    // test has left a sound in it.
    EXPECT_EQ(vesk::SharedSound::Cache::GetInstance()->GetMap().Size(), 1u);
    EXPECT_GE(player.Tick(33000, vesk::Player::kTickCatchUp, 1), 0);
    EXPECT_EQ(player.UnloadMovie(), 0);
    EXPECT_EQ(vesk::SharedSound::Cache::GetInstance()->GetMap().Size(), 0u);
}

// A movie's start-sound tag plays its sound tag's sound through the
// player's mixer (the game installs none: there the null mixer answers).
TEST_F(PlayerTest, AMoviesStartSoundTagPlaysThroughThePlayersMixer) {
    // Declared before the mixer and so destroyed after it, which is why the mixer has to be taken
    // out again at the end.
    RecordingPlayer player;
    RecordingMixer mixer;
    player.GetPrivate()->soundMixer = &mixer;
    // The same body as in the test before: number 7 and the name of the sound.
    Bytes sound{7, 0};
    for (char c : std::string("beep.wav")) sound.push_back(std::uint8_t(c));
    sound.push_back(0);
    const Bytes start{7, 0, 0x04, 3, 0};  // sound 7, three loops
    // The sound's own tag stands before the tag that starts it, so that number 7 is known when the
    // start is carried out.
    const Bytes movie = vesk_test::TestMovie().Tag(248, sound).Tag(15, start).ShowFrame().Finish();
    ASSERT_EQ(Load(player, movie), 0);
    EXPECT_GE(player.Tick(33000, vesk::Player::kTickCatchUp, 1), 0);
    // Exactly one play after the load and one tick: the start tag must not play its sound again as
    // time goes on.
    ASSERT_EQ(mixer.plays.size(), 1u);
    EXPECT_EQ(mixer.plays[0].count, 3u);
    EXPECT_EQ(mixer.plays[0].during, &player);
    EXPECT_NE(mixer.plays[0].sound, nullptr);
    EXPECT_EQ(player.UnloadMovie(), 0);
    // Done after the unload, so the movie keeps its mixer to the end, and before the local mixer
    // is destroyed.
    player.GetPrivate()->soundMixer = &vesk::NullObject::GetInstance<vesk::SoundMixer>();
}

// Both conversions go character by character: bytes are widened to the same value and wide
// characters are cut to their low byte. Going to narrow text and back therefore loses anything
// above U+00FF.
TEST_F(BridgeRows, TextsConvertBothWays) {
    std::u16string wide = u"unset";
    // The callbacks are plain function pointers, so the lambdas cannot capture. The target string
    // travels in the user field instead.
    FI_ReturnString toWide{nullptr,
                           [](FI_ReturnString* self, const char16_t* t) {
                               *static_cast<std::u16string*>(self->user) = t;
                               return 1;
                           },
                           &wide};
    EXPECT_EQ(SIFunctions::SI_ConvertCStringToUTF16String(Core(), "\xE9t\xE9", &toWide), 1);
    EXPECT_EQ(wide, u"\u00E9t\u00E9");
    std::string narrow = "unset";
    FI_ReturnString toNarrow{[](FI_ReturnString* self, const char* t) {
                                 *static_cast<std::string*>(self->user) = t;
                                 return 1;
                             },
                             nullptr, &narrow};
    EXPECT_EQ(SIFunctions::SI_ConvertUTF16StringToCString(Core(), u"ab\u0141", &toNarrow), 1);
    // U+0141 has the low byte 0x41, which is the letter A, so a character that does not fit turns
    // into another one and not into a placeholder.
    EXPECT_EQ(narrow, "ab\x41");  // low bytes kept
    // A null text is treated as an empty one: the setter is still called, which is why the old
    // content has gone.
    EXPECT_EQ(SIFunctions::SI_ConvertUTF16StringToCString(Core(), nullptr, &toNarrow), 1);
    EXPECT_EQ(narrow, "");
}

TEST_F(BridgeRows, WhatTheConsoleIs) {
    char name[128];
    // The fill pattern shows how far the row writes into the buffer.
    std::memset(name, 0xCD, sizeof name);
    EXPECT_EQ(SIFunctions::SI_GetPlatform(Core(), name), 1);
    EXPECT_EQ(std::memcmp(name, "Wii\0", 4), 0);
    // Four bytes are written, the name and its closing zero; the next one must be untouched,
    // because the row is not told how large the buffer is.
    EXPECT_EQ(static_cast<unsigned char>(name[4]), 0xCD);
    EXPECT_EQ(SIFunctions::SI_GetDeviceCapabilities(Core()), 88);
    // The same number appears in the script's $version behind the word VESK, so a change here must
    // be matched in the test of the refused unload.
    EXPECT_STREQ(SIFunctions::SI_GetVeskVersion(), "2,1,0,2558");
    // Preset to 5 because the row has to write zeros. Leaving the values alone would give the core
    // random metrics.
    std::int16_t ascent = 5, descent = 5;
    std::uint16_t leading = 5;
    SIFunctions::SI_GetFontMetrics(Core(), 2, &ascent, &descent, &leading);
    EXPECT_EQ(ascent, 0);
    EXPECT_EQ(descent, 0);
    EXPECT_EQ(leading, 0u);
    // The three time rows answer 0 and leave this value as it is, so a caller must not read the
    // result after a 0.
    double out = 4.5;
    EXPECT_EQ(SIFunctions::SI_GetUTCTimeStamp(Core(), &out), 0);
    EXPECT_EQ(SIFunctions::SI_ConvertUTCToLocalTime(Core(), 1.0, &out), 0);
    EXPECT_EQ(SIFunctions::SI_ConvertLocalToUTCTime(Core(), 1.0, &out), 0);
    EXPECT_EQ(out, 4.5);
}

TEST(SIFunctionsTime, MillisecondsOfTheTimeBaseKeepThirtyTwoBits) {
    const bool wasVirtual = OSIsVirtualTime();
    // With virtual time the clock moves just when the test advances it, so the differences can be
    // compared exactly.
    OSSetVirtualTime(true);
    const std::uint32_t start = SIFunctions::SI_GetTime();
    OSAdvanceVirtualTime(OSSecondsToTicks(1));
    // The difference is taken as an unsigned 32-bit number, so it is right even if the counter
    // goes round between the two readings.
    EXPECT_EQ(std::uint32_t(SIFunctions::SI_GetTime() - start), 1000u);
    OSAdvanceVirtualTime(OSMillisecondsToTicks(1));
    EXPECT_EQ(std::uint32_t(SIFunctions::SI_GetTime() - start), 1001u);
    // 2^32 ms later the value has gone round once.
    OSAdvanceVirtualTime(OSMillisecondsToTicks(std::int64_t(1) << 32));
    // Adding 2^32 ms changes nothing in the low 32 bits, so the difference is still 1000 + 1.
    EXPECT_EQ(std::uint32_t(SIFunctions::SI_GetTime() - start), 1001u);
    // The setting belongs to the process and not to this test, so the earlier one is put back for
    // those that follow.
    OSSetVirtualTime(wasVirtual);
}

// A player without globals gives the core a null handle: each row answers
// its failure value without touching anything.
TEST(SIFunctionsNullHandle, EveryRowAnswersItsFailureValue) {
    const FI_Text text{"a", 1, 1};
    // Its address serves as a handle that is not null, so a row must answer because of the missing
    // movie and not because of this argument.
    int object = 0;
    const FI_URLStreamInfo call{"u", nullptr, nullptr, 0, 0, 0};
    vesk::DefaultBasicString<char16_t> wide;
    vesk::ReturnStringWrapper out(wide);
    // Not null at the start, so the table can show that SI_CacheSound cleared it.
    void* sound = reinterpret_cast<void*>(0x1);
    // Preset to 9 for the same reason: SI_AcquireFontTag has to set it to 0, which is checked
    // after the table.
    unsigned long size = 9;
    struct Case {
        const char* name;
        long long answer;
        long long expected;
    };
    // The rows are called while the table is being built, in the order of its entries, so the
    // entry after CacheSound reads the handle which that call has just left. CacheSound answers 1
    // even here, so its failure shows in the null handle. Registering and unregistering an event
    // also answer 1, the tween rows answer -13, and PlaySound answers -1 as it does with a movie.
    const Case cases[] = {
        {"Send", SIFunctions::SI_Send(nullptr, 1, &text, nullptr), 0},
        {"Get", SIFunctions::SI_Get(nullptr, 1, &text, &out), 0},
        {"Set", SIFunctions::SI_Set(nullptr, 1, &text, nullptr), 0},
        {"GetURL", SIFunctions::SI_GetURL(nullptr, &call, nullptr), 0},
        {"RegisterForEvent", SIFunctions::SI_RegisterForEvent(nullptr, &text), 1},
        {"UnregisterEvent", SIFunctions::SI_UnregisterEvent(nullptr, &text), 1},
        {"GetTickTime", SIFunctions::SI_GetTickTime(nullptr), 0},
        {"GetLocalizedText", SIFunctions::SI_GetLocalizedText(nullptr, u"ID", 0, nullptr, &out), 0},
        {"AcquireTexture", SIFunctions::SI_AcquireTexture(nullptr, "t", nullptr) != nullptr, 0},
        {"AcquireFont", SIFunctions::SI_AcquireFont(nullptr, "f", nullptr) != nullptr, 0},
        {"AcquireFontTag", SIFunctions::SI_AcquireFontTag(nullptr, nullptr, size) != nullptr, 0},
        {"IsWaitingForVeskResources", SIFunctions::SI_IsWaitingForVeskResources(nullptr, nullptr), 0},
        {"CacheSound", SIFunctions::SI_CacheSound(nullptr, "s", 0, sound, nullptr), 1},
        {"CacheSound's sound", sound != nullptr, 0},
        {"PlayCachedSound", SIFunctions::SI_PlayCachedSound(nullptr, &object, 1, 0), 0},
        {"CreateParametersHolder", SIFunctions::SI_CreateParametersHolder(nullptr, 2) != nullptr, 0},
        {"RegisterMovieElement", SIFunctions::SI_RegisterMovieElement(nullptr, nullptr, u"e") != nullptr, 0},
        {"RegisterHiddenMovieElement",
         SIFunctions::SI_RegisterHiddenMovieElement(nullptr, nullptr, u"e") != nullptr, 0},
        {"CreateVeskTween",
         SIFunctions::SI_CreateVeskTween(nullptr, u"e", u"x", u"linear", 0, 1, 1, 0, 0, false, nullptr), -13},
        {"DestroyVeskTween", SIFunctions::SI_DestroyVeskTween(nullptr, u"e", u"x"), -13},
        {"CallNativeObjFactory", SIFunctions::SI_CallNativeObjFactory(nullptr, &object, 0, nullptr) != nullptr, 0},
        {"OpenURLStream", SIFunctions::SI_OpenURLStream(nullptr, &call, 1), 0},
        {"StackAlloc", SIFunctions::SI_StackAlloc(nullptr, 8, nullptr, 0) != nullptr, 0},
        {"PlaySound", SIFunctions::SI_PlaySound(nullptr, "x", 1, 1), -1},
    };
    // Nothing is called here any more; the answers were collected above, and the name tells which
    // row failed.
    for (const Case& c : cases) EXPECT_EQ(c.answer, c.expected) << c.name;
    EXPECT_EQ(size, 0u);
    // Rows that answer nothing: they must only not touch the null movie.
    SIFunctions::SI_NotifyError(nullptr, 1);
    SIFunctions::SI_UpdateFrameInterval(nullptr, 20);
    SIFunctions::SI_CancelURLStream(nullptr, 1);
    SIFunctions::SI_ReleaseURLStreamDataBuffer(nullptr, nullptr);
    SIFunctions::SI_ReleaseTexture(nullptr, nullptr);
    SIFunctions::SI_ReleaseFont(nullptr, nullptr);
    SIFunctions::SI_FreeCachedSound(nullptr, nullptr);
    SIFunctions::SI_UnregisterMovieElement(nullptr, nullptr);
    SIFunctions::SI_UnregisterHiddenMovieElement(nullptr, nullptr, true);
    SIFunctions::SI_ExecuteMovieElementCallback(nullptr, nullptr, FI_MovieElementCallbackType(0));
    SIFunctions::SI_CallNativeObjFunction(nullptr, nullptr, nullptr, nullptr);
    SIFunctions::SI_CallNativeObjDestructor(nullptr, nullptr);
    SIFunctions::SI_RegisterNativeObjects(nullptr, nullptr);
    SIFunctions::SI_FreeStackAllocMarker(nullptr, nullptr);
    SIFunctions::SI_StopSound(nullptr, nullptr);
    // The one row in this group that returns something: a missing movie has no element id, so it
    // is null.
    EXPECT_EQ(SIFunctions::SI_GetMovieElementId(nullptr, nullptr), nullptr);
    // The rendering rows.
    vesk::SIRenderingFunctions::SI_BeginRendering(nullptr);
    vesk::SIRenderingFunctions::SI_EndRendering(nullptr);
    // The cache handle is not null here, so the row must stop at the missing core before it looks
    // at the cache.
    vesk::SIRenderingFunctions::SI_DeleteVertexCache(nullptr, &object);
    vesk::SIRenderingFunctions::SI_DeleteGradient(nullptr, &object);
}

// The rendering rows serve the core's frame on the player's null renderer;
// nothing asks for a clean-up while no cache is held.
TEST_F(BridgeRows, RenderingRowsServeAFrame) {
    // Both start as true, so the row has to write both of them for the check to pass.
    bool rendererOver = true, memoryOver = true;
    vesk::SIRenderingFunctions::SI_IsVertexCacheCleanupRequired(Core(), rendererOver, memoryOver);
    EXPECT_FALSE(rendererOver || memoryOver);
    // With a loaded movie, a null cache or gradient must be accepted as nothing to delete.
    vesk::SIRenderingFunctions::SI_DeleteVertexCache(Core(), nullptr);
    vesk::SIRenderingFunctions::SI_DeleteGradient(Core(), nullptr);
    // A frame goes through the core with these rows.
    EXPECT_GE(player.Render(), 0);
}

}  // namespace
