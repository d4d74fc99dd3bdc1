#pragma once
// Holds the vector emitters of a particle system's positions or velocities
// and times how long each may emit (seconds so far; -1 once expired). A
// holder starts with one entry, Set resets it to one and reading keeps the
// count, so in this game it always has exactly one.
#include <vector>

#include "base/core/Object.h"
#include "effects/VectorEmitter.h"

class GenericVectorEmitter : public Object {
public:
    struct EmitterInfo {
        VectorEmitter* emitter;  // owned
        float time;              // -1: expired
    };

    // One entry: a point at the origin, time 0.
    GenericVectorEmitter();
    GenericVectorEmitter(const GenericVectorEmitter&) = delete;
    GenericVectorEmitter& operator=(const GenericVectorEmitter&) = delete;
    ~GenericVectorEmitter() override;

    // "Type" (the kind of entry 0; a value above 0 converts every entry when
    // entry 0 changes), then section "emitter" (entry 0's own). Reading
    // gives every later entry a new emitter of entry 0's kind and settings,
    // with time 0; entry 0 keeps its emitter and its time.
    void Serialize(Serializer* serializer) override;

    // Deletes every emitter; one entry remains, holding `owned`, time 0.
    void Set(VectorEmitter* owned);
    // Advances the entries' time; whether the holder can still emit.
    // lifeTime 0 means for ever. An expired entry 0 (or any entry with
    // keepExpired) is kept with time -1; other expired entries are removed.
    bool Update(float dt, float lifeTime, bool keepExpired);
    // An index to draw from; skipFirst passes over entry 0.
    unsigned ChooseRandomEmitterIndex(bool skipFirst) const;
    // Entry `index`'s next vector; index must be below GetCount().
    Vector3 Create(unsigned index) { return entries[index].emitter->Create(); }

    VectorEmitter* Get() const { return entries[0].emitter; }
    VectorEmitter* operator->() const { return entries[0].emitter; }
    unsigned GetCount() const { return unsigned(entries.size()); }
    const EmitterInfo& GetEntry(unsigned index) const { return entries[index]; }

private:
    std::vector<EmitterInfo> entries;
};
