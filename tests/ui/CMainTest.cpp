// The UI stand-in: broadcasts kept in order, the script handed over.
#include "ui/CMain.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstring>
#include <string>

#include "base/scripting/LuaScript.h"
#include "ui/DataProviderMgr.h"
#include "ui/ScriptInterface.h"

namespace {

// Reads a global as text; anything that is neither a string nor a number gives "". The copy is
// made before the pop, because Lua guarantees the pointer only while the value is on the stack.
std::string Global(LuaScript& script, const char* name) {
    lua_State* L = script.GetState();
    lua_getglobal(L, name);
    const char* text = lua_tostring(L, -1);
    std::string result = text != nullptr ? text : "";
    lua_pop(L, 1);
    return result;
}

}  // namespace

TEST(CMainTest, BroadcastsAreKeptInOrderWithTheirParameters) {
    CVesk::CMain* ui = CVesk::CMain::Instance();
    // The host is one shared instance, so broadcasts left by earlier tests are dropped first.
    ui->ClearBroadcasts();
    CVesk::ScriptInterface::BroadcastCommand("notify", "msg_new_beat");
    CVesk::ScriptInterface::BroadcastCommandMultiParams("notify", {String("a"), String("b")});
    char text[] = "msg_song_changed";  // not a literal: the list keeps its own copy
    CVesk::ScriptInterface::BroadcastCommand("notify", text);
    // The new text has 16 characters like the old one, so it fits the array exactly, terminator
    // included.
    std::strcpy(text, "overwritten!!!!!");

    const auto list = ui->GetBroadcasts();
    ASSERT_EQ(3u, list.size());
    EXPECT_STREQ("notify", list[0].command.c_str());
    ASSERT_EQ(1u, list[0].parameters.size());
    EXPECT_STREQ("msg_new_beat", list[0].parameters[0].c_str());
    ASSERT_EQ(2u, list[1].parameters.size());
    EXPECT_STREQ("b", list[1].parameters[1].c_str());
    EXPECT_STREQ("msg_song_changed", list[2].parameters[0].c_str());
    ui->Update(1.0f / 60.0f);  // delivering is not forgetting: tests still read them
    EXPECT_EQ(3u, ui->GetBroadcasts().size());
    ui->ClearBroadcasts();
    EXPECT_TRUE(ui->GetBroadcasts().empty());
}

TEST(CMainTest, SetScriptExportsPanelTypesAndCallsInit) {
    LuaScript script;
    // Lua's .. turns the three numbers into text, so the values 0, 1 and 2 give "012". This works
    // only if PanelType is set before init is called.
    const char* text =
        "function init() seen = PanelType.PANEL_TYPE_2D .. PanelType.PANEL_TYPE_2D_MODAL .. "
        "PanelType.PANEL_TYPE_3D end";
    ASSERT_TRUE(script.Load(reinterpret_cast<const unsigned char*>(text), unsigned(std::strlen(text))));
    CVesk::CMain::Instance()->SetScript(&script);
    EXPECT_EQ("012", Global(script, "seen"));
    EXPECT_EQ(&script, CVesk::CMain::Instance()->GetScript());
    // Exit makes the host let go of the script, which must happen before this local object is
    // destroyed.
    CVesk::CMain::Instance()->Exit();
    EXPECT_EQ(nullptr, CVesk::CMain::Instance()->GetScript());
}

TEST(CMainTest, NoPanelsAndTheInputFlagComesBackAtUpdate) {
    // The host has not been initialised here, so no panel can be made.
    EXPECT_EQ(-1, CVesk::ScriptInterface::Create2DFlashPanel("Menus", "main"));
    EXPECT_FALSE(CVesk::ScriptInterface::PanelReady(0));
    CVesk::CMain* ui = CVesk::CMain::Instance();
    ui->inputEnabled = false;
    ui->Update(0.0f);
    EXPECT_TRUE(ui->inputEnabled);
    DataProviderMgr::Instance()->SetCurrentWorkout(nullptr);
    EXPECT_EQ(nullptr, DataProviderMgr::Instance()->GetCurrentWorkout());
}
