#pragma once
// The parameters of one material class (name and type name each), shared by
// all its instances.
#include <vector>

#include "base/core/String.h"

class MaterialDescription {
public:
    struct Entry {
        String name;
        String typeName;
    };

    explicit MaterialDescription(const char* name);
    ~MaterialDescription();
    MaterialDescription(const MaterialDescription&) = delete;
    MaterialDescription& operator=(const MaterialDescription&) = delete;

    void AddEntry(const char* name, const char* typeName);
    const String& GetName() const { return name; }
    const std::vector<Entry*>& GetEntries() const { return entries; }

private:
    String name;
    std::vector<Entry*> entries;  // owned
};
