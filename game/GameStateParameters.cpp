/*
 * Sends keys through the same lower-casing step when storing and when looking up, and turns null
 * names, keys and values into empty strings.
 */
#include "game/GameStateParameters.h"

#include <cctype>
#include <string>

GameStateParameters::GameStateParameters(const char* name_) : name(name_ != nullptr ? name_ : "") {}

String GameStateParameters::Key(const char* key) {
    std::string lower(key != nullptr ? key : "");
    for (char& c : lower) {
        // Bytes of 0x80 and above stay as they are; tolower only sees ASCII.
        if (static_cast<unsigned char>(c) < 0x80) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return String(lower.c_str());
}

void GameStateParameters::AddParameter(const char* key, const char* value) {
    parameters[Key(key)] = String(value != nullptr ? value : "");
}

// An absent key and a key stored with an empty value both give an empty string; HasParameter tells
// them apart.
String GameStateParameters::GetValueString(const char* key) const {
    auto it = parameters.find(Key(key));
    return it != parameters.end() ? it->second : String();
}

bool GameStateParameters::HasParameter(const char* key) const { return parameters.count(Key(key)) != 0; }
