/*
 * Turns the current input of a channel into the status record a game reads, and keeps the pointer
 * settings of each channel. KPADRead moves the shared frame on, fetches the input and compares its
 * buttons with those of the previous reading to find presses and releases. Everything lives in the
 * state shared with the WPAD calls, under its one lock. Readings fail until KPADInit has run,
 * while the pointer settings can be changed before that.
 */
#include "platform/wpad/KPAD.h"

#include "platform/wpad/WPADHost.h"
#include "platform/wpad/WPADState.h"

#include <cstdlib>
#include <cstring>

using namespace wpad_host;

namespace {

bool ValidKpadChannel(s32 chan) { return chan >= 0 && chan < WPAD_MAX_CONTROLLERS; }

// Device types without a case of their own count as a plain remote with acceleration and pointer.
u8 DataFormat(u32 devType) {
    switch (devType) {
        case WPAD_DEV_FREESTYLE:
            return WPAD_FMT_FREESTYLE_ACC_DPD;
        case WPAD_DEV_CLASSIC:
            return WPAD_FMT_CLASSIC_ACC_DPD;
        case WPAD_DEV_BALANCE_CHECKER:
            return WPAD_FMT_CORE;
        default:
            return WPAD_FMT_CORE_ACC_DPD;
    }
}

}  // namespace

void KPADInit() {
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    state.initialised = true;
}

// Fills one record at most, however large length is; on an error the samples are left untouched.
s32 KPADRead(s32 chan, KPADStatus* samples, u32 length) {
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!state.initialised) {
        return KPAD_READ_ERR_INIT;
    }
    if (!ValidKpadChannel(chan) || samples == nullptr || length == 0) {
        return KPAD_READ_ERR_NO_DATA;
    }
    // Must come before CurrentInput: it applies the timeline events that are due, which the input
    // then shows.
    NotePoll(state, chan, true);
    ChannelInput input = CurrentInput(state, chan, true);
    ChannelState& channel = state.channels[chan];
    if (input.devType == WPAD_DEV_NOT_FOUND) {
        // Forgetting the held buttons makes one that is down when the controller returns count as
        // a new press.
        channel.lastHold = 0;
        return KPAD_READ_ERR_NO_CONTROLLER;
    }
    // lastHold is kept here, so a button first pressed during the error still shows in trig if it
    // is held when the error clears.
    if (input.probe != WPAD_ERR_NONE) {
        return KPAD_READ_ERR_NO_DATA;
    }
    KPADStatus& s = samples[0];
    std::memset(&s, 0, sizeof s);
    s.hold = input.buttons;
    // If 0x0800 was held and now 0x0100 is, trig is 0x0100 and release is 0x0800; a button held in
    // both appears in neither.
    s.trig = input.buttons & ~channel.lastHold;
    s.release = channel.lastHold & ~input.buttons;
    channel.lastHold = input.buttons;
    s.acc = {input.accX, input.accY, input.accZ};
    bool seen = channel.dpdEnabled && input.pointerSeen;
    // Only a valid pointer reading moves lastPos, so the position stays put while the pointer is
    // off or out of sight.
    if (seen) {
        channel.lastPos = {input.x, input.y};
    }
    s.pos = channel.lastPos;
    s.dpd_valid_fg = seen ? 1 : 0;
    s.dist = 1.0f;
    s.dev_type = u8(input.devType);
    s.wpad_err = s8(WPAD_ERR_NONE);
    s.data_format = DataFormat(input.devType);
    if (input.devType == WPAD_DEV_FREESTYLE) {
        s.ex_status.fs.stick = {input.stickX, input.stickY};
    }
    return 1;
}

void KPADEnableDPD(s32 chan) {
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    if (ValidKpadChannel(chan)) {
        state.channels[chan].dpdEnabled = true;
    }
}

void KPADDisableDPD(s32 chan) {
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    if (ValidKpadChannel(chan)) {
        state.channels[chan].dpdEnabled = false;
    }
}

void KPADGetPosParam(s32 chan, f32* playRadius, f32* sensitivity) {
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!ValidKpadChannel(chan)) return;
    // Either pointer may be null when only the other value is wanted.
    if (playRadius != nullptr) *playRadius = state.channels[chan].playRadius;
    if (sensitivity != nullptr) *sensitivity = state.channels[chan].sensitivity;
}

void KPADSetPosParam(s32 chan, f32 playRadius, f32 sensitivity) {
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    if (ValidKpadChannel(chan)) {
        state.channels[chan].playRadius = playRadius;
        state.channels[chan].sensitivity = sensitivity;
    }
}
