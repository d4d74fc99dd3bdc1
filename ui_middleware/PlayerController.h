#pragma once
// A player's tween entry. Players without private state hand out the shared
// controller with a null owner.
namespace vesk {

class PlayerPrivate;

class PlayerController {
public:
    explicit PlayerController(PlayerPrivate* owner) : m_owner(owner) {}
    PlayerPrivate* GetOwner() const { return m_owner; }

private:
    PlayerPrivate* m_owner;
};

}  // namespace vesk
