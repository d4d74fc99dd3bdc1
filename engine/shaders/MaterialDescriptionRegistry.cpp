/*
 * Keeps one description per material name, found by linear search under a lock. The returned
 * pointers stay owned by the registry and are valid until Exit deletes them.
 */
#include "engine/shaders/MaterialDescriptionRegistry.h"

#include "engine/shaders/MaterialDescription.h"

void MaterialDescriptionRegistry::Exit() {
    std::lock_guard<std::recursive_mutex> guard(lock);
    for (MaterialDescription* d : descriptions) delete d;
    descriptions.clear();
}

MaterialDescription* MaterialDescriptionRegistry::FindDescription(const String& name) const {
    std::lock_guard<std::recursive_mutex> guard(lock);
    for (MaterialDescription* d : descriptions) {
        if (d->GetName().Compare(name) == 0) return d;
    }
    return nullptr;
}

MaterialDescription* MaterialDescriptionRegistry::FindOrCreate(const char* name, bool& created) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    // Takes the lock a second time on the same thread, which is why the mutex is recursive.
    // Holding it across search and insertion keeps two threads from adding the same name.
    MaterialDescription* found = FindDescription(String(name));
    created = found == nullptr;
    if (created) {
        found = new MaterialDescription(name);
        descriptions.push_back(found);
    }
    return found;
}

size_t MaterialDescriptionRegistry::GetCount() const {
    std::lock_guard<std::recursive_mutex> guard(lock);
    return descriptions.size();
}
