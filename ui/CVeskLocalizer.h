#pragma once
// The middleware's localizer on the game's localisation data. Texts take no
// arguments.
#include "ui_middleware/Localizer.h"

namespace CData {
class LocaInfo;
}

namespace CVesk {

class CVeskLocalizer : public vesk::Localizer {
public:
    explicit CVeskLocalizer(const CData::LocaInfo* loca) : loca(loca) {}
    ~CVeskLocalizer() override = default;

    // 0 and out := the translation of id; -1 and out unchanged when there is none.
    vesk::Result Localize(const char16_t* id, unsigned short argc, const char16_t* const* args,
                          vesk::BasicStringInterface<char16_t>& out) override;

private:
    const CData::LocaInfo* loca;  // not owned
};

}  // namespace CVesk
