/*
 * Decides what each controller reads on the host: a loaded timeline comes first, then keyboard and
 * mouse while the window is open, then an idle controller. NotePoll settles the current frame and
 * applies the events due by then, and CurrentInput picks the source afterwards; both work on state
 * the caller has locked. The WPADHost functions take that lock themselves, and as it is not
 * recursive they must not be called with it held.
 */
#include "platform/wpad/WPADHost.h"

#include "platform/host/HostWindow.h"
#include "platform/wpad/WPADState.h"

#include <SDL2/SDL_scancode.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <utility>

namespace wpad_host {

namespace {

constexpr std::streamoff kMaxScriptBytes = 16 * 1024 * 1024;

// Several keys may share one button bit; their states are combined with OR.
struct KeyBinding {
    int scancode;
    u32 bit;
};

constexpr KeyBinding kKeys[] = {
    {SDL_SCANCODE_UP, KPAD_BUTTON_UP},       {SDL_SCANCODE_DOWN, KPAD_BUTTON_DOWN},
    {SDL_SCANCODE_LEFT, KPAD_BUTTON_LEFT},   {SDL_SCANCODE_RIGHT, KPAD_BUTTON_RIGHT},
    {SDL_SCANCODE_RETURN, KPAD_BUTTON_A},    {SDL_SCANCODE_SPACE, KPAD_BUTTON_A},
    {SDL_SCANCODE_BACKSPACE, KPAD_BUTTON_B}, {SDL_SCANCODE_1, KPAD_BUTTON_1},
    {SDL_SCANCODE_2, KPAD_BUTTON_2},         {SDL_SCANCODE_EQUALS, KPAD_BUTTON_PLUS},
    {SDL_SCANCODE_KP_PLUS, KPAD_BUTTON_PLUS}, {SDL_SCANCODE_MINUS, KPAD_BUTTON_MINUS},
    {SDL_SCANCODE_KP_MINUS, KPAD_BUTTON_MINUS}, {SDL_SCANCODE_H, KPAD_BUTTON_HOME},
    {SDL_SCANCODE_C, KPAD_BUTTON_C},         {SDL_SCANCODE_Z, KPAD_BUTTON_Z},
};

// Only channel 0 is driven by the window. Taps are taken only when read is set, so other calls
// leave them for the next reading.
ChannelInput WindowInput(State& state, s32 chan, bool read) {
    ChannelInput input = IdleInput(chan);
    if (chan != 0) {
        return input;
    }
    HostPointerState pointer = HostGetPointer();
    u32 held = 0;
    u32 pressed = 0;  // went down since the last read, held or released again since
    const u32 mouseTaps = read ? HostTakeMouseTaps() : 0u;
    for (const auto& [mouseBit, bit] : {std::pair<u32, u32>{1u, KPAD_BUTTON_A}, {2u, KPAD_BUTTON_B}}) {
        if (pointer.mouseButtons & mouseBit) {
            held |= bit;
        }
        if (mouseTaps & mouseBit) {
            pressed |= bit;
        }
    }
    for (const KeyBinding& key : kKeys) {
        if (read && HostTakeKeyTap(key.scancode)) {  // taken for every binding, held or not
            pressed |= key.bit;
        }
        if (HostIsKeyDown(key.scancode)) {
            held |= key.bit;
        }
    }
    // A press reads as held at the read that first sees it and at the next,
    // even when released already: a panel takes the pointer button as down
    // only from its second pressed update, so a click shorter than a frame
    // would otherwise do nothing.
    input.buttons = held;
    if (read) {
        ChannelState& channel = state.channels[chan];
        // A tap of A between two readings gives A at the first through pressed and at the second
        // through tapCarry; the third sees nothing, as pressed was empty at the second.
        input.buttons |= pressed | channel.tapCarry;
        channel.tapCarry = pressed;
    }
    input.pointerSeen = pointer.inside;
    if (pointer.inside && state.pointerWidth > 0 && state.pointerHeight > 0) {
        // Maps window pixels to -1..1: in an area 640 wide, x = 0 gives -1, 320 gives 0 and 480
        // gives 0.5. Outside the window the idle position stays.
        input.x = pointer.x / f32(state.pointerWidth) * 2.0f - 1.0f;
        input.y = pointer.y / f32(state.pointerHeight) * 2.0f - 1.0f;
    }
    return input;
}

}  // namespace

State& GetState() {
    // Never destroyed: singletons shut the library down from exit handlers.
    static auto* state = new State();
    return *state;
}

// The caller holds the lock. Frame -1 means no poll yet, so without a frame source the first one
// lands on frame 0.
void InstallScript(State& state, std::vector<ScriptEvent>&& events) {
    state.events = std::move(events);
    state.hasScript = true;
    state.applied = 0;
    state.frame = -1;
    state.lastChannel0WasRead = false;
    for (s32 ch = 0; ch < WPAD_MAX_CONTROLLERS; ++ch) {
        // Events build on the channel's present input, so it starts from idle lest the previous
        // timeline shine through.
        state.channels[ch].script = IdleInput(ch);
        state.channels[ch].tapCarry = 0;
    }
}

// Without a frame source, channel 0 sets the pace: a poll opens a new frame only if the poll
// before it was a read. Probe, read, probe, read gives frames 0, 0, 1, 1, while read, read gives
// 0, 1.
void NotePoll(State& state, s32 chan, bool isRead) {
    if (state.frameSource != nullptr) {
        state.frame = state.frameSource();
    } else if (chan == 0) {
        if (state.frame < 0 || state.lastChannel0WasRead) {
            ++state.frame;
        }
        state.lastChannel0WasRead = isRead;
    }
    if (state.frame < 0) {
        state.frame = 0;  // first call on another channel
    }
    // Catches up when frames are skipped: a jump from 2 to 10 applies events for 3, 7 and 10 in
    // one go. The loop stops at the first later event, so events must be in frame order, and their
    // channel serves directly as an index. Events are not undone if the frame goes back.
    while (state.applied < state.events.size() && state.events[state.applied].frame <= state.frame) {
        const ScriptEvent& event = state.events[state.applied++];
        ChannelState& channel = state.channels[event.channel];
        ApplyEvent(event, channel.script);
        channel.disconnected = false;  // a new line means the controller is in use
    }
}

// The channel is not checked here; callers must do so first.
ChannelInput CurrentInput(State& state, s32 chan, bool read) {
    ChannelInput input;
    if (state.hasScript) {
        input = state.channels[chan].script;
    } else if (HostWindowIsOpen()) {
        input = WindowInput(state, chan, read);
        // Done before the disconnected test below, so the press that reconnects is itself
        // delivered.
        if (input.buttons != 0) {
            state.channels[chan].disconnected = false;  // a press reconnects
        }
    } else {
        input = IdleInput(chan);
    }
    if (state.channels[chan].disconnected || input.devType == WPAD_DEV_NOT_FOUND) {
        // Only the pointer position is carried over; buttons and the rest take their defaults.
        ChannelInput empty;
        empty.x = input.x;
        empty.y = input.y;
        return empty;
    }
    return input;
}

}  // namespace wpad_host

using namespace wpad_host;

bool WPADHostLoadScriptText(const std::string& text, std::string* error) {
    std::vector<ScriptEvent> events;
    std::string why;
    // Parsing into a local list, before the lock is taken, means bad text leaves the running
    // timeline as it was.
    if (!ParseScript(text, events, why)) {
        if (error != nullptr) {
            *error = why;
        }
        return false;
    }
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    InstallScript(state, std::move(events));
    return true;
}

bool WPADHostLoadScript(const char* path) {
    if (path == nullptr) {
        std::fprintf(stderr, "input timeline: no path\n");
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "input timeline %s: cannot open\n", path);
        return false;
    }
    in.seekg(0, std::ios::end);
    // tellg gives -1 on failure, which the check below turns away along with files over the limit,
    // before anything is read into memory.
    std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size < 0 || size > kMaxScriptBytes) {
        std::fprintf(stderr, "input timeline %s: too large\n", path);
        return false;
    }
    std::ostringstream text;
    // An empty file only sets the fail bit of text; the parser then gets an empty string.
    text << in.rdbuf();
    std::string error;
    if (!WPADHostLoadScriptText(text.str(), &error)) {
        std::fprintf(stderr, "input timeline %s: %s\n", path, error.c_str());
        return false;
    }
    return true;
}

void WPADHostUnloadScript() {
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    // With the flag off CurrentInput ignores the channels' script input, so that needn't be
    // cleared; the frame count carries on.
    state.hasScript = false;
    state.events.clear();
    state.applied = 0;
}

bool WPADHostHasScript() {
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.hasScript;
}

bool WPADHostScriptEnded() {
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    // True from the poll that applies the last event, and at once for a timeline without events.
    return state.hasScript && state.applied == state.events.size();
}

s64 WPADHostGetFrame() {
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    // Stays -1 until the first poll after a reset or a newly loaded timeline.
    return state.frame;
}

void WPADHostSetFrameSource(s64 (*source)()) {
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    // NotePoll calls the source with the lock held, so it must not call back into these functions.
    // Null returns to counting polls, from the frame reached so far.
    state.frameSource = source;
}

void WPADHostSetPointerArea(int width, int height) {
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    // A size that isn't positive is ignored and the former area stays.
    if (width > 0 && height > 0) {
        state.pointerWidth = width;
        state.pointerHeight = height;
    }
}

namespace {
bool ValidHostChannel(s32 chan) { return chan >= 0 && chan < WPAD_MAX_CONTROLLERS; }
}  // namespace

bool WPADHostIsMotorOn(s32 chan) {
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    // The channel test comes first and guards the array access.
    return ValidHostChannel(chan) && state.channels[chan].motorOn;
}

u32 WPADHostGetMotorCommandCount(s32 chan) {
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    // Counts stop commands as well as start ones.
    return ValidHostChannel(chan) ? state.channels[chan].motorCommands : 0;
}

u32 WPADHostGetDisconnectCount(s32 chan) {
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    return ValidHostChannel(chan) ? state.channels[chan].disconnectCount : 0;
}

bool WPADHostIsDpdEnabled(s32 chan) {
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    return ValidHostChannel(chan) && state.channels[chan].dpdEnabled;
}

// Resets field by field, as the mutex being held can't be replaced. KPADInit has to run again
// afterwards, and any frame source has to be set anew.
void WPADHostReset() {
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    state.initialised = false;
    state.frameSource = nullptr;
    state.alloc = nullptr;
    state.free = nullptr;
    for (ChannelState& channel : state.channels) {
        // Also clears the counters, pointer settings and disconnected flags, which loading a
        // timeline leaves alone.
        channel = ChannelState{};
    }
    state.hasScript = false;
    state.events.clear();
    state.applied = 0;
    state.frame = -1;
    state.lastChannel0WasRead = false;
    state.pointerWidth = 640;
    state.pointerHeight = 480;
}
