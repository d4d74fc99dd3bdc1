#include "platform/sonder/SonderLock.h"

#include <mutex>

namespace {
std::recursive_mutex& Lock() {
    static std::recursive_mutex lock;  // built on first use: static constructors may call in
    return lock;
}
}  // namespace

void SDR_lock() { Lock().lock(); }
void SDR_unlock() { Lock().unlock(); }
