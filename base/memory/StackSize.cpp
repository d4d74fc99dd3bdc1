/*
 * Asks pthreads once, at thread start, for the running thread's stack range and keeps it in that
 * thread's slice, so later queries only read memory.
 */
#include "base/memory/StackSize.h"

#include <pthread.h>

#include "base/memory/ThreadLocalStorageBase.h"

namespace {
// All ones until ReserveThreadStorage runs; until then queries answer size 0 and a null base.
u32 gOffset = 0xFFFFFFFFu;

StackSize::Info* Slice() {
    u8* block = ThreadLocalStorageBase::GetBlock();
    return block != nullptr && gOffset != 0xFFFFFFFFu ? reinterpret_cast<StackSize::Info*>(block + gOffset) : nullptr;
}
}  // namespace

void StackSize::ReserveThreadStorage() {
    if (gOffset == 0xFFFFFFFFu) gOffset = ThreadLocalStorageBase::Reserve(sizeof(Info));
}

void StackSize::OnThreadStart() {
    Info* info = Slice();
    if (info == nullptr) return;
    *info = Info{0, nullptr};
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
    void* low = nullptr;
    size_t size = 0;
    // pthreads reports the lowest address: low 0x10000 with size 0x4000 records base 0x14000.
    if (pthread_attr_getstack(&attr, &low, &size) == 0) {
        *info = Info{size, static_cast<char*>(low) + size};
    }
    pthread_attr_destroy(&attr);
}

StackSize::Info StackSize::GetStackInfo() {
    Info* info = Slice();
    return info != nullptr ? *info : Info{0, nullptr};
}
