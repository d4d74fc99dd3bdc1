#pragma once
// A counted handle on a movie element: valid while the element is bound to
// a clip and its player exists. Handles may outlive the player; they can
// then only be destroyed.
#include "ui_middleware/MovieElementPrivate.h"

namespace vesk {

class Player;

class MovieElement {
public:
    // Empty for a null player, a player without state, a null or empty name.
    MovieElement(Player* player, const char16_t* name);
    // Empty for null or an element whose player is gone.
    explicit MovieElement(MovieElementPrivate* element);
    ~MovieElement();
    MovieElement(const MovieElement&) = delete;
    MovieElement& operator=(const MovieElement&) = delete;

    bool IsValid() const;
    MovieElementPrivate* GetPrivate() const { return m_element; }

private:
    MovieElementPrivate* m_element = nullptr;
};

}  // namespace vesk
