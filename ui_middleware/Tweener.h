#pragma once
// A player's running tweens in creation order. Ticked by the movie after the
// core has run; the end events it sends are queued by the core, so no script
// runs during the walk and the array stays as it is while a tween is set.
#include "ui_middleware/Result.h"
#include "ui_middleware/TweenInfo.h"
#include "ui_middleware/gear/BaseSacVector.h"

namespace vesk {

class Player;
class PlayerPrivate;
class Tween;

class Tweener {
public:
    explicit Tweener(Player* owner);
    ~Tweener();
    Tweener(const Tweener&) = delete;
    Tweener& operator=(const Tweener&) = delete;

    // A tween of the same element and property is rebuilt (and dropped when
    // that fails); 0, -12, -27 or -28.
    Result CreateTween(Player* player, const TweenInfo& info);
    // 0 when found (one use given back), -1 otherwise.
    Result RemoveTween(const char16_t* elementName, TweenInfo::Property property);
    // Advances every tween by the microseconds since the last tick; the last
    // negative result other than a lost element, else 0.
    Result Tick(unsigned long long elapsedMicroseconds, PlayerPrivate* state);
    void ClearAll();
    // Keeps the looping tweens.
    void ClearAllAutoDelete();

    unsigned int GetCount() const { return m_tweens.Size(); }
    const Tween* GetTween(unsigned int index) const { return m_tweens[index]; }

private:
    void RemoveAt(unsigned int index);

    VeskGear::BaseSacVector<Tween*> m_tweens;
};

}  // namespace vesk
