#pragma once
// Data blocks built into the program, looked up by exact name. The blocks are
// constant program data and are not copied; entries live for the whole run.
#include <mutex>
#include <vector>

#include "base/core/Singleton.h"
#include "base/core/String.h"

class ResourceManager : public Singleton<ResourceManager, 4> {
public:
    struct ResourceEntry {
        String name;
        const unsigned char* data;
        unsigned int length;
    };

    // Appends (no duplicate check); always true.
    bool AddResource(const char* name, const unsigned char* data, unsigned int length);
    // Of the first entry with this name; null and 0 when there is none.
    const unsigned char* GetData(const char* name) const;
    unsigned int GetLength(const char* name) const;

private:
    const ResourceEntry* Find(const char* name) const;

    // Registration may run in static initialisers of any thread's module
    // while loaders look up blocks.
    mutable std::mutex lock;
    std::vector<ResourceEntry> entries;
};
