#pragma once
// The remote controllers (channels 0..3) as read once per frame through KPAD
// and WPAD: buttons, acceleration, pointer and Nunchuk stick with one frame of
// history, the last good reading standing in while a controller is briefly
// unreachable, rumble, pointer switching and disconnection.
//
// Buttons held back (HoldBackHeldButtons) read as not held, and give neither
// a down nor an up event, until the remote is seen without them; the raw
// samples (GetKPADStatusRaw) always carry them.
//
// Channel and sample indices are checked: outside 0..3 (or 0..15) getters
// read as "no controller" (0, false, null) and commands do nothing.
// Main thread only, except PadAlloc and PadFree (the WPAD library's allocator).
#include "base/core/Singleton.h"
#include "platform/wpad/KPAD.h"

#include <mutex>

class GamepadInputWii : public Singleton<GamepadInputWii, 4> {
public:
    static constexpr int CHANNELS = WPAD_MAX_CONTROLLERS;
    static constexpr int SAMPLES = KPAD_MAX_READ_BUFS;

    GamepadInputWii();
    ~GamepadInputWii() override;  // runs Exit when initialised

    void Init();  // once
    void Exit();
    void Update(float dt);

    // Masks of the newest sample, without the buttons held back; 0 when the
    // last read gave no sample.
    u32 GetButtons(unsigned ch) const;
    u32 GetButtonDownEvents(unsigned ch) const;
    u32 GetButtonUpEvents(unsigned ch) const;
    // The newest sample's acceleration; 0.0 when the last read gave no sample.
    float GetAccelerationX(unsigned ch) const;
    float GetAccelerationY(unsigned ch) const;
    float GetAccelerationZ(unsigned ch) const;
    float GetStickX(unsigned ch) const;
    float GetStickY(unsigned ch) const;
    float GetAimPositionX(unsigned ch) const;
    float GetAimPositionY(unsigned ch) const;
    // Previous minus current pointer position.
    float GetAimDeltaX(unsigned ch) const;
    float GetAimDeltaY(unsigned ch) const;

    // The buttons every remote holds now belong to whoever took them (the
    // HOME Menu that closed on them): the game sees each again only after a
    // sample without it.
    void HoldBackHeldButtons();

    bool IsControllerConnected(unsigned ch) const;
    // A balance board on channel 3 stays connected.
    void DisconnectController(unsigned ch);
    void EnableDpd(unsigned ch, bool enable);
    void StartMotor(int ch);  // only when the motor is off
    void StopMotor(int ch);   // always sent

    // The i-th sample (0 = newest) of the last Update; null for bad indices.
    const KPADStatus* GetKPADStatusRaw(unsigned ch, int i) const;
    s32 GetProbeResultRaw(unsigned ch) const;

    // The WPAD library's allocator: second memory bank first, 128-byte aligned.
    static void* PadAlloc(u32 size);
    static u8 PadFree(void* block);

    struct History {
        float previousX;
        float previousY;
        float currentX;
        float currentY;
    };

    bool initialised = false;
    int connectedCount = 0;
    s32 sampleCount[CHANNELS] = {};
    s32 probeResult[CHANNELS] = {-1, -1, -1, -1};
    u32 deviceType[CHANNELS] = {WPAD_DEV_NOT_FOUND, WPAD_DEV_NOT_FOUND, WPAD_DEV_NOT_FOUND,
                                WPAD_DEV_NOT_FOUND};
    bool pointerEnabled[CHANNELS] = {true, true, true, true};
    KPADStatus samples[CHANNELS][SAMPLES] = {};
    KPADStatus lastGoodSample[CHANNELS] = {};
    bool motorOn[CHANNELS] = {};
    History aim[CHANNELS] = {};
    History stick[CHANNELS] = {};
    u32 heldBack[CHANNELS] = {};
    u32 releasedBack[CHANNELS] = {};  // held back until this update's sample

    static constexpr int PAD_ALLOC_SLOTS = 4;
    static void* padAllocs[PAD_ALLOC_SLOTS];

private:
    // The newest sample when the last read gave one, else null.
    const KPADStatus* Newest(unsigned ch) const;
    static std::mutex& PadAllocLock();
};
