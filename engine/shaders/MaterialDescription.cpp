/*
 * Collects a material's parameters in the order they are added, without checking for duplicate
 * names. Entries live until the description is destroyed.
 */
#include "engine/shaders/MaterialDescription.h"

MaterialDescription::MaterialDescription(const char* name_) : name(name_) {}

MaterialDescription::~MaterialDescription() {
    for (Entry* entry : entries) delete entry;
}

void MaterialDescription::AddEntry(const char* entryName, const char* typeName) {
    entries.push_back(new Entry{String(entryName), String(typeName)});
}
