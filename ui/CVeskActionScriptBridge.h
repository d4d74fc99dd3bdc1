#pragma once
// A panel's bridge from its movie to the state-machine script: an event calls
// the Lua function it names with the panel id first and its arguments typed
// from their text; variable reads and writes call "getVariable" and
// "setVariable". Every call takes the script manager's call lock.
#include <cstdint>

#include "base/core/String.h"
#include "base/scripting/ScriptParameter.h"
#include "ui_middleware/ActionScriptBridge.h"

class Script;

namespace CVesk {

class CVeskActionScriptBridge : public vesk::ActionScriptBridge {
public:
    CVeskActionScriptBridge(std::uint32_t panelId, Script* script) : panelId(panelId), script(script) {}
    CVeskActionScriptBridge(const CVeskActionScriptBridge&) = delete;
    CVeskActionScriptBridge& operator=(const CVeskActionScriptBridge&) = delete;

    // -1 without a function name and one argument; else 0.
    vesk::Result ReceiveEvent(vesk::Player* player, unsigned short argc, const char16_t* const* argv,
                              const EventInfo& info) override;
    // -1 without a name; else 0 and the script's text ("" for nil or a failed call).
    vesk::Result GetVariable(vesk::Player* player, unsigned short argc, const char16_t* const* argv,
                             vesk::BasicStringInterface<char16_t>& out) override;
    vesk::Result SetVariable(vesk::Player* player, unsigned short argc, const char16_t* const* argv,
                             const char16_t* value, const EventInfo& info) override;

    // An event argument as the script gets it: digits only (also "") an int,
    // saturating past its range; digits and dots a float; anything else the
    // text, which must outlive the parameter.
    static void TypeArgument(const String& text, ScriptParameter& out);

private:
    std::uint32_t panelId;
    Script* script;
};

}  // namespace CVesk
