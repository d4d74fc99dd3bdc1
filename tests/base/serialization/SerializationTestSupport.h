#pragma once
// Files over byte vectors, so writers and readers can be tested without a disc.
#include <algorithm>
#include <cstring>
#include <vector>

#include "base/files/File.h"
#include "base/files/MemoryFile.h"
#include "base/files/VectorFile.h"

namespace serialization_test {

using Bytes = std::vector<unsigned char>;

// A read-only File over a copy of bytes.
inline MemoryFile ReadFile(const Bytes& bytes) {
    unsigned char* copy = new unsigned char[bytes.empty() ? 1 : bytes.size()];
    if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
    return MemoryFile(copy, u32(bytes.size()), true);
}

inline MemoryFile ReadText(const char* text) {
    return ReadFile(Bytes(reinterpret_cast<const unsigned char*>(text),
                          reinterpret_cast<const unsigned char*>(text) + std::strlen(text)));
}

}  // namespace serialization_test
