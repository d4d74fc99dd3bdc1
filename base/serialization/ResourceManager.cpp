/*
 * Keeps a list of named data blocks and finds them by a linear scan under one mutex. AddResource
 * appends; GetData and GetLength each take the lock and let Find do the search.
 */
#include "base/serialization/ResourceManager.h"

#include <cstring>

bool ResourceManager::AddResource(const char* name, const unsigned char* data, unsigned int length) {
    ResourceEntry entry{String(""), data, length};
    entry.name.CopyFrom(name != nullptr ? name : "");
    std::lock_guard<std::mutex> guard(lock);
    entries.push_back(entry);
    return true;
}

// The caller must hold the lock: Find takes none, and an entry added meanwhile could reallocate
// the list and leave the returned pointer dangling.
const ResourceManager::ResourceEntry* ResourceManager::Find(const char* name) const {
    if (name == nullptr) return nullptr;
    for (const ResourceEntry& entry : entries) {
        if (std::strcmp(entry.name.c_str(), name) == 0) return &entry;
    }
    return nullptr;
}

const unsigned char* ResourceManager::GetData(const char* name) const {
    std::lock_guard<std::mutex> guard(lock);
    const ResourceEntry* entry = Find(name);
    return entry != nullptr ? entry->data : nullptr;
}

unsigned int ResourceManager::GetLength(const char* name) const {
    std::lock_guard<std::mutex> guard(lock);
    const ResourceEntry* entry = Find(name);
    return entry != nullptr ? entry->length : 0;
}
