#pragma once
// What the UI host and its panels share: a command for movies and the kinds of panel.
#include <vector>

#include "base/core/String.h"

namespace CVesk::Types {

struct Message {
    String name;
    std::vector<String> parameters;
    bool force = false;  // deliver even when the movie registered no listener for the name
};

enum EPanelType { PANEL_TYPE_2D = 0, PANEL_TYPE_2D_MODAL = 1, PANEL_TYPE_3D = 2 };

}  // namespace CVesk::Types
