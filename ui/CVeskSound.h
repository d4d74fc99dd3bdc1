#pragma once
// A movie's sound: only its name is kept. The game installs no mixer, so no
// movie plays sound through the middleware.
#include "base/core/String.h"
#include "ui_middleware/Sound.h"

namespace CVesk {

class CVeskSound : public vesk::Sound {
public:
    CVeskSound() = default;
    ~CVeskSound() override = default;

    // Stores the name; 0.
    vesk::Result Load(const char* name) override;
    const String& GetName() const { return name; }

private:
    String name;
};

}  // namespace CVesk
