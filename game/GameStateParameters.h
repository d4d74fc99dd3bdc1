#pragma once
// The name of a state to create and its start-up values. Keys are stored
// lower-cased, so a key names the same parameter in any letter case.
#include <map>

#include "base/core/String.h"

class GameStateParameters {
public:
    explicit GameStateParameters(const char* name);

    const String& GetName() const { return name; }
    // Replaces an earlier value of the same key.
    void AddParameter(const char* key, const char* value);
    // Empty when the key was never added.
    String GetValueString(const char* key) const;
    bool HasParameter(const char* key) const;
    const std::map<String, String>& GetParameters() const { return parameters; }

private:
    static String Key(const char* key);

    String name;
    std::map<String, String> parameters;
};
