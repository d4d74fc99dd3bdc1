/*
 * Ties a handle to one count on a shared element: a constructor that finds an element adds the
 * count, the destructor gives it back, and an empty handle does neither.
 */
#include "ui_middleware/MovieElement.h"

#include "ui_middleware/PlayerPrivate.h"

namespace vesk {

MovieElement::MovieElement(Player* player, const char16_t* name) {
    if (player == nullptr || name == nullptr || name[0] == 0) return;
    PlayerPrivate* state = player->GetPrivate();
    if (state == nullptr) return;
    PlayerLock lock(state);
    // The lookup counts no handle, so the count is added here under the same lock, before another
    // thread can release the element.
    m_element = MovieElementPrivate::Get(state, name);
    if (m_element != nullptr) m_element->CppAddRef();
}

MovieElement::MovieElement(MovieElementPrivate* element) {
    if (element == nullptr || element->GetPlayerState() == nullptr) return;
    m_element = element;
    m_element->CppAddRef();
}

MovieElement::~MovieElement() {
    if (m_element == nullptr) return;
    // The element's own reference keeps the lock alive past its player.
    PlayerLock lock(m_element->GetLock());
    m_element->CppRelease();
    m_element = nullptr;
}

bool MovieElement::IsValid() const {
    return m_element != nullptr && m_element->GetClip() != nullptr && m_element->GetPlayerState() != nullptr;
}

}  // namespace vesk
