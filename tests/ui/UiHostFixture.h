#pragma once
// A started UI host over stand-in panels: panels that load as the test says
// (status, delay), record their updates and draws with the render states in
// force, and optionally own a real player without a movie, so that what the
// host sends them shows in the captured trace. Scripts are small Lua texts.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/scripting/LuaScript.h"
#include "base/scripting/ScriptManager.h"
#include "engine/device/RenderState.h"
#include "engine/device/RenderStatesCacheBase.h"
#include "engine/device/RenderStatesStack.h"
#include "ui/CMain.h"
#include "ui/IVeskPanel.h"
#include "ui/UiHooks.h"
#include "workout/events/EventMgr.h"

namespace ui_test {

struct DrawRecord {
    std::uint32_t panel;
    int depthAdded;             // pushes in force beyond the test's own
    std::vector<int> states;    // the last five pushes: state, value, ...
};

struct HostLog {
    std::mutex lock;
    std::vector<std::string> trace;
    std::vector<DrawRecord> draws;
    std::vector<std::uint32_t> updates;
    int baseDepth = 0;
    std::vector<std::string> Trace() {
        std::lock_guard<std::mutex> guard(lock);
        return trace;
    }
};

inline HostLog& Log() {
    static HostLog log;
    return log;
}

// How the next panels load.
struct PanelSettings {
    std::atomic<int> initStatus{0};
    std::atomic<int> initDelayMs{0};
    std::atomic<bool> realPlayer{false};
};

inline PanelSettings& Settings() {
    static PanelSettings settings;
    return settings;
}

class StandInPanel : public CVesk::IVeskPanel {
public:
    StandInPanel(CVesk::Types::EPanelType type, std::uint32_t id, const CData::LocaInfo* loca,
                 CVesk::CBackBufferDuplicator* duplicator)
        : IVeskPanel(id, loca, duplicator), type(type) {}
    void Render(IRenderTarget*) override {
        DrawRecord record{GetID(), RenderStatesStack::GetDepth() - Log().baseDepth, {}};
        for (int i = 0; i < 5 && RenderStatesStack::stackIndex - 4 + i >= 0; ++i) {
            const auto& entry = RenderStatesStack::stack[RenderStatesStack::stackIndex - 4 + i];
            record.states.push_back(entry.state);
            record.states.push_back(RenderStatesCacheBase::states[entry.state].value);
        }
        std::lock_guard<std::mutex> guard(Log().lock);
        Log().draws.push_back(record);
    }
    bool IsPanel2D() const override { return type != CVesk::Types::PANEL_TYPE_3D; }
    CVesk::Types::EPanelType GetType() const override { return type; }
    void Update(float dt) override {
        {
            std::lock_guard<std::mutex> guard(Log().lock);
            Log().updates.push_back(GetID());
        }
        IVeskPanel::Update(dt);
    }
    int Init(const char* folder, const char* movie, Script* script) override {
        ++initCalls;
        if (Settings().initDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(Settings().initDelayMs));
        if (Settings().realPlayer) IVeskPanel::Init(folder, movie, script);
        return Settings().initStatus;
    }

    CVesk::Types::EPanelType type;
    std::atomic<int> initCalls{0};
};

inline CVesk::IVeskPanel* MakeStandIn(CVesk::Types::EPanelType type, std::uint32_t id, const CData::LocaInfo* loca,
                                      CVesk::CBackBufferDuplicator* duplicator, CVesk::CBackBufferBlur*) {
    return new StandInPanel(type, id, loca, duplicator);
}

inline void CaptureTrace(const std::string& line) {
    std::lock_guard<std::mutex> guard(Log().lock);
    Log().trace.push_back(line);
}

inline bool TraceOn() { return true; }

// The host started over stand-in panels with a script; Exit at the end.
class UiHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        Settings().initStatus = 0;
        Settings().initDelayMs = 0;
        Settings().realPlayer = false;
        {
            std::lock_guard<std::mutex> guard(Log().lock);
            Log().trace.clear();
            Log().draws.clear();
            Log().updates.clear();
        }
        UiHooks::traceLine = &CaptureTrace;
        UiHooks::traceOpen = &TraceOn;
        CVesk::CMain::panelMaker = &MakeStandIn;
        EventMgr::Instance()->Tick(EventMgr::ms_noTimeLimit);
        // Broadcasts other tests queued (game code, without a host) go before
        // the host starts: an update of the stopped host drops them.
        CVesk::CMain::Instance()->Update(0.0f);
        CVesk::CMain::Instance()->Init(*reinterpret_cast<const CData::LocaInfo*>(&locaStandIn));
    }
    void TearDown() override {
        CVesk::CMain::Instance()->Exit();
        CVesk::CMain::Instance()->SetLanguage("");  // a language a test chose is not the next test's
        CVesk::CMain::panelMaker = nullptr;
        UiHooks::traceLine = nullptr;
        UiHooks::traceOpen = nullptr;
        EventMgr::Instance()->Tick(EventMgr::ms_noTimeLimit);
        delete script;
        script = nullptr;
    }
    void LoadScript(const char* text) {
        script = new LuaScript();
        ASSERT_TRUE(script->Load(reinterpret_cast<const unsigned char*>(text), unsigned(std::strlen(text))));
        CVesk::CMain::Instance()->SetScript(script);
    }
    std::string Global(const char* name) {
        ScriptCallLock lock;
        lua_State* L = script->GetState();
        lua_getglobal(L, name);
        const char* text = lua_tostring(L, -1);
        std::string result = text != nullptr ? text : "";
        lua_pop(L, 1);
        return result;
    }
    CVesk::CMain* Host() { return CVesk::CMain::Instance(); }
    StandInPanel* Panel(int id) { return static_cast<StandInPanel*>(Host()->GetPanelByID(std::uint32_t(id))); }

    LuaScript* script = nullptr;
    long long locaStandIn[8] = {};  // never read by the stand-ins
};

}  // namespace ui_test
