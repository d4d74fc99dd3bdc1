/*
 * Runs several particle systems as one stage effect and switches which of them emits. The fade,
 * force and disable calls change just the active flag, the current and previous indices and the
 * systems' auto-generate bits. Update and RenderTransparent then treat all settings alike, which
 * lets particles of a setting that no longer emits finish. An index of -1 means no setting. Each
 * entry in the list must be a ParticleFxSettings, because the static casts rely on it.
 */
#include "workout/scene/ParticleFx.h"

#include <cstdio>

#include "base/core/VortaneAutoRegister.h"
#include "base/math/Quaternion.h"
#include "base/serialization/Serializer.h"
#include "effects/FastParticleSystem.h"
#include "effects/ParticleFxSettings.h"
#include "engine/elements/GameElementBin.h"
#include "engine/render/RenderEngine.h"

VORTANE_AUTO_REGISTER(Object, ParticleFx)
VORTANE_AUTO_REGISTER(GameElement, ParticleFx)
GAME_ELEMENT_BIN_REGISTER(ParticleFx)

ParticleFx::ParticleFx() { SetName(String("ParticleFx")); }

ParticleFx::ParticleFx(const ParticleFx& other) : StageFx(other) {
    // Each clone owns its settings: copies, never the same pointers.
    for (FxSettings*& setting : settings) {
        // The base copy leaves other's pointers in the list; the loop variable is a reference, so
        // each copy replaces its pointer in place. Without this both destructors would delete the
        // same settings.
        setting = new ParticleFxSettings(*static_cast<const ParticleFxSettings*>(setting));
    }
}

ParticleFx::~ParticleFx() {
    for (FxSettings* setting : settings) delete setting;
}

ParticleFxSettings* ParticleFx::GetSetting(int index) const {
    return index >= 0 && index < int(settings.size()) ? static_cast<ParticleFxSettings*>(settings[size_t(index)])
                                                      : nullptr;
}

// Entries after the first are ignored. With three settings, {2, 0} gives 2, while {3} and an empty
// list give -1.
int ParticleFx::FirstIndex(const std::vector<int>& indices) const {
    if (indices.empty()) return -1;
    const int i = indices[0];
    return i >= 0 && i < int(settings.size()) ? i : -1;
}

// An index outside the list, -1 included, does nothing, so callers pass currentSetting unchecked.
void ParticleFx::SetEmitting(int index, bool on) const {
    ParticleFxSettings* setting = GetSetting(index);
    if (setting == nullptr) return;
    FastParticleSystem* system = setting->GetParticleSystem();
    system->flags = on ? (system->flags | FastParticleSystem::FLAG_AUTO_GENERATE)
                       : (system->flags & ~FastParticleSystem::FLAG_AUTO_GENERATE);
}

void ParticleFx::Serialize(Serializer* serializer) {
    Vector3 position = transformation.GetTranslation();
    Quaternion rotation = transformation.GetRotation();
    serializer->Update("Position", &position);
    serializer->Update("Rotation", &rotation);
    transformation.SetTranslation(position);
    transformation.SetRotation(rotation);

    // An empty effect writes a count of 1, so reading that back creates one setting.
    unsigned count = settings.empty() ? 1u : unsigned(settings.size());
    serializer->Update("SettingsCount", &count);
    if (serializer->IsReading()) {
        // Falling back to the present size makes both loops below idle: with 3 settings, a count
        // of 250 becomes 3, and those 3 still read their sections.
        if (count > kMaxSettings) {
            std::fprintf(stderr, "ParticleFx: \"%s\" asks for %u settings, more than %u; settings kept\n",
                         GetName().c_str(), count, kMaxSettings);
            count = unsigned(settings.size());
        }
        // Settings that remain are reused and read in place; 5 settings with a count of 3 lose the
        // last two.
        while (settings.size() > count) {
            delete settings.back();
            settings.pop_back();
        }
        while (settings.size() < count) settings.push_back(new ParticleFxSettings());
        // An index past the shortened list is cleared: 4 with a count of 3 becomes -1. The active
        // flag is left alone.
        if (currentSetting >= int(count)) currentSetting = -1;
        if (previousSetting >= int(count)) previousSetting = -1;
    }
    // Written: only the settings there are (none gives a count of 1 and no section).
    for (size_t i = 0; i < settings.size(); ++i) {
        // Large enough for the prefix, the ten digits of a 32-bit number and the terminator; read
        // counts stop at 100, so their indices need two digits.
        char section[24];
        std::snprintf(section, sizeof section, "Settings%02u", unsigned(i));
        serializer->SectionBegin(section);
        settings[i]->Serialize(serializer);
        serializer->SectionEnd();
    }
}

void ParticleFx::Update(float dt) {
    // Systems of an inactive effect are not advanced, so particles alive at Disable wait unchanged
    // until it is active again.
    if (!active) return;
    const Vector3& position = transformation.GetTranslation();
    for (size_t i = 0; i < settings.size(); ++i) {
        FastParticleSystem* system = static_cast<ParticleFxSettings*>(settings[i])->GetParticleSystem();
        system->SetPosition(position);
        system->Update(dt);
    }
}

void ParticleFx::RenderTransparent(RendererInterface* renderer) const {
    if (!active) return;
    for (FxSettings* setting : settings) {
        const FastParticleSystem* system = static_cast<ParticleFxSettings*>(setting)->GetParticleSystem();
        if (system->HasRecords() && system->GetTexture() != nullptr && system->liveCount > 0) system->Render(renderer);
    }
}

// Depth of the element's origin, which stands for the whole effect; where its particles are does
// not count.
float ParticleFx::GetViewspaceZ() const {
    return (RenderEngine::Instance()->GetViewMatrix() * transformation.GetTranslation()).z;
}

bool ParticleFx::FadeToSetting(const std::vector<int>& indices, float) {
    const int i = FirstIndex(indices);
    if (i < 0) return false;
    if (active) {
        previousSetting = currentSetting;
        // Off comes before on: when the requested setting is already current, the reverse order
        // would leave it silent. Going from 0 to 2 records 0 as previous, stops it and starts 2.
        SetEmitting(currentSetting, false);
    } else {
        active = true;
        previousSetting = -1;
    }
    currentSetting = i;
    SetEmitting(i, true);
    return true;
}

// Keeps currentSetting, so a later FadeToSetting records it as previous; returns true even when
// inactive.
bool ParticleFx::FadeOut() {
    if (active) SetEmitting(currentSetting, false);
    return true;
}

bool ParticleFx::Disable() {
    if (active) {
        active = false;
        // Must run before currentSetting becomes -1, or no system would be stopped.
        SetEmitting(currentSetting, false);
        previousSetting = -1;
        currentSetting = -1;
    }
    return true;
}

bool ParticleFx::ForceSetting(const std::vector<int>& indices, float) {
    const int i = FirstIndex(indices);
    if (i < 0) return false;
    active = true;
    // Visits all settings, not just the current one, so an emission bit set elsewhere is cleared
    // too; FadeToSetting touches at most two.
    for (int s = 0; s < int(settings.size()); ++s) SetEmitting(s, s == i);
    previousSetting = -1;
    currentSetting = i;
    return true;
}
