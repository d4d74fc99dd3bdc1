#pragma once
// The game's side of calls from a movie: events and game variables. The null
// bridge answers -18 to all three and stores nothing.
#include <cstdint>

#include "ui_middleware/BasicStringInterface.h"
#include "ui_middleware/Result.h"

namespace vesk {

class Player;

class ActionScriptBridge {
public:
    // Filled by the player port from the core's event (SIHelper::FillEventInfo).
    struct EventInfo {
        std::uint32_t word = 0;     // the core's first word, copied
        std::uint32_t kind = 0;     // 0-7: what kind of event the script runs in
        std::uint32_t keyCode = 0;  // the key's code, 256 for a character
        std::uint32_t character = 0;
    };

    ActionScriptBridge() = default;
    virtual ~ActionScriptBridge() = default;
    virtual Result ReceiveEvent(Player* player, unsigned short argc, const char16_t* const* args,
                                const EventInfo& info) = 0;
    virtual Result GetVariable(Player* player, unsigned short argc, const char16_t* const* args,
                               BasicStringInterface<char16_t>& value) = 0;
    virtual Result SetVariable(Player* player, unsigned short argc, const char16_t* const* args,
                               const char16_t* value, const EventInfo& info) = 0;
};

class NullActionScriptBridge : public ActionScriptBridge {
public:
    Result ReceiveEvent(Player*, unsigned short, const char16_t* const*, const EventInfo&) override {
        return Result::kNotImplemented;
    }
    Result GetVariable(Player*, unsigned short, const char16_t* const*, BasicStringInterface<char16_t>&) override {
        return Result::kNotImplemented;
    }
    Result SetVariable(Player*, unsigned short, const char16_t* const*, const char16_t*, const EventInfo&) override {
        return Result::kNotImplemented;
    }
    static NullActionScriptBridge ms_instance;
};

}  // namespace vesk
