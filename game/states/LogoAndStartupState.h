#pragma once
// A start-up screen that loads the game's start-up data on its own worker
// ("InitializeStartupData") while it shows the disclaimer, the publisher's
// video and the studio's picture. Finished when both are done; until the
// loading ends the screen stays black with the loading indicator on.
#include <atomic>

#include "game/GameState.h"

class Thread;
class VornVideo;
class TextureImpl;
struct ThreadArgument;
template <class Impl>
class TextureBase;

class LogoAndStartupState : public GameState {
public:
    enum Phase { FADING_IN = 0, HOLDING = 1, FADING_OUT = 2, DONE = 3 };

    LogoAndStartupState() = default;
    // The factory's clone: a fresh state, nothing shared.
    LogoAndStartupState(const LogoAndStartupState&) : LogoAndStartupState() {}
    LogoAndStartupState& operator=(const LogoAndStartupState&) = delete;
    ~LogoAndStartupState() override;

    const char* GetName() const override { return "LogoAndStartupState"; }
    void Init(GameStateParameters*) override {}
    // "Loader": the localisation, the shader precache, the pictures, the
    // worker, the video.
    void InitAsync(GameStateParameters* parameters) override;
    void PostInit(GameStateParameters*) override {}
    // Joins the worker first.
    void Exit() override;
    void Update(float timeStep) override;
    void Render() const override;
    bool IsFinished() const override { return loadingDone.load() && phase == DONE; }

    // The disclaimer picture for a game region (1 the US one).
    static String GetDisclaimerPath(int gameRegion);

    int GetPhase() const { return phase; }
    int GetVideoIndex() const { return videoIndex; }
    int GetSplashIndex() const { return splashIndex; }
    float GetAlpha() const { return alpha; }
    bool IsLoadingDone() const { return loadingDone.load(); }
    const TextureBase<TextureImpl>* GetSplash(int index) const { return splash[index]; }
    float GetHoldTime(int index) const { return holdTimes[index]; }
    VornVideo* GetVideo() const { return videos[0]; }

protected:
    // The worker's body: the start-up data, then the flag.
    unsigned ThreadProc(const ThreadArgument& argument);
    // What the worker loads; tests replace it.
    virtual void LoadStartupData();

private:
    void ChangeSplashScreen();

    int phase = FADING_IN;
    TextureBase<TextureImpl>* splash[2] = {nullptr, nullptr};
    float holdTimes[2] = {0.0f, 0.0f};
    VornVideo* videos[1] = {nullptr};
    int videoIndex = -1;
    int splashIndex = 0;
    float alpha = 0.0f;
    float splashTime = 0.0f;
    float minimumTime = 1.0f;
    float fadeSpeed = 2.0f;
    // Written once by the worker, polled by the main thread.
    std::atomic<bool> loadingDone{false};
    Thread* worker = nullptr;  // owned
};
