/*
 * Owns one float emitter through a raw pointer and lets serialized data decide its kind. Serialize
 * passes the type number first, has the factory replace the emitter if the kind differs, and only
 * then lets the emitter handle its own values. The pointer must not be null when Serialize runs,
 * since it is used unchecked.
 */
#include "effects/GenericFloatEmitter.h"

#include "base/serialization/Serializer.h"
#include "base/serialization/SerializerHintChanged.h"
#include "effects/FloatEmitterFactory.h"
#include "effects/ParticleChoiceHint.h"

GenericFloatEmitter::GenericFloatEmitter() : emitter(FloatEmitterFactory::CreateConstantEmitter(0.0f)) {}

GenericFloatEmitter::GenericFloatEmitter(FloatEmitter* owned) : emitter(owned) {}

GenericFloatEmitter::~GenericFloatEmitter() { FloatEmitterFactory::Delete(emitter); }

void GenericFloatEmitter::Set(FloatEmitter* owned) {
    // Setting the emitter already held must do nothing, or it would be deleted and then kept as a
    // dangling pointer.
    if (owned == emitter) return;
    FloatEmitterFactory::Delete(emitter);
    emitter = owned;
}

void GenericFloatEmitter::Serialize(Serializer* serializer) {
    int type = emitter->GetEmitterType();
    HintParticleChoices(serializer, FloatEmitterFactory::hints);
    serializer->Update("Type", &type);
    // Must come before the section: the values have to go into an emitter of the new kind. A
    // pointer taken earlier from Get is dead once this returns true.
    if (FloatEmitterFactory::EnsureType(&emitter, type)) {
        serializer->SetHint(SerializerHintChanged(SerializerHint::SCOPE_DEFAULT));
    }
    serializer->SectionBegin("emitter");
    emitter->Serialize(serializer);
    serializer->SectionEnd();
}
