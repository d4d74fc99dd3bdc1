/*
 * Turns a type-information name into readable text with the C++ ABI demangler, keeping the input
 * when demangling fails.
 */
#include "base/core/ClassName.h"

#include <cxxabi.h>

#include <cstdlib>

String ExtractClassNameFromString(const char* name) {
    if (name == nullptr) return String();
    int status = 0;
    char* plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    String result;
    result.CopyFrom(status == 0 && plain != nullptr ? plain : name);
    // The demangler allocates its result with malloc; free also accepts the null left by a
    // failure.
    std::free(plain);
    return result;
}
