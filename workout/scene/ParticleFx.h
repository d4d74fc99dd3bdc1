#pragma once
// A stage effect whose settings are particle systems, one of which emits at a
// time; switching is immediate and the old particles live out their lives.
// Made by name ("ParticleFx"), kept in "GameElementBinParticleFx".
#include "workout/scene/StageFx.h"

class ParticleFxSettings;

class ParticleFx : public StageFx {
public:
    // No settings, inactive.
    ParticleFx();
    // The placement and state of other, with copies of its settings of its own.
    ParticleFx(const ParticleFx& other);
    ParticleFx& operator=(const ParticleFx&) = delete;
    // Deletes the settings.
    ~ParticleFx() override;

    // "Position", "Rotation", "SettingsCount" (at most kMaxSettings; a larger
    // count is refused and the settings kept), then sections "Settings00",
    // "Settings01", ... Reading adds or deletes settings to match the count.
    void Serialize(Serializer* serializer) override;
    // While active: every setting's system follows the element and updates.
    void Update(float dt) override;
    void Render(RendererInterface*) const override {}
    // While active: every setting with a live particle to show.
    void RenderTransparent(RendererInterface* renderer) const override;
    bool Disable() override;
    // Makes indices[0] current and the only setting emitting.
    bool ForceSetting(const std::vector<int>& indices, float time) override;
    // Switches emission to indices[0] (activating the effect).
    bool FadeToSetting(const std::vector<int>& indices, float time) override;
    // Stops the current setting's emission; the effect stays active.
    bool FadeOut() override;
    float GetViewspaceZ() const override;
    bool NeedsAlphaSorting() const override { return true; }

    ParticleFxSettings* GetSetting(int index) const;
    int GetSettingsCount() const { return int(settings.size()); }

    static constexpr unsigned kMaxSettings = 100;

private:
    // indices[0] when it names a setting, else -1.
    int FirstIndex(const std::vector<int>& indices) const;
    void SetEmitting(int index, bool on) const;
};
