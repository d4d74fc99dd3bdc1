#pragma once
// The wrist-strap reminder of the start-up: two pages of pictures that fade
// in over 0.5 s, change page every 5 s with a 0.25 s cross-fade until 18.5 s,
// take any button (not HOME) from 1.5 s on, fade out by themselves at 20.5 s
// and are done when fully faded out. Holds one reference on each picture.
#include "base/core/NonCopyable.h"
#include "base/core/String.h"

class Filename;
class TextureImpl;
template <class Impl>
class TextureBase;

class StrapReminder : public NonCopyable {
public:
    enum Region { EUROPE = 0, AMERICA = 1, JAPAN = 2, KOREA = 3, TAIWAN = 4, CHINA = 5 };
    enum State { FADING_IN = 0, SHOWN = 1, FADING_OUT = 2, DONE = 3 };

    StrapReminder(TextureBase<TextureImpl>* page0, TextureBase<TextureImpl>* page1);
    ~StrapReminder();

    // With the Nunchuk on, its C and Z dismiss the reminder too.
    void SetNunchuckEnabled(bool enabled) { nunchukEnabled = enabled; }
    void Update(float dt);
    // In the 2D camera's pixel space, over the whole back buffer.
    void Render() const;

    // The pictures of a region in the console's language below basePath (waits
    // while the console settings are busy). An unknown region leaves a and b.
    static void GetTexturePaths(Region region, const String& basePath, Filename& a, Filename& b);
    // The alpha byte of a draw: truncated toward zero, limited to 0..255.
    static unsigned AlphaByte(float alpha);

    int GetShownPage() const { return shownPage; }
    int GetState() const { return state; }
    float GetAlpha() const { return alpha; }
    float GetElapsed() const { return elapsed; }
    float GetCrossFadeTimer() const { return crossFadeTimer; }

private:
    // True when any dismissing button went down on the channel this frame.
    bool IsPressed(int channel) const;

    TextureBase<TextureImpl>* pages[2];
    int shownPage = 0;
    int state = FADING_IN;
    float alpha = 0.0f;
    float pageCountdown = 5.0f;
    float elapsed = 0.0f;
    float crossFadeTimer = 0.0f;
    bool nunchukEnabled = true;
    // The dismissing buttons' input ids, looked up once (0: not registered).
    unsigned buttonIds[12] = {};
};
