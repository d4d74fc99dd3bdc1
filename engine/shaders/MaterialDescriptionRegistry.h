#pragma once
// The descriptions of the material classes, in order of creation. Locked:
// materials are made on loader threads too.
#include <mutex>
#include <vector>

#include "base/core/Singleton.h"
#include "base/core/String.h"

class MaterialDescription;

class MaterialDescriptionRegistry : public Singleton<MaterialDescriptionRegistry, 4> {
public:
    // Descriptions still listed at program exit are deleted with the registry.
    ~MaterialDescriptionRegistry() override { Exit(); }
    void Init() {}
    // Deletes every description.
    void Exit();
    MaterialDescription* FindDescription(const String& name) const;
    // The class's description, made and listed on first use; created tells whether this call made it.
    MaterialDescription* FindOrCreate(const char* name, bool& created);
    size_t GetCount() const;

private:
    mutable std::recursive_mutex lock;
    std::vector<MaterialDescription*> descriptions;  // owned
};
