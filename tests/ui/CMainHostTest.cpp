// The UI host's registry, per-frame walk, broadcasts, render queue and script
// lock, over stand-in panels.
#include <algorithm>
#include <cstring>
#include <thread>

#include "base/input/InputController.h"
#include "base/input/InputMapper.h"
#include "engine/textures/TextureManager.h"
#include "tests/platform/swf/TestMovie.h"
#include "tests/ui/UiHostFixture.h"
#include "tools/halctool/ZwkScript.h"
#include "ui/CVeskActionScriptBridge.h"
#include "ui/CVeskPanelStreamer.h"
#include "ui/CVeskPlayer.h"
#include "ui/CVeskTexture.h"
#include "ui/CVeskTextureStreamer.h"
#include "ui/ScriptInterface.h"
#include "ui_middleware/PlayerPrivate.h"

namespace ui_test {
namespace {

using SI = CVesk::ScriptInterface;

// Each callback appends a token to the global calls, so one string comparison shows which
// callbacks ran, how often and in what order. The id is part of the token: removing panel 3
// appends "remove3;".
const char* kRecordingScript =
    "calls = ''\n"
    "function init() calls = calls .. 'init;' return true end\n"
    "function exit() calls = calls .. 'exit;' return true end\n"
    "function removePanelCallback(id) calls = calls .. 'remove' .. id .. ';' return 0 end\n";

// Matches whole lines, so a trace line that merely starts with the expected text does not count.
bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A panel's key is its folder and movie joined as text. A slash goes in between only when the
// folder does not already end in a separator, so "menus" and "menus/" give the same key and the
// second call returns the existing id.
TEST_F(UiHostTest, KeysJoinFolderAndMovieWithOneSlash) {
    const int plain = SI::Create2DFlashPanel("menus", "main.zwk");
    EXPECT_GE(plain, 1);
    EXPECT_EQ(plain, SI::Create2DFlashPanel("menus/", "main.zwk"));
    // A trailing backslash counts as a separator too, so no slash is added, but it is not turned
    // into one. The key differs from the one above, and a second panel is made under the next id.
    const int backslash = SI::Create2DFlashPanel("menus\\", "main.zwk");
    EXPECT_EQ(plain + 1, backslash);
    EXPECT_EQ(plain, SI::GetPanelID("menus/main.zwk"));
    EXPECT_EQ(backslash, SI::GetPanelID("menus\\main.zwk"));
    // Lookups take the key exactly as written: a doubled slash or another letter case finds
    // nothing and gives -1.
    EXPECT_EQ(-1, SI::GetPanelID("menus//main.zwk"));
    EXPECT_EQ(-1, SI::GetPanelID("Menus/main.zwk"));
    EXPECT_TRUE(Contains(Log().Trace(), "panel create " + std::to_string(plain) + " 0 \"menus/main.zwk\""));
}

TEST_F(UiHostTest, IdsAreNeverReusedAndADeleteUndoneInTheSameFrameKeepsThePanel) {
    // The script's init has run before the first check reads calls, which is why each expected
    // string starts with "init;".
    LoadScript(kRecordingScript);
    const int first = SI::Create2DFlashPanel("menus", "a.zwk");
    SI::InitFlashPanelSync(first);
    // Deleting only marks the panel; the removal itself happens in Update. Creating the same key
    // before that Update takes the mark back and returns the same id.
    SI::DeleteFlashPanel(first);
    EXPECT_EQ(first, SI::Create2DFlashPanel("menus", "a.zwk"));  // revived
    Host()->Update(1.0f / 60.0f);
    // No remove token: the cancelled delete never reached the script, and the panel is still
    // loaded without a second load.
    EXPECT_EQ("init;", Global("calls"));
    EXPECT_TRUE(SI::PanelReady(first));

    // This time nothing asks for the key again before Update, so the delete goes through and the
    // script is told the id.
    SI::DeleteFlashPanel(first);
    Host()->Update(1.0f / 60.0f);
    EXPECT_EQ("init;remove" + std::to_string(first) + ";", Global("calls"));
    // The panel is gone from both lookups: by id gives null, by key gives -1. The key can then be
    // used again, but it gets a fresh id.
    EXPECT_EQ(nullptr, Host()->GetPanelByID(std::uint32_t(first)));
    EXPECT_EQ(-1, SI::GetPanelID("menus/a.zwk"));
    EXPECT_EQ(first + 1, SI::Create2DFlashPanel("menus", "a.zwk"));  // the old id stays gone
    EXPECT_TRUE(Contains(Log().Trace(), "panel remove " + std::to_string(first)));
}

TEST_F(UiHostTest, ADeleteWhileLoadingWaitsForTheLoad) {
    LoadScript(kRecordingScript);
    const int id = SI::Create2DFlashPanel("menus", "slow.zwk");
    // The delay has to be set before the load is requested: it keeps the load running while the
    // delete and the first Update below happen.
    Settings().initDelayMs = 50;
    SI::InitFlashPanelAsync(id);
    SI::DeleteFlashPanel(id);
    Host()->Update(0.0f);
    // The delete is pending but the load has not ended, so the panel must still exist and the
    // script must not have heard of a removal.
    EXPECT_NE(nullptr, Host()->GetPanelByID(std::uint32_t(id)));
    EXPECT_EQ("init;", Global("calls"));
    // Polls until the removal shows, for at most 500 rounds of 2 ms or more, so a panel that never
    // goes fails the check below instead of hanging the test. Update has to be called in the loop
    // because the removal is done there.
    for (int frame = 0; frame < 500 && Host()->GetPanelByID(std::uint32_t(id)) != nullptr; ++frame) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        Host()->Update(0.0f);
    }
    EXPECT_EQ(nullptr, Host()->GetPanelByID(std::uint32_t(id)));
    EXPECT_EQ("init;remove" + std::to_string(id) + ";", Global("calls"));
    // It was updated once, in the frame that deleted it.
    EXPECT_EQ(1, std::count(Log().updates.begin(), Log().updates.end(), std::uint32_t(id)));
}

TEST_F(UiHostTest, ARepeatedLoadIsIgnored) {
    const int id = SI::Create2DFlashPanel("menus", "a.zwk");
    SI::InitFlashPanelSync(id);
    // The panel is already loaded, so neither a second synchronous request nor an asynchronous one
    // may start a load. The Update afterwards gives a wrongly queued request the chance to show
    // itself.
    SI::InitFlashPanelSync(id);
    SI::InitFlashPanelAsync(id);
    Host()->Update(0.0f);
    EXPECT_EQ(1, Panel(id)->initCalls.load());
    // Ignored requests leave no trace line either: one "sync" line from the first load and no
    // "async" line.
    const auto trace = Log().Trace();
    EXPECT_EQ(1, std::count(trace.begin(), trace.end(), "panel load " + std::to_string(id) + " sync"));
    EXPECT_EQ(0, std::count(trace.begin(), trace.end(), "panel load " + std::to_string(id) + " async"));
}

TEST_F(UiHostTest, BroadcastsReachLoadedPanelsThatListenAndThoseQueuedDuringDeliveryGoTheSameUpdate) {
    Settings().realPlayer = true;  // a player without a movie: sends show in the trace
    // Three cases: listening is loaded and registered, deaf is loaded but not registered, unloaded
    // is registered but never loaded. Only the first may receive anything.
    const int listening = SI::Create2DFlashPanel("menus", "a.zwk");
    const int deaf = SI::Create2DFlashPanel("menus", "b.zwk");
    const int unloaded = SI::Create2DFlashPanel("menus", "c.zwk");
    SI::InitFlashPanelSync(listening);
    SI::InitFlashPanelSync(deaf);
    Host()->RegisterEvent(std::uint32_t(listening), "notify");
    Host()->RegisterEvent(std::uint32_t(unloaded), "notify");
    // The first delivery makes a movie's script broadcast again.
    static bool again;
    // The flag is static so that the hook below can use it without capturing anything. It is set
    // here to arm exactly one extra broadcast.
    again = true;
    // Replaces the trace hook but still passes each line on to CaptureTrace, since the checks
    // below read the captured trace.
    UiHooks::traceLine = [](const std::string& line) {
        CaptureTrace(line);
        if (again && line.rfind("panel send", 0) == 0) {
            // Cleared before broadcasting: the second delivery writes a send line as well, and
            // with the flag still set each delivery would queue another within the same Update.
            again = false;
            SI::BroadcastCommand("notify", "second");
        }
    };
    SI::BroadcastCommand("notify", "first");
    Host()->Update(0.0f);
    const auto trace = Log().Trace();
    std::vector<std::string> sends;
    for (const std::string& line : trace) {
        // Cuts off the result after " ->", leaving the panel, command and parameters to compare. A
        // line without an arrow is kept whole, because substr accepts npos as a length.
        if (line.rfind("panel send", 0) == 0) sends.push_back(line.substr(0, line.find(" ->")));
    }
    const std::string to = "panel send " + std::to_string(listening) + " \"notify\" ";
    // Both sends come from the single Update above, first before second, and both go to the
    // listening panel.
    EXPECT_EQ((std::vector<std::string>{to + "\"first\"", to + "\"second\""}), sends);
    (void)deaf;
    // A panel made after the broadcast never sees it.
    const int late = SI::Create2DFlashPanel("menus", "d.zwk");
    SI::InitFlashPanelSync(late);
    Host()->RegisterEvent(std::uint32_t(late), "notify");
    Host()->Update(0.0f);
    // The number of sends must still be 2 after another Update: the late panel gets no replay of
    // old broadcasts, and the listening one does not get them twice.
    EXPECT_EQ(sends.size() + 0, [&] {
        size_t n = 0;
        // The comparison adds 1 for a line that starts with "panel send" and 0 for any other.
        for (const std::string& line : Log().Trace()) n += line.rfind("panel send", 0) == 0;
        return n;
    }());
}

// A movie whose own frame script asks for German (through the bridge and
// the state machine's native): its player cannot let go of the movie while
// the script runs, so that panel reloads in German at the next update;
// another loaded panel reloads at once, one still loading once it loads.
TEST_F(UiHostTest, ALanguageChangeFromAPanelsOwnMovieReloadsThatPanelToo) {
    LoadScript("function changeLanguage(id, to) setLanguage(to) return 0 end\n");
    {
        // The Lua state is changed under the script call lock. The enclosing block ends the lock's
        // life before the panels are made and loaded.
        ScriptCallLock lock;
        // A lambda without captures can serve as a Lua C function. It returns 0 because it leaves
        // no results on the Lua stack.
        lua_register(script->GetState(), "setLanguage", [](lua_State* L) {
            SI::SetLanguage(lua_tostring(L, 1));
            return 0;
        });
    }
    Settings().realPlayer = true;
    const int own = SI::Create2DFlashPanel("menus", "own.zwk");
    const int other = SI::Create2DFlashPanel("menus", "other.zwk");
    const int loading = SI::Create2DFlashPanel("menus", "loading.zwk");
    SI::InitFlashPanelSync(own);
    SI::InitFlashPanelSync(other);
    // Set only after the two synchronous loads, so it slows just the third panel, which is then
    // still loading when the language changes.
    Settings().initDelayMs = 200;
    SI::InitFlashPanelAsync(loading);
    std::vector<std::uint8_t> block;
    std::string message;
    // The movie's script names a function of the state machine and one argument. The bridge puts
    // the panel's id in front, so the call arrives as changeLanguage(id, "de").
    ASSERT_TRUE(zwk::CompileScript("fscommand2(\"send\", \"changeLanguage\", \"de\");", block, message)) << message;
    // The compiled block comes before the first ShowFrame, so it belongs to the movie's first
    // frame.
    const auto movie = swftest::TestMovie(100, 100).Tag(12, block).ShowFrame().End().Finish();
    auto language = [&](int id) { return std::string(Panel(id)->GetPlayer()->GetPrivate()->language.CStr()); };
    // The movie's first frame runs as it loads, and asks.
    vesk::PlayerPrivate* player = Panel(own)->GetPlayer()->GetPrivate();
    // The whole chain runs inside this call: frame script, bridge, changeLanguage, setLanguage and
    // SI::SetLanguage. When it returns, the host already has the new language.
    ASSERT_EQ(0, int(player->LoadMovie(movie.data(), movie.size(), true)));
    EXPECT_EQ("de", std::string(Host()->GetLanguage().c_str()));
    EXPECT_EQ("de", language(other));
    EXPECT_EQ("", language(own)) << "its movie is running its script";
    // The movie's script has returned by now, so this Update can do the reload that was put off.
    Host()->Update(1.0f / 60.0f);
    EXPECT_EQ("de", language(own));
    // Loading ends on another thread, so the test polls, with a limit of 1000 rounds, and keeps
    // the host updating meanwhile.
    for (int frame = 0; frame < 1000 && !Panel(loading)->IsLoaded(); ++frame) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        Host()->Update(1.0f / 60.0f);
    }
    ASSERT_TRUE(Panel(loading)->IsLoaded());
    // IsLoaded alone does not promise the new language; one more Update gives the host its chance
    // to reload the newly loaded panel.
    Host()->Update(1.0f / 60.0f);
    EXPECT_EQ("de", language(loading));
}

// A movie loading on the panel streamer asks for German while the main thread
// may be drawing the loaded panels: none is reloaded on the streamer; each
// reloads at the next update, on the main thread, as does the loading one.
class LanguageAskingPanel : public StandInPanel {
public:
    using StandInPanel::StandInPanel;
    // Asks for the language before the base class does its loading, so the panel does not yet
    // count as loaded when the request is made. The request runs on whichever thread calls Init,
    // which for an asynchronous load is the streamer's.
    int Init(const char* folder, const char* movie, Script* script) override {
        // The same class serves for the other panel too; only this movie name makes it ask.
        if (std::strcmp(movie, "asking.zwk") == 0) {
            CVesk::CVeskActionScriptBridge bridge(GetID(), script);
            // The first text is the script function, the second its argument; the count of 2
            // passed below covers both.
            const char16_t* argv[] = {u"changeLanguage", u"de"};
            bridge.ReceiveEvent(nullptr, 2, argv, vesk::ActionScriptBridge::EventInfo());
        }
        return StandInPanel::Init(folder, movie, script);
    }
};

CVesk::IVeskPanel* MakeLanguageAskingPanel(CVesk::Types::EPanelType type, std::uint32_t id,
                                           const CData::LocaInfo* loca, CVesk::CBackBufferDuplicator* duplicator,
                                           CVesk::CBackBufferBlur*) {
    return new LanguageAskingPanel(type, id, loca, duplicator);
}

TEST_F(UiHostTest, ALanguageChangeFromALoadingMovieReloadsThePanelsOnTheMainThread) {
    LoadScript("function changeLanguage(id, to) setLanguage(to) return 0 end\n");
    {
        ScriptCallLock lock;
        lua_register(script->GetState(), "setLanguage", [](lua_State* L) {
            SI::SetLanguage(lua_tostring(L, 1));
            return 0;
        });
    }
    // Has to be in place before the panels are created, since the maker decides their class at
    // creation.
    CVesk::CMain::panelMaker = &MakeLanguageAskingPanel;
    Settings().realPlayer = true;
    const int other = SI::Create2DFlashPanel("menus", "other.zwk");
    const int asking = SI::Create2DFlashPanel("menus", "asking.zwk");
    // Loaded before the request, so this is the panel that might be on screen while the streamer
    // changes the language.
    SI::InitFlashPanelSync(other);
    auto language = [&](int id) { return std::string(Panel(id)->GetPlayer()->GetPrivate()->language.CStr()); };
    SI::InitFlashPanelAsync(asking);
    // Waits for the streamer without calling Update. Whatever has changed when the loop ends was
    // therefore done by the streamer's thread, which is what the check on the other panel relies
    // on.
    for (int wait = 0; wait < 10000 && CVesk::CVeskPanelStreamer::Instance()->IsBusy(); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(CVesk::CVeskPanelStreamer::Instance()->IsBusy());
    // The host's language changes at once, even from the streamer; only the reloading of panels
    // waits for the main thread.
    EXPECT_EQ("de", std::string(Host()->GetLanguage().c_str()));
    EXPECT_EQ("", language(other)) << "reloaded on the streamer";
    // The first Update reloads the panel that was already loaded and finishes the load of the
    // asking one. The second one below gives that panel its language.
    Host()->Update(1.0f / 60.0f);
    EXPECT_EQ("de", language(other));
    ASSERT_TRUE(Panel(asking)->IsLoaded());
    Host()->Update(1.0f / 60.0f);
    EXPECT_EQ("de", language(asking));
}

// The remote's + press (page up to the movie) reaches a listening panel's
// movie as a key, and the movie's answer reaches the state machine: the road
// a workout's pause request takes.
TEST_F(UiHostTest, ARegisteredRemoteButtonReachesTheMovieAndItsScript) {
    // The movie's answer is stored in asked, which stays empty until the key listener has run.
    LoadScript("asked = ''\nfunction onPauseKey(id, what) asked = what return 0 end\n");
    struct PlusMapper : InputMapper {
        // Answers for one input id only, with 1 while the button is held and 0 otherwise. For
        // other ids it reports NOT_HANDLED rather than a value.
        float ReadInput(unsigned id, int, int) override { return id == 0x40604008u ? (down ? 1.0f : 0.0f) : NOT_HANDLED; }
        bool down = false;
    };
    auto* mapper = new PlusMapper();
    mapper->priority = 255;
    // The name given here is the one that takes the mapper out again at the end of the test.
    InputController::Instance()->RegisterInputMapper("plus test", mapper);
    Settings().realPlayer = true;
    const int id = SI::Create2DFlashPanel("menus", "workout.zwk");
    SI::InitFlashPanelSync(id);
    std::vector<std::uint8_t> block;
    std::string message;
    // The listener is registered by the first frame's script, so it exists once the movie has been
    // loaded. stop() keeps the movie on that frame, so the script does not run again and add a
    // second listener.
    ASSERT_TRUE(zwk::CompileScript("var l = new Object(); l.onKeyDown = function () {"
                                   " fscommand2(\"send\", \"onPauseKey\", \"plus\"); };"
                                   "Key.addListener(l); stop();",
                                   block, message))
        << message;
    const auto movie = swftest::TestMovie(100, 100).Tag(12, block).ShowFrame().End().Finish();
    ASSERT_EQ(0, int(Panel(id)->GetPlayer()->GetPrivate()->LoadMovie(movie.data(), movie.size(), true)));
    // The panel is registered for key 33, page up, and switched to listening before the first
    // Update reads the button.
    SI::RegisterKeyEvent(id, 33);
    SI::ListenToEvents(id, true);
    // An Update with the button up comes first, so the later change to down is a real press and
    // not the starting state.
    Host()->Update(1.0f / 60.0f);
    EXPECT_EQ("", Global("asked")) << "nothing pressed yet";
    // Held during one Update and released before the next, which makes one complete press.
    mapper->down = true;
    Host()->Update(1.0f / 60.0f);
    mapper->down = false;
    Host()->Update(1.0f / 60.0f);
    EXPECT_EQ("plus", Global("asked"));
    const auto trace = Log().Trace();
    // The prefix fixes the panel, the key and the 1 after it, and leaves the result behind the
    // arrow open.
    EXPECT_EQ(1, std::count_if(trace.begin(), trace.end(), [&](const std::string& line) {
                  return line.rfind("panel key " + std::to_string(id) + " 33 1 -> ", 0) == 0;
              })) << "one press, sent once";
    // The input controller is shared with the other tests, so the mapper must not stay registered
    // after this one.
    InputController::Instance()->UnregisterInputMapper("plus test");
}

// A key the host sends to a movie is the one its key listener reads back.
TEST_F(UiHostTest, AKeySentToAMovieIsTheCodeItsListenerReads) {
    // Answers are appended instead of replaced, so a lost, repeated or reordered key changes the
    // final string.
    LoadScript("asked = ''\nfunction onPauseKey(id, what) asked = asked .. what .. ';' return 0 end\n");
    Settings().realPlayer = true;
    const int id = SI::Create2DFlashPanel("menus", "workout.zwk");
    SI::InitFlashPanelSync(id);
    std::vector<std::uint8_t> block;
    std::string message;
    // The movie reports what Key.getCode() returns inside the listener, so the test sees the code
    // as the script reads it, for presses and releases alike.
    ASSERT_TRUE(zwk::CompileScript("var l = new Object(); l.onKeyDown = function () {"
                                   " fscommand2(\"send\", \"onPauseKey\", \"down \" + Key.getCode()); };"
                                   "l.onKeyUp = function () {"
                                   " fscommand2(\"send\", \"onPauseKey\", \"up \" + Key.getCode()); };"
                                   "Key.addListener(l); stop();",
                                   block, message))
        << message;
    const auto movie = swftest::TestMovie(100, 100).Tag(12, block).ShowFrame().End().Finish();
    ASSERT_EQ(0, int(Panel(id)->GetPlayer()->GetPrivate()->LoadMovie(movie.data(), movie.size(), true)));
    Host()->Update(1.0f / 60.0f);
    // Down and up are sent back to back before one Update; both must arrive, in that order.
    Panel(id)->SendKeyEvent(40, vesk::Player::kKeyDown, true);
    Panel(id)->SendKeyEvent(40, vesk::Player::kKeyUp, true);
    Host()->Update(1.0f / 60.0f);
    // A different key follows, so a listener that still read the old code would report 40 here
    // instead of 33.
    Panel(id)->SendKeyEvent(33, vesk::Player::kKeyDown, true);
    Host()->Update(1.0f / 60.0f);
    EXPECT_EQ("down 40;up 40;down 33;", Global("asked"));
}

// "SendCommand" reaches only the panel it names: the command waits in that
// panel's queue and its next update hands it to the movie, whose listener
// answers the state machine (the road of the storage-message dialog). A
// panel whose movie listens to the same name hears nothing of it.
TEST_F(UiHostTest, ACommandSentToOnePanelReachesOnlyThatPanelsMovieAtItsNextUpdate) {
    // Records the id along with the text, so the string tells which panel's movie answered.
    LoadScript("heard = ''\nfunction onShow(id, what) heard = heard .. id .. ':' .. what .. ';' return 0 end\n");
    Settings().realPlayer = true;
    const int target = SI::Create2DFlashPanel("menus", "dialog.zwk");
    const int other = SI::Create2DFlashPanel("menus", "other.zwk");
    std::vector<std::uint8_t> block;
    std::string message;
    // The listener hangs on ExtendedEvents under the command's name, and its onEvent gets the
    // command's parameter, which it sends on to onShow.
    ASSERT_TRUE(zwk::CompileScript("var l = new Object(); l.onEvent = function (what) {"
                                   " fscommand2(\"send\", \"onShow\", what); };"
                                   "ExtendedEvents.showMessage.addListener(l); stop();",
                                   block, message))
        << message;
    const auto movie = swftest::TestMovie(100, 100).Tag(12, block).ShowFrame().End().Finish();
    // Both panels get the same movie and listen to the same name, so only the addressing of the
    // command can keep the other one silent.
    for (int id : {target, other}) {
        SI::InitFlashPanelSync(id);
        ASSERT_EQ(0, int(Panel(id)->GetPlayer()->GetPrivate()->LoadMovie(movie.data(), movie.size(), true)));
    }
    Host()->Update(1.0f / 60.0f);                          // the movies' first frames listen
    EventMgr::Instance()->Tick(EventMgr::ms_noTimeLimit);  // their registrations reach the host

    SI::SendCommand(target, "showMessage", "storage");
    SI::SendCommand(99, "showMessage", "nobody");  // no such panel: dropped
    EXPECT_EQ("", Global("heard")) << "queued, not sent before the update";
    // Thirty Updates make half a second of movie time. The answer must still appear just once, so
    // later Updates may not deliver the command again.
    for (int frame = 0; frame < 30; ++frame) Host()->Update(1.0f / 60.0f);  // the movie runs it at its next frame
    EXPECT_EQ(std::to_string(target) + ":storage;", Global("heard"));
    const auto trace = Log().Trace();
    // Counts sends to any panel, which also catches one whose movie never answered and so left
    // nothing in heard.
    EXPECT_EQ(1, std::count_if(trace.begin(), trace.end(), [](const std::string& line) {
                  return line.rfind("panel send ", 0) == 0 && line.find("\"showMessage\"") != std::string::npos;
              })) << "sent to one panel, once";
}

TEST_F(UiHostTest, Render2DDrawsTheQueueInOrderUnderBlendingStatesAndPopsThem) {
    const int a = SI::Create2DFlashPanel("menus", "a.zwk");
    const int b = SI::Create2DFlashPanel("menus", "b.zwk");
    const int d3 = SI::Create3DFlashPanel("menus", "c.zwk", nullptr, nullptr);
    const int notLoaded = SI::Create2DFlashPanel("menus", "e.zwk");
    SI::InitFlashPanelSync(a);
    SI::InitFlashPanelSync(b);
    SI::InitFlashPanelSync(d3);
    Host()->Render2D(nullptr);
    EXPECT_TRUE(Log().draws.empty());  // loaded, but not queued
    // The queue is now b, a, d3, notLoaded, b. It holds a 3D panel, one that is not loaded and a
    // repeated entry, so a single draw covers all three cases.
    SI::AddPanelToRenderQueue(b);
    SI::AddPanelToRenderQueue(a);
    SI::AddPanelToRenderQueue(d3);
    SI::AddPanelToRenderQueue(notLoaded);
    SI::AddPanelToRenderQueue(b);
    // Taken just before drawing: it is the level to which Render2D must return, and the one from
    // which depthAdded is measured.
    Log().baseDepth = RenderStatesStack::GetDepth();
    Host()->Render2D(nullptr);
    EXPECT_EQ(Log().baseDepth, RenderStatesStack::GetDepth());
    // Three draws from five entries: the 3D panel is left to Render3D, the unloaded one is
    // skipped, and b is drawn twice because the queue keeps repeats.
    ASSERT_EQ(3u, Log().draws.size());
    EXPECT_EQ(std::uint32_t(b), Log().draws[0].panel);
    EXPECT_EQ(std::uint32_t(a), Log().draws[1].panel);
    EXPECT_EQ(std::uint32_t(b), Log().draws[2].panel);
    // Five states are on the stack while a panel draws, one for each state and value pair listed
    // below.
    EXPECT_EQ(5, Log().draws[0].depthAdded);
    // blend 1, source 4, destination 5, cull 0, depth test 0, in push order
    const std::vector<int> expected{int(RenderState::BlendMode), 1, int(RenderState::BlendSrc), 4,
                                    int(RenderState::BlendDst),  5, int(RenderState::CullMode), 0,
                                    int(RenderState::DepthTest), 0};
    EXPECT_EQ(expected, Log().draws[0].states);

    Log().draws.clear();
    // Works from the same queue but takes only the 3D panel, and pushes no states of its own
    // around it.
    Host()->Render3D(nullptr);
    ASSERT_EQ(1u, Log().draws.size());
    EXPECT_EQ(std::uint32_t(d3), Log().draws[0].panel);
    EXPECT_EQ(0, Log().draws[0].depthAdded);

    // A panel queued twice: both entries go with it.
    SI::DeleteFlashPanel(b);
    Host()->Update(0.0f);
    Log().draws.clear();
    Host()->Render2D(nullptr);
    // Only a is left for Render2D. The 3D panel is still queued, but it does not belong to this
    // pass.
    ASSERT_EQ(1u, Log().draws.size());
    EXPECT_EQ(std::uint32_t(a), Log().draws[0].panel);
    // Clearing takes panels off the queue without unloading them; a still exists but is no longer
    // drawn.
    SI::ClearPanelRenderQueue();
    Log().draws.clear();
    Host()->Render2D(nullptr);
    EXPECT_TRUE(Log().draws.empty());
}

TEST_F(UiHostTest, MissingScriptFunctionsAreQuiet) {
    std::vector<std::string> errors;
    // Static so that the error handler can reach it without a capture. It points at a local
    // vector, so the handler has to be replaced before the test returns.
    static std::vector<std::string>* sink;
    sink = &errors;
    ScriptManager::Instance()->SetErrorHandler(
        ScriptManager::ErrorHandler([](const char* message) { sink->push_back(message); }));
    // Defines none of init, removePanelCallback and exit, so the script's start, the removal and
    // Exit each meet a missing function.
    LoadScript("x = 1\n");
    const int id = SI::Create2DFlashPanel("menus", "a.zwk");
    SI::InitFlashPanelSync(id);
    SI::DeleteFlashPanel(id);
    Host()->Update(0.0f);
    EXPECT_EQ(nullptr, Host()->GetPanelByID(std::uint32_t(id)));
    Host()->Exit();
    // The message is built only if the check fails, so front() is not called on an empty vector.
    EXPECT_TRUE(errors.empty()) << errors.front();
    ScriptManager::Instance()->SetErrorHandler(ScriptManager::ErrorHandler());
    // Undoes the explicit Exit above, so the host is initialised again when the test ends.
    Host()->Init(*reinterpret_cast<const CData::LocaInfo*>(&locaStandIn));
}

// Exit while a panel's Init runs on the streamer: the load finishes before
// the panel goes.
std::atomic<int> g_slowInitsRunning{0};
// Counts panels destroyed while an Init is in progress. Both counters are atomic because Init runs
// on the streamer's thread while the test reads them.
std::atomic<int> g_deletedDuringInit{0};

// The running counter rises before the sleep and falls after the base class's Init, so it is above
// zero for the whole load. The 200 ms leave Exit ample time to arrive in the middle.
class SlowInitPanel : public StandInPanel {
public:
    using StandInPanel::StandInPanel;
    ~SlowInitPanel() override {
        if (g_slowInitsRunning.load() != 0) ++g_deletedDuringInit;
    }
    int Init(const char* folder, const char* movie, Script* script) override {
        ++g_slowInitsRunning;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const int status = StandInPanel::Init(folder, movie, script);
        --g_slowInitsRunning;
        return status;
    }
};

TEST_F(UiHostTest, ExitWaitsForAPanelsInitOnTheStreamer) {
    // The counter lives as long as the program, so it is reset in case the test is run more than
    // once.
    g_deletedDuringInit = 0;
    CVesk::CMain::panelMaker = [](CVesk::Types::EPanelType type, std::uint32_t id, const CData::LocaInfo* loca,
                                  CVesk::CBackBufferDuplicator* duplicator,
                                  CVesk::CBackBufferBlur*) -> CVesk::IVeskPanel* {
        return new SlowInitPanel(type, id, loca, duplicator);
    };
    const int id = SI::Create2DFlashPanel("menus", "slow.zwk");
    SI::InitFlashPanelAsync(id);
    // Exit must be called while Init is really running; a load still waiting in the queue would
    // not test the waiting. The loop gives up after 50000 waits of 0.1 ms, at least 5 seconds, and
    // the assertion then stops the test.
    for (int i = 0; i < 50000 && g_slowInitsRunning.load() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    ASSERT_EQ(1, g_slowInitsRunning.load()) << "the load is running";
    // Blocks until the streamer has left Init, and only then may the panel be deleted. The two
    // counters check these two things separately.
    Host()->Exit();
    EXPECT_EQ(0, g_slowInitsRunning.load()) << "Exit returned while the panel's Init ran";
    EXPECT_EQ(0, g_deletedDuringInit.load()) << "the panel was deleted while its Init ran";
    Host()->Init(*reinterpret_cast<const CData::LocaInfo*>(&locaStandIn));
}

// A texture deleted while the streamer loads it stays until the load ends
// (a queued request is taken back at once; one being loaded cannot be); the
// next emptying of the queue then deletes it. The load is held in the
// texture manager's path callback, on the streamer's thread.
std::atomic<bool> g_holdTextureLoad{false};
// Set by the callback on the streamer's thread to tell the test that the load has begun and is
// being held.
std::atomic<bool> g_textureLoadStarted{false};

// Reports the start first and then blocks while the hold flag is set. The path is returned
// unchanged, so the load then goes on as usual.
String HeldTexturePath(const String& path) {
    g_textureLoadStarted = true;
    while (g_holdTextureLoad) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return path;
}

TEST_F(UiHostTest, ATextureTheStreamerIsLoadingIsKeptUntilItsLoadEnds) {
    TextureManager* textures = TextureManager::Instance();
    // A null missing texture is taken as a sign that the manager has not been initialised. Only
    // then does the test initialise it, and only then does it shut it down at the end.
    const bool madeTextures = textures->GetMissingTexture() == nullptr;
    if (madeTextures) textures->Init();
    // The manager is given the callback's address, so the object is static and outlives the calls
    // made through it.
    static TextureManager::PlatformPathCallback callback(&HeldTexturePath);
    textures->SetPlatformPathCallback(&callback);
    // Raised before the load is requested; otherwise the streamer could pass through the callback
    // before the hold takes effect.
    g_holdTextureLoad = true;
    g_textureLoadStarted = false;
    CVesk::CVeskTexture* texture = Host()->MakeTexture();
    texture->LoadAsync("menus/none.tga");
    for (int i = 0; i < 100000 && !g_textureLoadStarted; ++i) std::this_thread::sleep_for(std::chrono::microseconds(100));
    ASSERT_TRUE(g_textureLoadStarted.load());
    // Only queues the texture for deletion. The emptying that follows finds it still loading and
    // leaves it for a later one, so the pointer can still be used in the checks below.
    Host()->DeleteTexture(texture);
    Host()->DeleteQueuedResources();
    EXPECT_TRUE(texture->IsStreaming()) << "kept: the streamer still loads it";
    // Lets the streamer go on. The test then waits for the load to end, because only an emptying
    // after that may delete the texture.
    g_holdTextureLoad = false;
    for (int i = 0; i < 100000 && texture->IsStreaming(); ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    EXPECT_FALSE(texture->IsStreaming());
    Host()->DeleteQueuedResources();  // deleted now (the sanitizers see any later use)
    while (CVesk::CVeskTextureStreamer::Instance()->IsBusy()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The streamer is idle by now, so no load can be inside the callback when it is taken away.
    textures->SetPlatformPathCallback(nullptr);
    if (madeTextures) textures->Exit();
}

TEST_F(UiHostTest, ExitCallsTheScriptsExit) {
    LoadScript(kRecordingScript);
    Host()->Exit();
    // The script's state outlives the host's Exit, so its globals can still be read.
    EXPECT_EQ("init;exit;", Global("calls"));
    Host()->Init(*reinterpret_cast<const CData::LocaInfo*>(&locaStandIn));
}

TEST_F(UiHostTest, ANestedAcquireLockIsRefused) {
    CriticalSection& lock = ScriptManager::Instance()->GetScriptCallLock();
    SI::AcquireLock();
    // The second call by the same thread neither blocks nor adds a level, so a single release is
    // enough to free the lock.
    SI::AcquireLock();
    EXPECT_TRUE(lock.IsHeldByCurrentThread());
    SI::ReleaseLock();
    EXPECT_FALSE(lock.IsHeldByCurrentThread());  // one release frees it
    SI::ReleaseLock();                           // unpaired: nothing
    EXPECT_FALSE(lock.IsHeldByCurrentThread());
}

TEST_F(UiHostTest, UpdateWithoutPanelsSetsInputAgain) {
    // There is no panel in this test, so Update has to set the flag even when its walk over the
    // panels is empty.
    Host()->inputEnabled = false;
    Host()->Update(0.0f);
    EXPECT_TRUE(Host()->inputEnabled);
}

// Uses TEST and not the fixture, so nothing here initialises the host. Each call must then answer
// with its failure value or do nothing.
TEST(UiHostWithoutInit, MakesNoPanel) {
    EXPECT_EQ(-1, SI::Create2DFlashPanel("menus", "main.zwk"));
    EXPECT_EQ(-1, SI::GetPanelID("menus/main.zwk"));
    EXPECT_FALSE(SI::PanelReady(1));
    SI::InitFlashPanelSync(1);  // nothing to load, nothing to crash
    CVesk::CMain::Instance()->Update(0.0f);
}

TEST_F(UiHostTest, OffsetAndRotationTouchOnly3DPanels) {
    const int flat = SI::Create2DFlashPanel("menus", "a.zwk");
    // Rotation and offset belong to 3D panels. On a 2D panel's id the calls must return without
    // touching it.
    SI::SetFlashPanelRotation(flat, 90.0f);  // no such field: nothing happens
    SI::SetFlashPanelOffset(flat, 1.0f, 2.0f, 3.0f);
    // A key already naming a 2D panel keeps it.
    EXPECT_EQ(flat, SI::Create3DFlashPanel("menus", "a.zwk", "m.mrw", "a.mrw"));
    // The earlier call returned the existing id and ignored the requested type and the two file
    // names.
    EXPECT_EQ(CVesk::Types::PANEL_TYPE_2D, Host()->GetPanelByID(std::uint32_t(flat))->GetType());
}

}  // namespace
}  // namespace ui_test
