#pragma once
// A player's tween entry. Players without private state hand out the shared
// controller with a null owner, which answers -13.
#include "ui_middleware/Result.h"
#include "ui_middleware/TweenInfo.h"

namespace vesk {

class PlayerPrivate;

class PlayerController {
public:
    explicit PlayerController(PlayerPrivate* owner) : m_owner(owner) {}
    PlayerPrivate* GetOwner() const { return m_owner; }

    // Under the owner's lock: the tweener's answers.
    Result CreateTween(const TweenInfo& info);
    Result RemoveTween(const char16_t* elementName, TweenInfo::Property property);

private:
    PlayerPrivate* m_owner;
};

}  // namespace vesk
