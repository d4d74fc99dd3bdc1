#pragma once
// One instance per class T, created on first use, destroyed at program exit
// (atexit order: last created, first destroyed). T derives from Singleton<T, A>.
//
// First use may happen on two threads at once (loader threads): creation is
// serialised by one process-wide recursive lock, so a singleton whose
// constructor asks for another singleton cannot deadlock against a thread
// doing the reverse.
#include <atomic>
#include <cstdlib>
#include <mutex>

// The lock that serialises creation of singletons and factories.
std::recursive_mutex& SingletonCreationLock();

template <class T, int Alignment = 4>
class Singleton {
public:
    virtual ~Singleton() = default;

    static T* Instance() {
        T* existing = instance.load(std::memory_order_acquire);
        if (existing != nullptr) {
            return existing;
        }
        std::lock_guard<std::recursive_mutex> lock(SingletonCreationLock());
        existing = instance.load(std::memory_order_acquire);
        if (existing == nullptr) {
            existing = new T();
            instance.store(existing, std::memory_order_release);
            std::atexit(&Singleton::AtExit);
        }
        return existing;
    }

    // Deletes the instance when one exists; a later Instance() makes a fresh one.
    static void AtExit() {
        T* existing = instance.exchange(nullptr, std::memory_order_acq_rel);
        delete existing;
    }

    // Null until first use and after AtExit.
    static inline std::atomic<T*> instance{nullptr};

protected:
    Singleton() = default;
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;
};
