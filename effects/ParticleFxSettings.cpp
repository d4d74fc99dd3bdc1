/*
 * Gives each settings object a particle system of its own, held from constructor to destructor.
 */
#include "effects/ParticleFxSettings.h"

#include "base/serialization/Serializer.h"
#include "effects/FastParticleSystem.h"

ParticleFxSettings::ParticleFxSettings() : particleSystem(new FastParticleSystem()) {
    SetName(String("ParticleFxSettings"));
    particleSystem->flags &= ~FastParticleSystem::FLAG_AUTO_GENERATE;
}

// Sharing the pointer instead would make both destructors delete one system.
ParticleFxSettings::ParticleFxSettings(const ParticleFxSettings& other)
    : FxSettings(other), particleSystem(new FastParticleSystem(*other.particleSystem)) {}

ParticleFxSettings::~ParticleFxSettings() { delete particleSystem; }

void ParticleFxSettings::Serialize(Serializer* serializer) {
    serializer->SectionBegin("particle system");
    particleSystem->Serialize(serializer);
    serializer->SectionEnd();
    // Comes after the section, so that the reset sees the values just read.
    if (serializer->IsReading()) particleSystem->Reset();
}
