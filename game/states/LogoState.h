#pragma once
// The third screen of the start-up: the publisher's logo video, then the two
// splash pictures, each fading in, holding and fading out; a button (not
// HOME) skips a picture after its first second, never the video. A video
// that cannot be opened is skipped.
#include "game/GameState.h"

class VornVideo;
class TextureImpl;
template <class Impl>
class TextureBase;

class LogoState : public GameState {
public:
    LogoState() = default;
    // The factory's clone: a fresh state, nothing shared.
    LogoState(const LogoState&) : LogoState() {}
    LogoState& operator=(const LogoState&) = delete;
    ~LogoState() override;

    const char* GetName() const override { return "LogoState"; }
    void Init(GameStateParameters*) override {}
    // "Loader": the localisation, the shader precache, the video, the pictures.
    void InitAsync(GameStateParameters* parameters) override;
    void PostInit(GameStateParameters*) override {}
    void Exit() override;
    void Update(float timeStep) override;
    void Render() const override;
    bool IsFinished() const override { return finished; }

    // Shared with the other logo screen.
    // The logo video for a TV format: NTSC and EURGB60 the NTSC one, others PAL.
    static const char* GetLogoVideoPath(u32 tvFormat);
    // The logo video for the output device's TV format.
    static const char* GetLogoVideoPath();
    // The start-up skip input on any controller.
    static bool IsSkipPressed();
    // Opens the logo video with sound; null when it cannot be opened.
    static VornVideo* OpenLogoVideo();
    // Black, then the playing video over the whole back buffer or the picture
    // at alpha (byte truncated) in white.
    static void RenderLogoScreen(const GameState& state, VornVideo* video, bool videoPlaying,
                                 const TextureBase<TextureImpl>* picture, float alpha);

    int GetPhase() const { return phase; }
    int GetVideoIndex() const { return videoIndex; }
    int GetSplashIndex() const { return splashIndex; }
    float GetAlpha() const { return alpha; }
    float GetSplashTime() const { return splashTime; }
    const TextureBase<TextureImpl>* GetSplash(int index) const { return splash[index]; }
    VornVideo* GetVideo() const { return videos[0]; }

private:
    void ChangeSplashScreen();

    int phase = 0;
    TextureBase<TextureImpl>* splash[2] = {nullptr, nullptr};
    VornVideo* videos[1] = {nullptr};
    int videoIndex = 1;
    int splashIndex = 0;
    float alpha = 0.0f;
    float splashTime = 0.0f;
    float minimumTime = 1.0f;
    float holdTime = 5.0f;
    float fadeSpeed = 2.0f;
    bool finished = false;
};
