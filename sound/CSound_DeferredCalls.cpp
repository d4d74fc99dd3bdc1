/*
 * Pops kept calls under the mutex but invokes them unlocked, so a running call can queue another
 * without deadlock.
 */
#include "sound/CSound_DeferredCalls.h"

#include "sound/CSound_Functor.h"

namespace CSound {

DeferredCalls::~DeferredCalls() {
    // Takes no lock, so other threads must be done with the object.
    for (const Call& call : m_calls) {
        delete call.functor;
        if (call.pending != nullptr) call.pending->store(0);
    }
}

uint64_t DeferredCalls::LastQueued() const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastQueued;
}

bool DeferredCalls::AnyKept() const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return !m_calls.empty();
}

void DeferredCalls::RunThrough(uint64_t through) {
    for (;;) {
        Call call;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            // With 3, 4 and 5 kept and through 4, runs two calls and returns at 5.
            if (m_calls.empty() || m_calls.front().number > through) return;
            call = m_calls.front();
            m_calls.pop_front();
        }
        (*call.functor)();
        delete call.functor;
        // Last: the waiter's flag lives on its stack and goes once it is clear.
        if (call.pending != nullptr) call.pending->store(0);
    }
}

void DeferredCalls::Close() {
    uint64_t through = 0;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
        // Read under the lock that closes the queue, so no later call can exceed it.
        through = m_lastQueued;
    }
    // Must follow the unlock: RunThrough takes the same non-recursive mutex.
    RunThrough(through);
}

}  // namespace CSound
