#pragma once
// A setting of a stage particle effect: a whole particle system of its own,
// made with the defaults and not emitting until the effect switches to it.
#include "effects/FxSettings.h"

class FastParticleSystem;

class ParticleFxSettings : public FxSettings {
public:
    ParticleFxSettings();
    // A system of its own with other's settings (through their stored form).
    ParticleFxSettings(const ParticleFxSettings& other);
    ParticleFxSettings& operator=(const ParticleFxSettings&) = delete;
    ~ParticleFxSettings() override;

    // Section "particle system": the system's settings; reading rebuilds it.
    void Serialize(Serializer* serializer) override;
    void Update(float) override {}

    FastParticleSystem* GetParticleSystem() const { return particleSystem; }

private:
    FastParticleSystem* particleSystem;  // owned
};
