#pragma once
// The game's source of localised texts. The middleware sets the player only
// for the duration of one Localize call.
#include "ui_middleware/BasicStringInterface.h"
#include "ui_middleware/Result.h"

namespace vesk {

class Player;

class Localizer {
public:
    Localizer() = default;
    virtual ~Localizer() = default;
    // Writes the text of string id (argc arguments for its placeholders).
    virtual Result Localize(const char16_t* id, unsigned short argc, const char16_t* const* args,
                            BasicStringInterface<char16_t>& text) = 0;

    Player* player = nullptr;
};

// Answers "{VESKLOC:<id>}" and 0, so a missing localizer shows in the menus.
class NullLocalizer : public Localizer {
public:
    Result Localize(const char16_t* id, unsigned short argc, const char16_t* const* args,
                    BasicStringInterface<char16_t>& text) override;
    static NullLocalizer ms_instance;
};

// A movie's route to its player's localizer.
class LocalizerPrivate {
public:
    explicit LocalizerPrivate(Player* owner) : player(owner) {}
    Result Localize(const char16_t* id, unsigned short argc, const char16_t* const* args,
                    BasicStringInterface<char16_t>& text);

    Player* player;
};

}  // namespace vesk
