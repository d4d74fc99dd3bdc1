/*
 * Appends start-up facts and arguments to the lists of the Environment singleton. A file-scope
 * object records the Q5Base facts during static initialisation, reaching the registry through
 * Instance(). Entries stay in call order and duplicates are kept.
 */
#include "base/core/Environment.h"

Environment::Environment() : platform("Wii") {}

// No separator is added between the pieces, so key must bring its own slashes: "Q5Base",
// "/Version/" and "1.0.0" give "Q5Base/Version/1.0.0".
void Environment::AddLibraryFact(const char* library, const char* key, const String& value) {
    String fact(library);
    fact.Append(key);
    fact.Append(value.c_str());
    libraryFacts.push_back(fact);
}

void Environment::AddArgument(const String& argument) { arguments.push_back(argument); }

namespace {

// The base framework's facts, recorded before main.
struct EnvironmentLibraryHelperQ5Base {
    EnvironmentLibraryHelperQ5Base() {
        Environment* environment = Environment::Instance();
        environment->AddLibraryFact("Q5Base", "/Configuration/", "Master");
        environment->AddLibraryFact("Q5Base", "/Version/", "1.0.0");
        environment->AddLibraryFact("Q5Base", "/Time/", "15:11:56");
        environment->AddLibraryFact("Q5Base", "/Date/", "Feb 28 2011");
        // The name of the define is part of the value, which keeps the three facts under the same
        // key distinct.
        environment->AddLibraryFact("Q5Base", "/Defines/", String("Q5_ASSERT/") + String(0));
        environment->AddLibraryFact("Q5Base", "/Defines/", String("Q5_LOGGING/") + String(0));
        environment->AddLibraryFact("Q5Base", "/Defines/", String("Q5_PROFILING/") + String(0));
    }
};

const EnvironmentLibraryHelperQ5Base environmentLibraryHelperQ5Base;

}  // namespace
