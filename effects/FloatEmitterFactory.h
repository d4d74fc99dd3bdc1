#pragma once
// Makes, converts and deletes float emitters by type number.
#include "effects/FloatEmitter.h"

class FloatEmitterFactory {
public:
    // The editor's names of the type numbers, in order.
    static const char* const hints;  // "Constant,Linear"

    static FloatEmitter* CreateConstantEmitter(float value);
    static FloatEmitter* CreateLinearEmitter(float baseValue, float variance);
    // When *emitter is not of `type`: deletes it, puts a linear emitter
    // (0, 0) there for type 1 or a constant 0 for any other value, and returns
    // true. Else false.
    static bool EnsureType(FloatEmitter** emitter, int type);
    static void Delete(FloatEmitter* emitter);  // null allowed
};
