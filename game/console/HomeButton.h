#pragma once
// The HOME button menu as the game sees it: loading, ready, showing, the two
// menu events and the two exits.
//
// Lacks, until the HOME Menu's own work lands: the menu library (there is no
// overlay), reading the five data files, the icon and its drawing, the
// Classic Controller cursor. LoadData only stores the path and the first
// Update makes it ready; Update then polls the reset service every frame.
// ReadDvdFile is real: a data file that does not open is a fatal error.
#include "base/core/Delegate.h"
#include "base/core/NonCopyable.h"
#include "base/core/String.h"
#include "platform/os/OSTypes.h"

class HomeButton : public NonCopyable {
public:
    enum Event { EVENT_OPENED = 0, EVENT_CLOSED = 1 };
    enum State { STATE_IDLE = 0, STATE_LOADING = 1, STATE_READY = 2, STATE_SHOWING = 3, STATE_FINISHED = 4 };

    HomeButton();
    virtual ~HomeButton();

    void LoadData(const String& path);
    void UnloadData();
    void Update(float dt);
    void Render() const;
    void Show();
    void FadeOut();
    void SetTranslucent(bool translucent);
    void SetEventCallback(const Delegate<void, HomeButton::Event>& callback);
    // Opens the file through the file system and reads it whole into a buffer
    // of its length rounded up to 32 bytes (zero-filled behind the data),
    // 32-byte aligned, from the second memory bank; size gets that length.
    // Free the buffer with FreeDvdBuffer.
    u8* ReadDvdFile(const char* path, unsigned int& size);
    static void FreeDvdBuffer(u8* buffer);
    static int SoundCallback(int, int);
    bool IsButtonPressed() const;
    static void EmptyEventCallback(HomeButton::Event);

    int state = STATE_IDLE;
    bool isEnabled = true;
    bool isIconEnabled = true;
    int selectedAction = 0;  // 1 return to the console's menu, 2 reset
    bool handlesReset = true;
    bool isTranslucent = true;
    bool messageFlag = true;
    float refreshRate = 60.0f;
    String dataPath;
    float iconTimer = 0.0f;

private:
    Delegate<void, HomeButton::Event> eventCallback;
};
