/*
 * Ends a counted object's life: the virtual destructor runs first, then the memory is freed.
 */
#include "ui_middleware/gear/RefCounted.h"

#include "ui_middleware/MemAllocStub.h"

namespace VeskGear {

void RefCounted::DeleteRefCounted(RefCounted* object) {
    if (object == nullptr) return;
    object->~RefCounted();
    vesk::MemAllocStub::Free(object);
}

}  // namespace VeskGear
