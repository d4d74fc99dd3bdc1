#pragma once
// The clean-up of the renderer's vertex caches over the core's device
// objects. The renderer answers two budgets: its own caches, and the local
// copies kept on this side. Objects go from the oldest; the walk stops at the
// first locked one (the object being drawn) or once both budgets are met.
// A first pass frees only what helps without waste: anything while both
// budgets are over, else an object holding just the kind that is over. When
// one budget is still over afterwards, a second pass frees objects holding
// that kind at all. The renderer is asked again after each object freed.
#include <cstddef>

namespace swf {

struct DeviceObjectHold {
    bool rendererCache = false;  // holds a cache on the renderer's side
    bool localCopy = false;      // holds a local copy of its vertices
    bool locked = false;
    bool freed = false;          // set by the walk
};

// objects: oldest first. free(index) deactivates one; ask(rendererOver,
// memoryOver) asks the renderer again. The flags come in as first answered.
template <typename Free, typename Ask>
void CleanUpDeviceObjects(DeviceObjectHold* objects, std::size_t count, bool rendererOver, bool memoryOver,
                          Free&& free, Ask&& ask) {
    auto take = [&](std::size_t i) {
        objects[i].freed = true;
        free(i);
        ask(rendererOver, memoryOver);
    };
    for (std::size_t i = 0; i < count && (rendererOver || memoryOver); ++i) {
        DeviceObjectHold& o = objects[i];
        if (o.freed) {
            continue;
        }
        if (o.locked) {
            break;
        }
        const bool onlyRenderer = o.rendererCache && !o.localCopy;
        const bool onlyLocal = o.localCopy && !o.rendererCache;
        if ((rendererOver && memoryOver) || (rendererOver && onlyRenderer) || (memoryOver && onlyLocal)) {
            take(i);
        }
    }
    if (rendererOver == memoryOver) {
        return;  // both met, or both still over: nothing left a second pass could free
    }
    const bool renderer = rendererOver;
    for (std::size_t i = 0; i < count && (rendererOver || memoryOver); ++i) {
        DeviceObjectHold& o = objects[i];
        if (o.freed) {
            continue;
        }
        if (o.locked) {
            break;
        }
        if (renderer ? o.rendererCache : o.localCopy) {
            take(i);
        }
    }
}

}  // namespace swf
