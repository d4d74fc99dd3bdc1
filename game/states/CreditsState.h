#pragma once
// "CreditsState": the credits video looped under the UI panels until the
// state-machine script removes the state. The video is opened on the
// "Loader" thread; when it does not open the state shows the panels alone.
#include "game/GameState.h"

class VornVideo;

class CreditsState : public GameState {
public:
    CreditsState() = default;
    ~CreditsState() override;

    const char* GetName() const override { return "CreditsState"; }
    void Init(GameStateParameters*) override {}
    void InitAsync(GameStateParameters* parameters) override;
    void PostInit(GameStateParameters*) override {}
    void Exit() override {}
    void Update(float dt) override;
    void Render() const override;

    VornVideo* GetVideo() const { return video; }

    // The NTSC file plays on every TV format.
    static constexpr const char* kVideoPath = "[PFP]/VIDEOS/CREDITS_NTSC_SD.VRN";

private:
    VornVideo* video = nullptr;  // owned; null when it did not open
};
