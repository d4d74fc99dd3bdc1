#pragma once
// Process-wide registry of build and start-up facts, for diagnostics only.
// Library facts read "Library/Key/Value" (e.g. "Q5Base/Version/1.0.0"), one
// set per library, recorded by its static initialiser.
#include <vector>

#include "base/core/Singleton.h"
#include "base/core/String.h"

class Environment : public Singleton<Environment, 4> {
public:
    Environment();

    // Joins library, key (with its slashes, e.g. "/Version/") and value.
    void AddLibraryFact(const char* library, const char* key, const String& value);
    void AddArgument(const String& argument);

    String workingDirectory;
    String applicationVersion;
    String platform;  // "Wii"
    String buildTime;
    String buildDate;
    std::vector<String> arguments;
    std::vector<String> libraryFacts;
    String applicationName;
};
