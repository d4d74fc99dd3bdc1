/*
 * Keeps named values in a map keyed by String, so setting a name twice replaces its value, while
 * reading or removing an absent name leaves the map unchanged.
 */
#include "base/core/Parameterizable.h"

void Parameterizable::SetParameter(const char* name, const Variant& value) { parameters[String(name)] = value; }

const Variant& Parameterizable::GetParameter(const char* name) {
    auto it = parameters.find(String(name));
    return it != parameters.end() ? it->second : Variant::EMPTY;
}

bool Parameterizable::HasParameter(const char* name) { return parameters.find(String(name)) != parameters.end(); }

void Parameterizable::RemoveParameter(const char* name) { parameters.erase(String(name)); }

void Parameterizable::ClearParameters() { parameters.clear(); }

const Parameterizable::ParameterMap& Parameterizable::GetValidParameters() {
    // Static, so the returned reference stays valid.
    static const ParameterMap none;
    return none;
}
