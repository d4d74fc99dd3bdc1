#include "base/core/Object.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>

void* Object::GetInvoker(int) { return nullptr; }

String Object::GetType() const { return ExtractClassName(*this); }

void Object::Serialize(Serializer*) {}

String Object::ToString(const char*) const {
    // The host's addresses are 64-bit: at least eight digits, more when needed.
    char text[512];
    std::snprintf(text, sizeof text, "Object \"%s\" [%08" PRIxPTR "]", GetType().c_str(),
                  reinterpret_cast<std::uintptr_t>(this));
    return String(text);
}
