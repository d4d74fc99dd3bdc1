#pragma once
// The full-viewport picture behind one panel. Scripts choose the picture by
// name, fade it in and out and may let it drift (a slow pan and zoom). A new
// picture loads on the texture streamer; while the background is visible it
// cross-fades in over 1 s once loaded, while hidden it replaces the old one
// at once. Fades take 1 s and queue "BackgroundFadeInCompleted" /
// "BackgroundFadeOutCompleted" with the panel id when they end.
//
// A reversed fade starts at 1 minus the interrupted fade's timer, so the fade
// level runs on without a jump. A drift pans each axis toward a drawn window
// corner (percent of the picture, 0 to 100 - size): a draw more than 7.5
// above the window's current corner pans on (+1), more than 7.5 below it pans
// back (-1), within that band the axis stays.
#include <cstdint>
#include <list>

#include "base/core/String.h"
#include "base/math/FRect.h"

namespace CVesk {

class CVeskTexture;

class CVeskBackground {
public:
    struct Entry {
        CVeskTexture* texture;
        bool markedForDeletion;
    };

    static constexpr float s_AnimDuration = 25.0f;
    static constexpr float s_WaitBetweenAnims = 0.0f;
    static constexpr float s_MaxZoomLevel = 0.75f;
    static constexpr float s_MinZoomLevel = 1.0f;
    static constexpr float s_MaxZoom = 0.2f;
    static constexpr float s_MaxMovement = 0.2f;
    static constexpr float s_PercNoMovement = 15.0f;
    static constexpr FRect s_StartUV{0.0f, 0.0f, 1.0f, 1.0f};

    CVeskBackground(std::uint32_t panelId, bool driftingEnabled);
    // Deletes every picture through the host.
    virtual ~CVeskBackground();
    CVeskBackground(const CVeskBackground&) = delete;
    CVeskBackground& operator=(const CVeskBackground&) = delete;

    // Null is ignored. "/name" or "\name" is a path; any other name lies in "[ZKPanelBG]".
    void SetTexture(const char* name);
    void Update(float dt);
    void Render();
    void FadeIn();
    void FadeOut();
    // Back to the whole picture: at once while hidden or empty, else when the next fade-out ends.
    void ResetUVs();
    void ResetDefaultUVs();
    // The eased window between now and the drift's target.
    void GetUVs(FRect& out) const;
    void ClearQueues();

    // The path SetTexture loads for a name.
    static String MakeTexturePath(const char* name);

    std::uint32_t GetPanelId() const { return panelId; }
    const std::list<Entry*>& GetEntries() const { return entries; }
    const Entry* GetCurrent() const { return current; }
    const Entry* GetNext() const { return next; }
    bool IsSwitching() const { return switching; }
    bool IsFadingIn() const { return fadingIn; }
    bool IsFadingOut() const { return fadingOut; }
    bool IsHidden() const { return hidden; }
    float GetFadeLevel() const { return fadeLevel; }
    float GetFadeTimer() const { return fadeTimer; }
    float GetSwitchTimer() const { return switchTimer; }
    bool IsDrifting() const { return drifting; }
    float GetDriftTimer() const { return driftTimer; }
    const FRect& GetWindow() const { return windowNow; }
    const FRect& GetWindowTarget() const { return windowTarget; }
    bool IsResetPending() const { return resetPending; }

    // Written by the host (EnableBackgroundAnimation).
    bool driftingEnabled;

private:
    void CalcNewAnimDirection();
    void QueueFadeInCompleted() const;
    void QueueFadeOutCompleted() const;
    void RemoveMarkedEntries();

    std::uint32_t panelId;
    std::list<Entry*> entries;
    Entry* current = nullptr;
    Entry* next = nullptr;
    bool switching = false;
    bool fadingIn = false;
    bool fadingOut = false;
    bool hidden = true;
    float fadeLevel = 1.0f;
    float switchTimer = 0.0f;
    float fadeTimer = 0.0f;
    bool resetPending = false;
    bool drifting = false;
    float driftTimer = 0.0f;
    float waitTimer = 0.0f;
    float dx = 0.0f;
    float dy = 0.0f;
    float dz = 0.0f;
    FRect windowNow = s_StartUV;
    FRect windowTarget = s_StartUV;
};

}  // namespace CVesk
