#pragma once
// Internal: state shared by the WPAD, KPAD and host-source files.
#include "platform/wpad/KPAD.h"

#include <mutex>
#include <vector>

namespace wpad_host {

// What a source says about one channel.
struct ChannelInput {
    u32 devType = WPAD_DEV_NOT_FOUND;
    s32 probe = WPAD_ERR_NO_CONTROLLER;  // reported while devType is not NOT_FOUND
    bool probeOverride = false;          // probe set by the current timeline line
    u32 buttons = 0;
    f32 x = 0.0f;
    f32 y = 0.0f;
    bool pointerSeen = true;
    f32 stickX = 0.0f;
    f32 stickY = 0.0f;
    f32 accX = 0.0f;
    f32 accY = 0.0f;
    f32 accZ = 0.0f;
};

// One timeline line.
struct ScriptEvent {
    enum : u32 {
        kButtons = 1u << 0,
        kPointer = 1u << 1,
        kDev = 1u << 2,
        kProbe = 1u << 3,
        kStick = 1u << 4,
        kAcc = 1u << 5,
        kDpd = 1u << 6,
    };
    s64 frame = 0;
    s32 channel = 0;
    u32 fields = 0;
    ChannelInput values;
};

// Parses timeline text; events come back sorted by frame (stable).
bool ParseScript(const std::string& text, std::vector<ScriptEvent>& events, std::string& error);

// Applies one line to a channel's input.
void ApplyEvent(const ScriptEvent& event, ChannelInput& input);

// The idle state of source 3.
ChannelInput IdleInput(s32 chan);

struct ChannelState {
    bool disconnected = false;  // WPADDisconnect until the controller is used again
    bool dpdEnabled = true;
    bool motorOn = false;
    u32 motorCommands = 0;
    u32 disconnectCount = 0;
    u32 lastHold = 0;
    u32 tapCarry = 0;  // window presses first seen at the last read: held again at this one
    KPADVec2 lastPos{0.0f, 0.0f};
    f32 playRadius = 0.0f;
    f32 sensitivity = 1.0f;
    ChannelInput script;  // timeline state at the current frame
};

struct State {
    std::mutex lock;
    bool initialised = false;
    WPADAlloc alloc = nullptr;
    WPADFree free = nullptr;
    ChannelState channels[WPAD_MAX_CONTROLLERS];

    bool hasScript = false;
    std::vector<ScriptEvent> events;
    size_t applied = 0;  // events[0, applied) are in the channels' script state
    s64 frame = -1;
    s64 (*frameSource)() = nullptr;  // the host's clock; null: poll cycles
    bool lastChannel0WasRead = false;
    int pointerWidth = 640;
    int pointerHeight = 480;
};

State& GetState();

// With the lock held: advances the timeline for a call on chan (see WPADHost.h).
void NotePoll(State& state, s32 chan, bool isRead);

// With the lock held: what the active source says about the channel now,
// after disconnection. A read (KPADRead) also takes the window's taps: a
// press since the last read reads as held at this read and the next, even
// when released already.
ChannelInput CurrentInput(State& state, s32 chan, bool read = false);

// With the lock held: loads a parsed timeline.
void InstallScript(State& state, std::vector<ScriptEvent>&& events);

}  // namespace wpad_host
