/*
 * Holds the parts of Serializer that are not templates: the heap check, the listener broadcast and
 * the building of element names. When reading, the container templates call CanHold before they
 * size or fill anything, then make one ElementName per element.
 */
#include "base/serialization/Serializer.h"

#include <climits>
#include <cstring>

#include "base/memory/MemoryAllocation.h"
#include "base/memory/ScratchArena.h"

const Serializer::HintInfo Serializer::HintInfo::EMPTY{SerializerHint::TYPE_EMPTY, SerializerHint::SCOPE_EMPTY,
                                                        String()};

bool Serializer::CanHold(u64 bytes) {
    // The range test must come first: where unsigned long has 32 bits, the cast would drop the
    // high bits of a larger size.
    return bytes <= 0xFFFFFFFFull && MemoryAllocation::CanAllocate((unsigned long)(bytes)) &&
           ScratchArena::DefaultHeapHasRoom(bytes);
}

void Serializer::SendUpdateNotification(const char* name, void* data) {
    for (const UpdateListener& listener : updateListeners) listener(sectionPath.GetPath().c_str(), name, data);
}

Serializer::ElementName::ElementName(const char* name, bool pair, unsigned index) : text(buffer) {
    const char* infix = pair ? "_pair" : "_";
    const size_t nameLength = name != nullptr ? std::strlen(name) : 0;
    // With 11 bytes kept for the digits and the NUL, "_pair" leaves room for an 80-character name:
    // 80 + 5 + 11 = 96.
    const size_t infixLength = pair ? 5 : 1;
    // 10 digits at most; a null name or an index beyond int goes the formatter's way.
    if (name == nullptr || index > unsigned(INT_MAX) || nameLength + infixLength + 11 > sizeof buffer) {
        spill = String::Create(pair ? "%s_pair%d" : "%s_%d", name, int(index));
        text = spill.c_str();
        return;
    }
    char* out = buffer;
    std::memcpy(out, name, nameLength);
    out += nameLength;
    std::memcpy(out, infix, infixLength);
    out += infixLength;
    char digits[10];
    int count = 0;
    // Digits come lowest first and are copied out in reverse: 207 is stored as 7, 0, 2. Testing at
    // the end gives index 0 its one digit.
    do {
        digits[count++] = char('0' + index % 10);
        index /= 10;
    } while (index != 0);
    while (count > 0) *out++ = digits[--count];
    *out = 0;
}
