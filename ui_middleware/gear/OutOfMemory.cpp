#include "ui_middleware/gear/OutOfMemory.h"

#include "base/memory/MemoryAllocation.h"

namespace VeskGear::Private {

namespace {
// The heap the middleware's memory is counted against ("Vesk").
constexpr unsigned kVeskHeap = 4;
}  // namespace

void OutOfMemory(unsigned long size) {
    MemoryAllocation::OutOfMemory(size, kVeskHeap);
}

}  // namespace VeskGear::Private
