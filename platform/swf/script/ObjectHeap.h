#pragma once
// Owns every script object of one core instance. An object is freed when its
// count reaches 0; freeing runs from a work list, so a long chain (an array
// nested 100,000 deep) frees without deep recursion. Cycles are found by
// trial deletion (counts minus the references objects hold on each other;
// what no outside reference reaches is garbage), run when the live objects
// have doubled since the last sweep. FreeAll frees every object whatever its
// count, once each.
#include <cstddef>
#include <cstdint>

#include "platform/swf/SwfMemory.h"
#include "platform/swf/script/ScriptObject.h"

namespace swf::script {

class ObjectHeap {
public:
    // Called once for each object that owns middleware data, before it goes.
    using NativeDestroyer = void (*)(void* user, void* nativeData);
    static constexpr std::size_t MinSweep = 256;

    explicit ObjectHeap(void* context);
    ~ObjectHeap();
    ObjectHeap(const ObjectHeap&) = delete;
    ObjectHeap& operator=(const ObjectHeap&) = delete;

    void* Context() const { return context_; }
    void SetNativeDestroyer(NativeDestroyer destroyer, void* user);

    // A new object with count 0 and the given (counted) prototype. Wrap it
    // in a value at once: an object nobody counts goes at the next sweep.
    ScriptObject* New(ObjectKind kind, ScriptObject* proto = nullptr);
    void Release(ScriptObject* object);

    std::size_t Live() const { return live_; }
    // A sweep when the live objects have doubled; answers the objects freed.
    std::size_t MaybeSweep();
    std::size_t Sweep();
    // Frees everything; values still pointing here must have been dropped
    // or reset first (Release does nothing from then on).
    void FreeAll();
    bool Dying() const { return dying_; }

    // Whether object is a live object of this heap (pointers from outside are checked).
    bool Owns(const void* object) const;

private:
    void Free(ScriptObject* object);
    void Drain();
    // Calls f(child) for each counted reference the object holds.
    template <typename F>
    static void Children(ScriptObject* object, F&& f);

    void* context_;
    NativeDestroyer destroyer_ = nullptr;
    void* destroyerUser_ = nullptr;
    ScriptObject* first_ = nullptr;
    std::size_t live_ = 0;
    std::size_t sweepAt_ = MinSweep;
    uint64_t serial_ = 0;
    Vector<ScriptObject*> pending_;
    bool draining_ = false;
    bool dying_ = false;
};

}  // namespace swf::script
