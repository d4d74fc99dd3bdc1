// The processor's progress through the FIFO: draw-sync tokens, break points
// and the delivery of their interrupts (see GXHostSync.h).
//
// Positions are byte counts since GXInit; an address is base + position
// modulo the FIFO size. Pixels are drawn when commands are written (the
// stand-in takes all caller memory then); only the order in which tokens and
// break points are passed is modelled here.
#include "platform/gx/GXSync.h"

#include "platform/gx/GX.h"
#include "platform/gx/GXGlobal.h"
#include "platform/gx/GXHostSync.h"
#include "platform/os/OSThread.h"

#include <atomic>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>

namespace gxi {
namespace {

struct Interrupt {
    bool breakPoint;
    u16 token;
    std::thread::id raisedBy;  // the thread that moved the processor delivers it
};

struct TokenCommand {
    u64 position;
    u16 token;
};

struct SyncState {
    std::recursive_mutex lock;
    u8* base = nullptr;
    u32 size = 0;
    u64 written = 0;    // bytes written by the main processor
    u64 processed = 0;  // bytes passed by the graphics processor
    u64 allowed = 0;    // deferred mode: how far the processor may go
    bool deferred = false;
    std::deque<TokenCommand> tokens;
    bool bpEnabled = false;
    u64 bpPosition = 0;
    bool bpRaised = false;  // its interrupt was raised since it was armed
    std::deque<Interrupt> pending;
    std::atomic<u16> token{0};
    std::atomic<u32> pendingCount{0};
};

SyncState& State() {
    static SyncState* s = new SyncState();
    return *s;
}

thread_local bool tDelivering = false;

constexpr u64 kNever = std::numeric_limits<u64>::max();

void Raise(SyncState& s, Interrupt irq) {
    irq.raisedBy = std::this_thread::get_id();
    s.pending.push_back(irq);
    s.pendingCount.fetch_add(1, std::memory_order_release);
}

u64 Target(const SyncState& s) { return s.deferred ? s.allowed : s.written; }

bool StoppedAtBreakPoint(const SyncState& s) {
    return s.bpEnabled && s.processed == s.bpPosition && s.written > s.bpPosition;
}

// Moves the processor as far as it may (lock held); raises interrupts.
void Run(SyncState& s) {
    const u64 target = Target(s);
    for (;;) {
        if (s.bpEnabled && s.processed == s.bpPosition) {
            // A command waits behind the break point: the processor stops in front of it.
            if (s.written > s.bpPosition && !s.bpRaised) {
                s.bpRaised = true;
                Raise(s, {true, 0, {}});
            }
            return;
        }
        if (s.processed >= target) return;
        u64 stop = target;
        if (s.bpEnabled && s.bpPosition > s.processed && s.bpPosition < stop) stop = s.bpPosition;
        while (!s.tokens.empty() && s.tokens.front().position < stop) {
            const u16 t = s.tokens.front().token;
            s.tokens.pop_front();
            s.token.store(t, std::memory_order_release);
            Raise(s, {false, t, {}});
        }
        s.processed = stop;
    }
}

// Delivers raised interrupts in order, each at "interrupt level"; after each
// handler the processor goes on (a handler may have moved the break point).
void Deliver() {
    SyncState& s = State();
    if (tDelivering || OSHostInterruptsDisabled()) return;
    if (s.pendingCount.load(std::memory_order_acquire) == 0) return;
    tDelivering = true;
    for (;;) {
        Interrupt irq;
        {
            std::lock_guard<std::recursive_mutex> g(s.lock);
            if (s.pending.empty() || s.pending.front().raisedBy != std::this_thread::get_id()) break;
            irq = s.pending.front();
            s.pending.pop_front();
            s.pendingCount.fetch_sub(1, std::memory_order_acq_rel);
        }
        Context& c = Ctx();
        const BOOL level = OSDisableInterrupts();
        if (irq.breakPoint) {
            if (c.breakPtCb) c.breakPtCb();
        } else if (c.drawSyncCb) {
            c.drawSyncCb(irq.token);
        }
        OSRestoreInterrupts(level);
        std::lock_guard<std::recursive_mutex> g(s.lock);
        Run(s);
    }
    tDelivering = false;
}

void InstallHook() {
    static const bool installed = [] {
        OSHostSetInterruptHook(&Deliver);
        return true;
    }();
    (void)installed;
}

}  // namespace

void SyncReset(u8* base, u32 size) {
    InstallHook();
    SyncState& s = State();
    std::lock_guard<std::recursive_mutex> g(s.lock);
    s.base = base;
    s.size = base ? size : 0;
    s.written = s.processed = s.allowed = 0;
    s.tokens.clear();
    s.bpEnabled = false;
    s.bpPosition = 0;
    s.bpRaised = false;
    s.pending.clear();
    s.pendingCount.store(0);
    s.token.store(0);
}

void SyncWrite(u32 bytes) {
    SyncState& s = State();
    {
        std::lock_guard<std::recursive_mutex> g(s.lock);
        s.written += bytes;
        Run(s);
    }
    Deliver();
}

void SyncWriteToken(u16 token) {
    {
        SyncState& s = State();
        std::lock_guard<std::recursive_mutex> g(s.lock);
        s.tokens.push_back({s.written, token});
    }
    SyncWrite(5);
}

void* SyncWritePointer() {
    SyncState& s = State();
    std::lock_guard<std::recursive_mutex> g(s.lock);
    if (!s.base || s.size == 0) return nullptr;
    return s.base + s.written % s.size;
}

void SyncEnableBreakPt(void* address) {
    SyncState& s = State();
    {
        std::lock_guard<std::recursive_mutex> g(s.lock);
        const u8* a = static_cast<const u8*>(address);
        s.bpEnabled = true;
        s.bpRaised = false;
        s.bpPosition = kNever;  // an address outside the FIFO is never reached
        if (s.base && s.size && a >= s.base && a < s.base + s.size) {
            // The first position at or after the processor's with this address.
            const u64 offset = u64(a - s.base);
            const u64 here = s.processed % s.size;
            s.bpPosition = s.processed + (offset + s.size - here) % s.size;
        }
        Run(s);
    }
    Deliver();
}

void SyncDisableBreakPt() {
    SyncState& s = State();
    {
        std::lock_guard<std::recursive_mutex> g(s.lock);
        s.bpEnabled = false;
        s.bpRaised = false;
        Run(s);
    }
    Deliver();
}

u16 SyncReadToken() { return State().token.load(std::memory_order_acquire); }

void SyncDrain() {
    SyncState& s = State();
    for (;;) {
        {
            std::lock_guard<std::recursive_mutex> g(s.lock);
            s.allowed = s.written;
            Run(s);
        }
        Deliver();
        std::lock_guard<std::recursive_mutex> g(s.lock);
        if (!StoppedAtBreakPoint(s)) return;  // undeliverable interrupts wait for the caller
        Report(GX_HOST_ERR_STALLED, "the processor stays stopped at a break point; continuing");
        s.bpEnabled = false;
        s.bpRaised = false;
    }
}

}  // namespace gxi

using namespace gxi;

void GXHostSetDeferred(bool deferred) {
    SyncState& s = State();
    {
        std::lock_guard<std::recursive_mutex> g(s.lock);
        s.deferred = deferred;
        s.allowed = s.processed;
        Run(s);
    }
    Deliver();
}

bool GXHostIsDeferred() {
    SyncState& s = State();
    std::lock_guard<std::recursive_mutex> g(s.lock);
    return s.deferred;
}

void GXHostRunProcessor() {
    SyncState& s = State();
    {
        std::lock_guard<std::recursive_mutex> g(s.lock);
        s.allowed = s.written;
        Run(s);
    }
    Deliver();
}

u64 GXHostPendingBytes() {
    SyncState& s = State();
    std::lock_guard<std::recursive_mutex> g(s.lock);
    return s.written - s.processed;
}

bool GXHostProcessorStopped() {
    SyncState& s = State();
    std::lock_guard<std::recursive_mutex> g(s.lock);
    return StoppedAtBreakPoint(s);
}
