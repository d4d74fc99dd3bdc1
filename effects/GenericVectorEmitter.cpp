/*
 * Owns a list of vector emitters, each with its own clock, and tells the caller whether emission
 * can go on. Entry 0 leads: it is there from construction, expiry never removes it, and
 * serialization takes kind and settings from it for the rest. Update marks or drops entries whose
 * time is up, and ChooseRandomEmitterIndex then picks an index for Create. Entries are plain
 * structs, so each removal or replacement has to delete its emitter by hand.
 */
#include "effects/GenericVectorEmitter.h"

#include "base/core/Random.h"
#include "base/serialization/Serializer.h"
#include "base/serialization/SerializerHintChanged.h"
#include "effects/ParticleChoiceHint.h"
#include "effects/VectorEmitterFactory.h"

GenericVectorEmitter::GenericVectorEmitter() {
    entries.push_back(EmitterInfo{VectorEmitterFactory::CreatePointEmitter(Vector3(0.0f, 0.0f, 0.0f)), 0.0f});
}

GenericVectorEmitter::~GenericVectorEmitter() {
    for (EmitterInfo& entry : entries) VectorEmitterFactory::Delete(entry.emitter);
}

void GenericVectorEmitter::Set(VectorEmitter* owned) {
    for (EmitterInfo& entry : entries) {
        // An emitter that is already in the list may be passed in again; it is spared here because
        // it becomes the new entry 0.
        if (entry.emitter != owned) VectorEmitterFactory::Delete(entry.emitter);
    }
    entries.resize(1);
    entries[0] = EmitterInfo{owned, 0.0f};
}

bool GenericVectorEmitter::Update(float dt, float lifeTime, bool keepExpired) {
    // With no time limit a live entry 0 settles the answer at once, without asking CanEmit, and
    // its clock is held at 0. An expired entry 0 falls through, and a later entry may still answer
    // true.
    if (lifeTime == 0.0f && entries[0].time != -1.0f) {
        entries[0].time = 0.0f;
        return true;
    }
    bool result = false;
    // Runs from the back so that an erase moves only entries already visited. Testing before the
    // decrement ends the loop at 0 without the unsigned index wrapping.
    for (size_t i = entries.size(); i-- > 0;) {
        EmitterInfo& entry = entries[i];
        // The exact comparison works because -1 is only ever assigned, not computed. An entry that
        // cannot emit is passed over with its clock standing still.
        if (entry.time == -1.0f || !entry.emitter->CanEmit()) continue;
        if (lifeTime == 0.0f) return true;
        entry.time += dt;
        // With lifeTime 1 and steps of 0.5, the first call leaves the time at 0.5 and reports
        // true; the second reaches 1.0, expires the entry and adds nothing to the result.
        if (entry.time >= lifeTime) {
            if (i == 0 || keepExpired) {
                entry.time = -1.0f;
            } else {
                VectorEmitterFactory::Delete(entry.emitter);
                entries.erase(entries.begin() + std::ptrdiff_t(i));
            }
        } else {
            result = true;
        }
    }
    return result;
}

unsigned GenericVectorEmitter::ChooseRandomEmitterIndex(bool skipFirst) const {
    const int n = int(entries.size());
    // A lone entry is chosen even if it has expired or skipFirst is set, so callers should go by
    // Update's result before emitting.
    if (n == 1) return 0;
    // Passing over entry 0 with two entries leaves only index 1, so no random number is drawn.
    if (entries[0].time == -1.0f || skipFirst) return n == 2 ? 1u : unsigned(Random::Int(1, n));
    return unsigned(Random::Int(n));
}

void GenericVectorEmitter::Serialize(Serializer* serializer) {
    int type = VectorEmitter::GetEmitterType(entries[0].emitter);
    HintParticleChoices(serializer, VectorEmitterFactory::hints);
    serializer->Update("Type", &type);
    // "Type" 0 converts nothing: a box read with "Type" 0 stays a box. A
    // value past the last kind (from a file) is no enumerator: a point.
    const VectorEmitter::Type kind = type <= VectorEmitter::TYPE_CIRCLE ? VectorEmitter::Type(type)
                                                                        : VectorEmitter::TYPE_POINT;
    if (type > 0 && VectorEmitterFactory::EnsureType(&entries[0].emitter, kind)) {
        serializer->SetHint(SerializerHintChanged(SerializerHint::SCOPE_DEFAULT));
        for (size_t i = 1; i < entries.size(); ++i) {
            VectorEmitterFactory::EnsureType(&entries[i].emitter, kind);
        }
    }
    serializer->SectionBegin("emitter");
    entries[0].emitter->Serialize(serializer);
    serializer->SectionEnd();
    // Writing ends here; only reading rebuilds the later entries from entry 0.
    if (!serializer->IsReading()) return;
    const VectorEmitter::Type first = VectorEmitter::GetEmitterType(entries[0].emitter);
    for (size_t i = 1; i < entries.size(); ++i) {
        // Each entry needs an emitter of its own, since the destructor deletes every one; sharing
        // entry 0's would delete it twice.
        VectorEmitter* copy = VectorEmitterFactory::CreateEmitter(first);
        entries[0].emitter->CopySettings(copy);
        VectorEmitterFactory::Delete(entries[i].emitter);
        entries[i] = EmitterInfo{copy, 0.0f};
    }
}
