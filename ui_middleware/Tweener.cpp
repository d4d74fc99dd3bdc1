/*
 * Owns the running tweens and moves them forward on each tick. CreateTween rebuilds a matching
 * tween before it considers making one; Tick then advances the clock, computes the eased value and
 * passes it to the element's setter. Tweens leave the array through RemoveAt, which also destroys
 * them.
 */
#include "ui_middleware/Tweener.h"

#include <cassert>

#include "ui_middleware/MovieElement.h"
#include "ui_middleware/Player.h"
#include "ui_middleware/Tween.h"

namespace vesk {

Tweener::Tweener(Player* owner) : m_tweens(DefaultContainerInterface(owner)) {}

Tweener::~Tweener() { ClearAll(); }

void Tweener::RemoveAt(unsigned int index) {
    Tween* going = m_tweens[index];
    // Shifts instead of swapping in the last entry, which keeps the creation order.
    for (unsigned int i = index; i + 1 < m_tweens.Size(); ++i) m_tweens[i] = m_tweens[i + 1];
    m_tweens.PopBack();
    Tween::Destroy(going);
}

Result Tweener::CreateTween(Player* player, const TweenInfo& info) {
    for (unsigned int i = 0; i < m_tweens.Size(); ++i) {
        if (!m_tweens[i]->Matches(info.elementName, info.property)) continue;
        const Result built = m_tweens[i]->Build(player, info, false);
        if (built.HasFailed()) RemoveAt(i);
        return built;
    }
    Tween* tween = Tween::Make(player);
    if (tween == nullptr) return Result::kNoTweenPlayer;
    const Result built = tween->Build(player, info, true);
    // Only a tween that was built enters the array, so a failed one is destroyed directly, not
    // through RemoveAt.
    if (built.HasFailed()) {
        Tween::Destroy(tween);
    } else {
        m_tweens.PushBack(tween);
    }
    return built;
}

Result Tweener::RemoveTween(const char16_t* elementName, TweenInfo::Property property) {
    for (unsigned int i = 0; i < m_tweens.Size(); ++i) {
        Tween* tween = m_tweens[i];
        if (!tween->Matches(elementName, property)) continue;
        // With two uses the first call leaves one and the tween runs on; the second call removes
        // it.
        if (tween->useCount-- <= 1) RemoveAt(i);
        return Result::kOk;
    }
    return Result::kFailed;
}

Result Tweener::Tick(unsigned long long elapsedMicroseconds, PlayerPrivate*) {
    Result last = Result::kOk;
    for (unsigned int i = 0; i < m_tweens.Size();) {
        Tween* tween = m_tweens[i];
        Result result = Result::kOk;
        if (!tween->IsRunnable()) {
            result = Result::kNoTweenPlayer;
        } else if (elapsedMicroseconds != 0) {
#ifndef NDEBUG
            const unsigned int count = m_tweens.Size();
#endif
            tween->elapsed += double(elapsedMicroseconds) / 1000000.0;
            if (tween->elapsed < tween->duration) {
                tween->appliedTime = tween->elapsed;
            } else if (tween->loop) {
                // The ends swap, so a run from 0 to 10 continues from 10 to 0 with change -10;
                // time past the end is dropped, not carried over.
                const double oldFrom = tween->from;
                tween->from = tween->to;
                tween->to = oldFrom;
                tween->change = tween->to - tween->from;
                tween->elapsed = 0;
                tween->appliedTime = 0;
                if (tween->endEvent.Length() != 0) result = tween->player->SendEvent(tween->endEvent.CStr());
            } else {
                // Sends the end event a single time; appliedTime then becomes the full duration,
                // so the value computed below is the end value.
                if (tween->appliedTime < tween->duration && !tween->finished) {
                    tween->finished = true;
                    if (tween->endEvent.Length() != 0) result = tween->player->SendEvent(tween->endEvent.CStr());
                }
                tween->appliedTime = tween->duration;
            }
            if (!result.HasFailed()) {
                const double value = tween->Value();
                result = tween->element->IsValid() ? tween->setter(tween->element->GetPrivate(), value)
                                                   : Result(Result::kNoElement);
            }
            // The core queues extended events: nothing ran script here.
            assert(m_tweens.Size() == count && m_tweens[i] == tween);
        }
        if (result == Result::kNoElement) {
            // A lost element is recorded on the tween and does not reach the returned result.
            tween->elementLost = true;
        } else if (result.HasFailed()) {
            last = result;
        }
        // A looping tween stays even without its element: the clip may come back.
        if (!tween->loop && (result.HasFailed() || tween->finished)) {
            // The next tween moves into slot i, so i must not advance.
            RemoveAt(i);
        } else {
            ++i;
        }
    }
    return last;
}

// Goes from the back so that RemoveAt has nothing to shift; the final Clear frees the array's
// memory.
void Tweener::ClearAll() {
    while (m_tweens.Size() != 0) RemoveAt(m_tweens.Size() - 1);
    m_tweens.Clear();
}

void Tweener::ClearAllAutoDelete() {
    for (unsigned int i = 0; i < m_tweens.Size();) {
        if (m_tweens[i]->loop) {
            ++i;
        } else {
            RemoveAt(i);
        }
    }
}

}  // namespace vesk
