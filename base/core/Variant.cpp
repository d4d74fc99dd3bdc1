/*
 * Copies, clears and compares variants; a non-null operations means the value is an owned heap
 * object, otherwise it lies in bits.
 */
#include "base/core/Variant.h"

// Value-initialised: a const object needs it where a member has no initialiser.
const Variant Variant::EMPTY{};

// Overwrites the members without releasing them, so an existing value must go through Clear first.
void Variant::CopyFrom(const Variant& other) {
    type = other.type;
    plainCompare = other.plainCompare;
    if (other.operations != nullptr) {
        operations = other.operations->Clone();
        object = operations->Create(other.object);
    } else {
        operations = nullptr;
        bits = other.bits;
    }
}

void Variant::Clear() {
    if (operations != nullptr) {
        // Only operations knows the object's type, so it destroys the object before being deleted
        // itself.
        operations->Destroy(object);
        delete operations;
        operations = nullptr;
    }
    bits = 0;
    type = &typeid(void);
    plainCompare = nullptr;
}

int Variant::Compare(const Variant& other) const {
    if (std::strcmp(type->name(), other.type->name()) != 0) {
        return -2;
    }
    if (operations != nullptr) {
        return operations->Compare(*this, other);
    }
    if (plainCompare != nullptr) {
        return plainCompare(bits, other.bits);
    }
    return 0;  // both empty
}
