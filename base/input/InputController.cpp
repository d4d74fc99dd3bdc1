/*
 * Routes input reads to named mappers and keeps the name tables for input ids and groups. The
 * mappers table holds them by name; lookup is a copy of its pointers sorted by priority, which
 * reads and updates walk. Whatever changes the mappers table has to call SyncLookupTable
 * afterwards, or lookup would miss a mapper or point to a deleted one.
 */
#include "base/input/InputController.h"

#include <algorithm>
#include <cstring>

InputController::InputController() = default;

InputController::~InputController() {
    mappers.clear();
    lookup.clear();
    groupIds.clear();
    inputIds.clear();
}

bool InputController::Init() { return true; }

bool InputController::Exit() { return false; }

void InputController::RegisterInputMapper(const char* name, InputMapper* mapper) {
    if (name == nullptr || mapper == nullptr) {
        return;
    }
    mappers[String(name)] = mapper;
    SyncLookupTable();
}

void InputController::UnregisterInputMapper(const char* name) {
    if (name != nullptr) {
        auto it = mappers.find(String(name));
        if (it != mappers.end()) {
            InputMapper* mapper = it->second;
            mappers.erase(it);
            // The controller deletes the mapper, so what is registered must come from new and must
            // not be used after this call.
            delete mapper;
        }
    }
    SyncLookupTable();
}

InputMapper* InputController::FindInputMapper(const char* name) const {
    if (name == nullptr) {
        return nullptr;
    }
    auto it = mappers.find(String(name));
    return it != mappers.end() ? it->second : nullptr;
}

void InputController::SetEnabled(const char* name, bool enabled) {
    if (InputMapper* mapper = FindInputMapper(name)) {
        mapper->enabled = enabled;
    }
}

void InputController::SetEnabled(bool enabled) {
    for (auto& entry : mappers) {
        entry.second->enabled = enabled;
    }
}

bool InputController::IsInputMapperEnabled(const char* name) const {
    const InputMapper* mapper = FindInputMapper(name);
    return mapper != nullptr && mapper->enabled;
}

float InputController::ReadInput(unsigned id, int player, int param) {
    for (InputMapper* mapper : lookup) {
        float value = mapper->ReadInput(id, player, param);
        // The first mapper that handles the id decides, even when disabled: if it is off and a
        // lower one could answer, the result is still 0.
        if (value == InputMapper::NOT_HANDLED) {
            continue;
        }
        return mapper->enabled ? value : 0.0f;
    }
    return 0.0f;
}

bool InputController::IsInputEnabled(unsigned id, int player, int param) {
    for (InputMapper* mapper : lookup) {
        if (mapper->ReadInput(id, player, param) != InputMapper::NOT_HANDLED) return mapper->enabled;
    }
    return false;
}

void InputController::Update(float dt) {
    // Picks up priorities changed since the last sort.
    SyncLookupTable();
    // A mapper's Update may register or unregister mappers: walk a copy.
    std::vector<InputMapper*> order = lookup;
    for (InputMapper* mapper : order) {
        // Skips a mapper unregistered earlier in this pass, comparing pointers without touching
        // the deleted object. One registered during the pass waits for the next Update.
        if (std::find(lookup.begin(), lookup.end(), mapper) != lookup.end()) {
            mapper->Update(dt);
        }
    }
}

void InputController::SetInputId(const char* name, unsigned id) {
    if (name == nullptr) {
        return;
    }
    // The text before the first slash names the group, and the id's upper 16 bits are its number:
    // "menu/ok" with 0x00030005 sets "menu" to 3.
    if (const char* slash = std::strchr(name, '/')) {
        String group;
        group.Assign(name, slash);
        groupIds[group] = id >> 16;
    }
    inputIds[String(name)] = id;
}

const char* InputController::GetInputName(unsigned id) const {
    // Linear search by value; if several names share an id, the first in table order is returned.
    for (const auto& entry : inputIds) {
        if (entry.second == id) {
            return entry.first.c_str();
        }
    }
    return "unknown";
}

void InputController::SyncLookupTable() {
    lookup.resize(mappers.size());
    size_t i = 0;
    for (const auto& entry : mappers) {
        lookup[i++] = entry.second;
    }
    // Stable, so mappers of equal priority keep the table's order.
    std::stable_sort(lookup.begin(), lookup.end(), &InputController::SortInputMappers);
}

bool InputController::SortInputMappers(const InputMapper* a, const InputMapper* b) {
    // Higher priority first. The comparison must stay strict, as the sort requires.
    return a->priority > b->priority;
}

// The bool separates a missing name from a valid number 0; on false, group is left untouched.
bool InputController::FindGroupId(const char* groupName, unsigned& group) const {
    if (groupName == nullptr) {
        return false;
    }
    auto it = groupIds.find(String(groupName));
    if (it == groupIds.end()) {
        return false;
    }
    group = it->second;
    return true;
}

bool InputController::FindInputId(const char* name, unsigned& id) const {
    if (name == nullptr) {
        return false;
    }
    auto it = inputIds.find(String(name));
    if (it == inputIds.end()) {
        return false;
    }
    id = it->second;
    return true;
}
