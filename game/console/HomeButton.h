#pragma once
// The HOME button menu as the game sees it: loads the HOME Menu's data files
// from the disc, opens the menu on a HOME press while enabled, feeds it the
// controllers each frame, draws it over the finished picture, tells the game
// when it opens and closes, and carries out its two exits through the reset
// service. Also owns the icon that tells that the menu is not available.
//
// An exit chosen in the menu waits while the save storage asks exits to wait
// (the reset service's delay), so that it never cuts a save off; it is
// carried out by the first update after the delay is cleared.
#include "base/core/Delegate.h"
#include "base/core/NonCopyable.h"
#include "base/core/String.h"
#include "base/files/StdFile.h"
#include "base/math/FRect.h"
#include "platform/homemenu/HBM.h"
#include "platform/os/OSTypes.h"

class TextureImpl;
template <class Impl>
class TextureBase;

class HomeButton : public NonCopyable {
public:
    enum Event { EVENT_OPENED = 0, EVENT_CLOSED = 1 };
    enum State { STATE_IDLE = 0, STATE_LOADING = 1, STATE_READY = 2, STATE_SHOWING = 3, STATE_FINISHED = 4 };

    static constexpr u32 kWorkMemorySize = 0x80000;
    static constexpr u32 kSoundWorkMemorySize = 100096;
    static constexpr float kIconSeconds = 1.5f;

    // Arms the reset service and builds the icon from "Q5Game/HomeButtonIcon".
    HomeButton();
    virtual ~HomeButton();

    // Sets the menu's record up and starts loading: the next updates read
    // the five data files under path, one each, then create the menu (ready).
    void LoadData(const String& path);
    // Only once created (states 2 to 4); the state stays.
    void UnloadData();
    void Update(float dt);
    // The menu while showing, the icon while its timer runs.
    void Render() const;
    // Only when ready: event 0, then the menu starts.
    void Show();
    // Only while showing: the menu fades to black before an exit.
    void FadeOut();
    void SetTranslucent(bool translucent);
    void SetEventCallback(const Delegate<void, HomeButton::Event>& callback);
    // Takes a reference to texture, drops the old one and places the icon.
    void SetIconTexture(TextureBase<TextureImpl>* texture);
    // Starts an asynchronous read of the whole file into a new buffer of its
    // length rounded up to 32 bytes (zeros behind the data), 32-byte aligned,
    // from the second memory bank; size gets that length. A file that does
    // not open is a fatal error (null, size 0 if that returns). Free the
    // buffer with FreeDvdBuffer.
    u8* ReadDvdFile(const char* path, unsigned int& size);
    static void FreeDvdBuffer(u8* buffer);
    static int SoundCallback(int, int);
    // A Classic Controller's stick or cross key moves the cursor (-1..1 on
    // both axes, y down, clamped); true when it moved.
    static bool CalcAnalogCursorPos(float x, float y, Vec2* pos);
    static bool CalcDigitalCursorPos(unsigned int buttons, Vec2* pos);
    // A fresh HOME press on any of the four remotes.
    bool IsButtonPressed() const;
    static void EmptyEventCallback(HomeButton::Event);

    // The icon's opacity byte for a timer value (0 outside the timer).
    static u8 IconAlpha(float timer);
    // The language's layout archive, "/homeBtn.arc" for codes outside 0..6.
    static const char* LayoutFileName(int language);

    int state = STATE_IDLE;
    bool isEnabled = true;
    bool isIconEnabled = true;
    int selectedAction = 0;  // 1 return to the console's menu, 2 reset
    bool handlesReset = true;
    bool isTranslucent = true;
    bool messageFlag = true;
    float refreshRate = 60.0f;
    String dataPath;
    StdFile file;
    TextureBase<TextureImpl>* iconTexture = nullptr;
    float iconTimer = 0.0f;
    FRect iconRect;
    u8* workMemory = nullptr;
    u8* layoutData = nullptr;
    u8* speakerSoundData = nullptr;
    u8* messageData = nullptr;
    u8* configData = nullptr;
    u8* soundWorkMemory = nullptr;
    u8* soundData = nullptr;
    HBMDataInfo* dataInfo = nullptr;
    HBMControllerData* controllerData = nullptr;

private:
    void UpdateLoading();
    void UpdateShowing();
    void UpdateController(int channel);
    // The chosen exit, unless the save storage asks it to wait.
    void PerformExit();
    void RenderMenu() const;
    void RenderIcon() const;
    float FrameTimeFactor() const { return 1.0f / (refreshRate / 60.0f); }

    Delegate<void, HomeButton::Event> eventCallback;
    bool exitPerformed = false;
};
