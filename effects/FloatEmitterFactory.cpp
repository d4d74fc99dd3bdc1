/*
 * Makes float emitters on the heap and swaps one for another when a different type number is asked
 * for. EnsureType goes through the two create functions and Delete, so allocation and release stay
 * paired here.
 */
#include "effects/FloatEmitterFactory.h"

#include "effects/ConstantEmitter.h"
#include "effects/LinearEmitter.h"

const char* const FloatEmitterFactory::hints = "Constant,Linear";

FloatEmitter* FloatEmitterFactory::CreateConstantEmitter(float value) { return new ConstantEmitter(value); }

FloatEmitter* FloatEmitterFactory::CreateLinearEmitter(float baseValue, float variance) {
    return new LinearEmitter(baseValue, variance);
}

// The caller's pointer must be null or own its emitter. After true, its old address is dead and
// the old values are gone, as the new emitter starts from zeros.
bool FloatEmitterFactory::EnsureType(FloatEmitter** emitter, int type) {
    if (*emitter != nullptr && (*emitter)->GetEmitterType() == type) return false;
    Delete(*emitter);
    *emitter = type == FloatEmitter::TYPE_LINEAR ? CreateLinearEmitter(0.0f, 0.0f) : CreateConstantEmitter(0.0f);
    return true;
}

void FloatEmitterFactory::Delete(FloatEmitter* emitter) { delete emitter; }
