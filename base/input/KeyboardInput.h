#pragma once
// Keyboard state per key code (0..255) with derived events: down, up,
// auto-repeat (first 0.3 s after the press, then 15 per second), sticky taps
// (a release within 0.25 s toggles), clicks (0.1 s after a release not
// followed by a press) and double clicks (a press within 0.1 s of a release).
// Nothing in the console build feeds it; SetKey is the feed.
// Key codes outside 0..255 read as released and are ignored when set.
#include "base/core/Singleton.h"
#include "platform/os/OSTypes.h"

class KeyboardInput : public Singleton<KeyboardInput, 4> {
public:
    static constexpr int KEYS = 256;

    KeyboardInput();
    ~KeyboardInput() override;

    void Update(float dt);

    // The feed: key state for the next Update, and the last character typed.
    void SetKey(int key, bool down);
    void SetLastUnicode(u32 unicode) { lastUnicode = unicode; }

    bool IsPressed(int key) const;
    bool IsDownEvent(int key) const;
    bool IsUpEvent(int key) const;
    bool IsRepeatEvent(int key) const;
    bool IsSticky(int key) const;
    bool IsClickEvent(int key) const;
    bool IsDoubleClickEvent(int key) const;
    int GetLastEvent() const { return lastEvent; }
    u32 GetLastUnicode() const { return lastUnicode; }

    bool previous[KEYS] = {};
    bool current[KEYS] = {};
    float repeatTimer[KEYS] = {};
    bool downEvent[KEYS] = {};
    bool upEvent[KEYS] = {};
    bool repeatEvent[KEYS] = {};
    bool sticky[KEYS] = {};
    float holdTime[KEYS] = {};
    bool clickEvent[KEYS] = {};
    bool doubleClickEvent[KEYS] = {};
    float clickTimer[KEYS] = {};
    int lastEvent = 0;
    u32 lastUnicode = 0;
    float repeatDelay = 0.3f;
    float repeatRate = 15.0f;

private:
    static bool Valid(int key) { return key >= 0 && key < KEYS; }
};
