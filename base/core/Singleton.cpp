#include "base/core/Singleton.h"

std::recursive_mutex& SingletonCreationLock() {
    // Never destroyed: singletons may be created from static destructors.
    static std::recursive_mutex& lock = *new std::recursive_mutex;
    return lock;
}
