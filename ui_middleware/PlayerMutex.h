#pragma once
// A player's lock. Counted, because movie elements keep references to it and
// it can outlive the player that made it.
#include "ui_middleware/gear/BlockingLock.h"
#include "ui_middleware/gear/RefCounted.h"

namespace vesk {
namespace PlayerMutex {

class RefCountedMutex : public VeskGear::RefCounted {
public:
    void Lock() { m_lock.Lock(); }
    void Unlock() { m_lock.Unlock(); }
    bool IsHeldHere() const { return m_lock.IsHeldHere(); }

private:
    VeskGear::BlockingLock m_lock;
};

}  // namespace PlayerMutex
}  // namespace vesk
