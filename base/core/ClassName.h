#pragma once
// Class names from the run-time type information.
#include "base/core/String.h"

// The plain class name for a type name as the host's type information gives
// it: mangled names are demangled ("11GameElement" -> "GameElement"); any
// other text is returned unchanged.
String ExtractClassNameFromString(const char* name);
