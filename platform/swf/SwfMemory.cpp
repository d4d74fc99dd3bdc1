/*
 * Routes allocation and release through the host's call-out table, which is fetched anew on each
 * call.
 */
#include "platform/swf/SwfMemory.h"

#include "platform/swf/SICallouts.h"

namespace swf {

void* AllocateFromPool(void* context, void* pool, std::size_t size) {
    const SI_CalloutTable* table = SI_GetCalloutTable();
    void* block = table != nullptr && table->SI_VeskMalloc != nullptr
                      ? table->SI_VeskMalloc(context, pool, size, __FILE__, __LINE__)
                      : nullptr;
    // A missing table, a missing call-out and a refused request all end here, so callers never see
    // null.
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

void* Allocate(void* context, std::size_t size) { return AllocateFromPool(context, nullptr, size); }

void Free(void* block) {
    const SI_CalloutTable* table = SI_GetCalloutTable();
    if (block != nullptr && table != nullptr && table->SI_VeskFree != nullptr) {
        table->SI_VeskFree(block);
    }
}

// Null means no pool; AllocateFromPool accepts it and then asks the host just as Allocate does.
void* ClassPool(void* context, const char* name, std::size_t size, std::size_t alignment) {
    const SI_CalloutTable* table = SI_GetCalloutTable();
    if (table == nullptr || table->SI_GetClassPool == nullptr) {
        return nullptr;
    }
    return table->SI_GetClassPool(context, name, size, alignment);
}

}  // namespace swf
