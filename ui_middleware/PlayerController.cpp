/*
 * Forwards tween requests to the owner's tweener with the player's lock held for the whole call;
 * the null test comes first because PlayerLock reads the lock through that pointer.
 */
#include "ui_middleware/PlayerController.h"

#include "ui_middleware/PlayerPrivate.h"

namespace vesk {

Result PlayerController::CreateTween(const TweenInfo& info) {
    if (m_owner == nullptr) return Result::kNoPrivateState;
    PlayerLock lock(m_owner);
    return m_owner->tweener.CreateTween(m_owner->owner, info);
}

Result PlayerController::RemoveTween(const char16_t* elementName, TweenInfo::Property property) {
    if (m_owner == nullptr) return Result::kNoPrivateState;
    PlayerLock lock(m_owner);
    return m_owner->tweener.RemoveTween(elementName, property);
}

}  // namespace vesk
