#pragma once
// The deferred calls sent to the sound worker and not yet run, in the order
// their messages were queued. Each call is numbered when its message enters
// the event system's queue (under the lock, so numbers follow the queue);
// the worker runs calls by number, each once, and then releases its waiter.
//
// The message (a "#" sound instance) only says when a call is due: a message
// the event system consumed but did not keep (its instance stopped or
// evicted in the same batch, its start refused by a label limit, or its step
// failed) leaves the call here, and the call still runs once the processing
// that consumed it has begun. Calls sent after Close are refused.
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

namespace CSound {

class Functor;

class DeferredCalls {
public:
    enum class Posted { Queued, Refused, Closed };

    DeferredCalls() = default;
    // Deletes calls never run (a worker that never ran them), releasing their waiters.
    ~DeferredCalls();
    DeferredCalls(const DeferredCalls&) = delete;
    DeferredCalls& operator=(const DeferredCalls&) = delete;

    // Numbers the call and has post(number) queue its message, both under
    // the lock. Queued: the call is kept (run later, then deleted). Refused
    // (post returned false) or Closed: nothing is kept; the functor stays the
    // caller's.
    template <class Post>
    Posted Add(Functor* functor, std::atomic<uint8_t>* pending, Post&& post) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closed) return Posted::Closed;
        const uint64_t number = m_lastQueued + 1;
        if (!post(number)) return Posted::Refused;
        m_calls.push_back(Call{number, functor, pending});
        m_lastQueued = number;
        return Posted::Queued;
    }

    // The number of the last call queued (0: none yet).
    uint64_t LastQueued() const;
    // True while a queued call has not run.
    bool AnyKept() const;
    // Runs, in order, every kept call numbered up to through: calls it, clears
    // its waiter's pending flag, deletes it. Calls run outside the lock, so a
    // call may send further calls.
    void RunThrough(uint64_t through);
    // Refuses every later call, then runs the ones still kept.
    void Close();

private:
    struct Call {
        uint64_t number;
        Functor* functor;
        std::atomic<uint8_t>* pending;  // null when the caller does not wait
    };

    mutable std::mutex m_mutex;
    std::deque<Call> m_calls;  // by number, ascending
    uint64_t m_lastQueued = 0;
    bool m_closed = false;
};

}  // namespace CSound
