#pragma once
// A placeable effect of the workout stage that switches between prepared
// looks (its settings), at most one of them current. Drawn only through the
// effects manager; Render of the element draws nothing.
#include <vector>

#include "effects/FxSettings.h"
#include "workout/scene/KvnGameElement.h"

class StageFx : public KvnGameElement {
public:
    StageFx() { SetName(String("StageFx")); }
    ~StageFx() override = default;

    void Serialize(Serializer*) override {}
    void Update(float) override {}

    virtual void RenderTransparent(RendererInterface* renderer) const = 0;
    // Each returns false for an index list that names no setting.
    virtual bool Disable() = 0;
    virtual bool ForceSetting(const std::vector<int>& indices, float time) = 0;
    virtual bool FadeToSetting(const std::vector<int>& indices, float time) = 0;
    virtual bool FadeOut() = 0;
    // Depth in view space, for sorting transparent effects.
    virtual float GetViewspaceZ() const = 0;
    virtual bool NeedsAlphaSorting() const { return false; }
    virtual bool IsGlowSource() const { return false; }

    const std::vector<FxSettings*>& GetSettings() const { return settings; }
    bool IsActive() const { return active; }
    int GetPreviousSetting() const { return previousSetting; }
    int GetCurrentSetting() const { return currentSetting; }

protected:
    std::vector<FxSettings*> settings;
    bool active = false;
    int previousSetting = -1;
    int currentSetting = -1;
};
