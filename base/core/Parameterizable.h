#pragma once
// A map of named parameters (compressors, decompressors, image writers).
#include <map>

#include "base/core/String.h"
#include "base/core/Variant.h"

class Parameterizable {
public:
    using ParameterMap = std::map<String, Variant>;

    Parameterizable() = default;
    virtual ~Parameterizable() = default;

    // Inserts name with an empty value when absent, then assigns value.
    virtual void SetParameter(const char* name, const Variant& value);
    // The stored value, or Variant::EMPTY when absent.
    virtual const Variant& GetParameter(const char* name);
    virtual bool HasParameter(const char* name);
    virtual void RemoveParameter(const char* name);
    virtual void ClearParameters();
    // The class's static description of the parameters it accepts (empty here).
    virtual const ParameterMap& GetValidParameters();

private:
    ParameterMap parameters;
};
