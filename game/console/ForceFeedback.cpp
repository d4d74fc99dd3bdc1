/*
 * Plays rumble patterns by switching the pads' motors on and off from a periodic alarm. Init
 * installs one built-in pattern, empties the slots and starts the alarm; PlayRumble only fills a
 * slot, and the next DoUpdate tick turns it into a motor command. Slots point into the pattern
 * list, so both are replaced or dropped together under the interrupts lock. The master flag gates
 * StartRumble and StopRumble, and DisableUntilUpdate switches it off until Update runs.
 */
#include "game/console/ForceFeedback.h"

#include <cmath>
#include <cstring>

#include "base/input/GamepadInputWii.h"
#include "platform/os/OSThread.h"

namespace {

// Scoped "interrupts disabled": the lock the alarm's ticks run under.
class InterruptsOff {
public:
    // Keeps the level found on entry and puts that back, so scopes nest: when PlayDefaultRumble
    // calls PlayRumble, the inner one leaves interrupts disabled for the outer.
    InterruptsOff() : level(OSDisableInterrupts()) {}
    ~InterruptsOff() { OSRestoreInterrupts(level); }
    InterruptsOff(const InterruptsOff&) = delete;
    InterruptsOff& operator=(const InterruptsOff&) = delete;

private:
    BOOL level;
};

bool ValidController(int controller) { return controller >= 0 && controller < ForceFeedback::CONTROLLERS; }

}  // namespace

ForceFeedback::~ForceFeedback() { EndRumbleAlarm(); }

void ForceFeedback::Init() {
    // The alarm's ticks reach the pad; create it here, not on the alarm thread.
    GamepadInputWii::Instance();
    EndRumbleAlarm();  // a second Init must not leave a tick over the slots it replaces
    {
        InterruptsOff off;
        // A single pulse: 0.07 s on and 0.07 s off fill the 0.14 s cycle, and the duration is that
        // one cycle.
        RumbleConfig pulse;
        pulse.name = String("Default");
        pulse.onTime = 0.07f;
        pulse.offTime = 0.07f;
        pulse.cycleTime = 0.14f;
        pulse.duration = 0.14f;
        rumbleConfigs.assign(1, pulse);
        // Fresh slots must come with the new list: an old slot would still point to a replaced
        // pattern.
        activeRumbles.assign(SLOTS, ActiveRumble());
        for (bool& enabled : isControllerEnabled) enabled = true;
        isInitialised = true;
    }
    StartRumbleAlarm();
}

void ForceFeedback::Exit() {
    EndRumbleAlarm();
    InterruptsOff off;
    for (int c = 0; c < CONTROLLERS; ++c) StopRumble(c);
    activeRumbles.clear();
    rumbleConfigs.clear();
    isInitialised = false;
}

void ForceFeedback::Update(float) {
    // The lock only when there is something to end: most frames take none.
    if (!isInitialised || !isDisabledUntilUpdate) return;
    InterruptsOff off;
    // Looked at again under the lock, because the first look was made without it.
    if (isDisabledUntilUpdate) {
        // Cleared first, since EnableMasterFlag refuses to enable while this flag is set.
        isDisabledUntilUpdate = false;
        EnableMasterFlag(true);
    }
}

void ForceFeedback::PlayRumble(const char* name, int controller, bool loop) {
    InterruptsOff off;  // Exit may be dropping the patterns on another thread
    const RumbleConfig* config = FindRumbleConfig(name);
    if (config == nullptr || !ValidController(controller)) return;
    ActiveRumble* slot = FindFreeRumble(*config, controller);
    if (slot == nullptr) return;
    // A free slot has a null config, so equality here means the pattern already plays on this
    // controller.
    if (slot->config == config) {
        slot->loop = loop;
        slot->elapsed = 0.0f;
        return;
    }
    slot->config = config;
    slot->controller = controller;
    slot->loop = loop;
    slot->elapsed = 0.0f;
    slot->cycleElapsed = 0.0f;
}

void ForceFeedback::PlayDefaultRumble(int controller) {
    InterruptsOff off;
    if (FindActiveRumble("Default", controller) == nullptr) PlayRumble("Default", controller, false);
}

void ForceFeedback::ResetRumbles() {
    if (!isInitialised) return;
    InterruptsOff off;
    for (int c = 0; c < CONTROLLERS; ++c) StopRumble(c);
    // Stopping the motors is not enough: a slot still in its on phase would want its motor again
    // at the next tick.
    for (ActiveRumble& slot : activeRumbles) slot.config = nullptr;
}

void ForceFeedback::DisableUntilUpdate() {
    InterruptsOff off;
    // If the master flag was already switched off by EnableMasterFlag, nothing is marked;
    // otherwise the next Update would turn rumble on again.
    if (!isMasterEnabled || isDisabledUntilUpdate) return;
    GamepadInputWii* pad = GamepadInputWii::Instance();
    for (int c = 0; c < CONTROLLERS; ++c) pad->StopMotor(c);
    isMasterEnabled = false;
    isDisabledUntilUpdate = true;
}

void ForceFeedback::EnableMasterFlag(bool enable) {
    InterruptsOff off;
    if (isDisabledUntilUpdate && enable) return;
    if (isMasterEnabled == enable) return;
    // Must come before the flag changes, because StopRumble does nothing once the master flag is
    // off.
    if (!enable) StopAllMotors();
    isMasterEnabled = enable;
}

bool ForceFeedback::IsEnabled(int controller) const {
    return ValidController(controller) && isControllerEnabled[controller];
}

void ForceFeedback::StartRumble(int controller) {
    if (!isMasterEnabled || !IsEnabled(controller)) return;
    motorState[controller] = true;
    GamepadInputWii::Instance()->StartMotor(controller);
}

void ForceFeedback::StopRumble(int controller) {
    if (!isMasterEnabled || !IsEnabled(controller)) return;
    motorState[controller] = false;
    GamepadInputWii::Instance()->StopMotor(controller);
}

void ForceFeedback::StopAllMotors() {
    for (int c = 0; c < CONTROLLERS; ++c) StopRumble(c);
}

const ForceFeedback::RumbleConfig* ForceFeedback::FindRumbleConfig(const char* name) const {
    if (name == nullptr) return nullptr;
    for (const RumbleConfig& config : rumbleConfigs) {
        if (std::strcmp(config.name.c_str(), name) == 0) return &config;
    }
    return nullptr;
}

ForceFeedback::ActiveRumble* ForceFeedback::FindActiveRumble(const char* name, int controller) {
    if (name == nullptr) return nullptr;
    for (ActiveRumble& slot : activeRumbles) {
        if (slot.config != nullptr && slot.controller == controller &&
            std::strcmp(slot.config->name.c_str(), name) == 0) {
            return &slot;
        }
    }
    return nullptr;
}

ForceFeedback::ActiveRumble* ForceFeedback::FindFreeRumble(const RumbleConfig& config, int controller) {
    for (ActiveRumble& slot : activeRumbles) {
        // Patterns are compared by address, so config must be the element FindRumbleConfig
        // returned, not a copy.
        if (slot.config == &config && slot.controller == controller) return &slot;
    }
    for (ActiveRumble& slot : activeRumbles) {
        if (slot.config == nullptr) return &slot;
    }
    return nullptr;
}

void ForceFeedback::StartRumbleAlarm() {
    OSCreateAlarm(&alarm);
    // Set before the alarm is armed, because the callback finds its object through it.
    OSSetAlarmUserData(&alarm, this);
    const OSTime period = OSTime(double(updateFrequence) * double(OS_TIMER_CLOCK));
    OSSetPeriodicAlarm(&alarm, OSGetTime(), period, &ForceFeedback::RumbleAlarmCallBack);
}

void ForceFeedback::EndRumbleAlarm() { OSCancelAlarm(&alarm); }

void ForceFeedback::RumbleAlarmCallBack(OSAlarm* alarm, OSContext*) {
    // The object that set the alarm: the singleton in the game, a test's own
    // instance otherwise.
    auto* self = static_cast<ForceFeedback*>(OSGetAlarmUserData(alarm));
    if (self != nullptr) self->DoUpdate(updateFrequence);
}

void ForceFeedback::DoUpdate(float dt) {
    InterruptsOff off;  // held already on the alarm thread; recursive
    // Several slots may drive one controller: its motor is wanted while at least one of them is in
    // its on phase.
    bool wanted[CONTROLLERS] = {};
    for (ActiveRumble& slot : activeRumbles) {
        const RumbleConfig* config = slot.config;
        if (config == nullptr) continue;
        slot.elapsed += dt;
        slot.cycleElapsed += dt;
        // The tick that passes the cycle's end only rewinds it and wants no motor; the duration
        // waits for a later tick. With Default, 0.02 to 0.06 is on and 0.08 is off; once past 0.14
        // the cycle restarts, and the next tick finds elapsed past 0.14 too and frees the slot.
        if (slot.cycleElapsed > config->cycleTime) {
            slot.cycleElapsed = 0.0f;
            continue;
        }
        if (slot.elapsed > config->duration) {
            if (!slot.loop) {
                slot.config = nullptr;
                continue;
            }
            // Keeps the overshoot, so repeats do not drift: 0.16 against a duration of 0.14 leaves
            // 0.02.
            slot.elapsed -= config->duration;
        }
        const float period = config->onTime + config->offTime;
        // A cycle longer than on plus off time holds several pulses: 0.1 on and 0.1 off pulse
        // twice in a 0.4 cycle. The test keeps fmod from a zero divisor, which would give NaN.
        const float phase = period > 0.0f ? std::fmod(slot.cycleElapsed, period) : 0.0f;
        if (phase < config->onTime && ValidController(slot.controller)) wanted[slot.controller] = true;
    }
    for (int c = 0; c < CONTROLLERS; ++c) {
        // Only a change is sent. While rumble is refused, StartRumble and StopRumble leave
        // motorState alone, so the difference remains and is tried again at the next tick.
        if (wanted[c] == motorState[c]) continue;
        if (wanted[c]) {
            StartRumble(c);
        } else {
            StopRumble(c);
        }
    }
}
