/*
 * Handles probing, disconnection, rumble and shutdown purely as reads and changes of the shared
 * controller state, under its lock. A probe follows the same path as a KPAD reading: the frame is
 * noted first, then the input is fetched.
 */
#include "platform/wpad/WPAD.h"

#include "platform/wpad/WPADState.h"

using namespace wpad_host;

namespace {
bool ValidChannel(s32 chan) { return chan >= 0 && chan < WPAD_MAX_CONTROLLERS; }
}  // namespace

void WPADRegisterAllocator(WPADAlloc alloc, WPADFree free) {
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    state.alloc = alloc;
    state.free = free;
}

s32 WPADProbe(s32 chan, u32* type) {
    if (type != nullptr) {
        *type = WPAD_DEV_NOT_FOUND;
    }
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!ValidChannel(chan) || !state.initialised) {
        return WPAD_ERR_NO_CONTROLLER;
    }
    // Noted as a probe, not a read, so a probe and the reading after it on channel 0 fall in the
    // same frame.
    NotePoll(state, chan, false);
    ChannelInput input = CurrentInput(state, chan);
    if (input.devType == WPAD_DEV_NOT_FOUND) {
        return WPAD_ERR_NO_CONTROLLER;
    }
    if (type != nullptr) {
        *type = input.devType;
    }
    // The type is already filled in here, even when the result is an error such as busy.
    return input.probe;
}

void WPADDisconnect(s32 chan) {
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!ValidChannel(chan)) {
        return;
    }
    ChannelState& channel = state.channels[chan];
    ++channel.disconnectCount;
    channel.disconnected = true;
    channel.motorOn = false;
    // A button still down on return then counts as a fresh press.
    channel.lastHold = 0;
}

void WPADControlMotor(s32 chan, u32 command) {
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!ValidChannel(chan)) {
        return;
    }
    ChannelState& channel = state.channels[chan];
    ++channel.motorCommands;
    // Any command other than rumble stops the motor.
    channel.motorOn = command == WPAD_MOTOR_RUMBLE;
}

void WPADShutdown() {
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    // The timeline and its position stay, so KPADInit picks up from there.
    state.initialised = false;
    for (ChannelState& channel : state.channels) {
        channel.motorOn = false;
        channel.lastHold = 0;
    }
}
