#pragma once
// Rumble patterns as on/off pulses on the remotes' motors. A periodic 20 ms
// system alarm advances up to ten playing slots and switches each remote's
// motor when the state it wants changes.
//
// Threads: DoUpdate runs on the alarm thread with interrupts disabled; every
// change of the slots and motors here takes the same lock (OSDisableInterrupts),
// so slots are never freed under a running tick. The flags are atomic because
// the main thread reads them without the lock. The alarm keeps wall time even
// in virtual-time runs: the motors leave no trace.
#include "base/core/Object.h"
#include "base/core/Singleton.h"
#include "base/core/String.h"
#include "platform/os/OSAlarm.h"

#include <atomic>
#include <vector>

class ForceFeedback : public Singleton<ForceFeedback, 4>, public Object {
public:
    static constexpr float updateFrequence = 0.02f;  // seconds between ticks
    static constexpr int CONTROLLERS = 4;
    static constexpr int SLOTS = 10;

    struct RumbleConfig {
        String name;
        float onTime = 0.0f;
        float offTime = 0.0f;
        float cycleTime = 0.0f;
        float duration = 0.0f;
    };
    struct ActiveRumble {
        const RumbleConfig* config = nullptr;  // null: a free slot
        int controller = 0;
        float elapsed = 0.0f;       // since the start or the last loop
        float cycleElapsed = 0.0f;  // within the current cycle
        bool loop = false;
    };

    ForceFeedback() = default;
    ~ForceFeedback() override;  // cancels the alarm first

    // The "Default" pattern, ten free slots, then the alarm.
    void Init();
    // Cancels the alarm before taking the lock (a tick may be waiting for it),
    // then stops the motors and forgets patterns and slots.
    void Exit();
    // Ends a DisableUntilUpdate; dt is not used.
    void Update(float dt);
    // An unknown name plays nothing; a pattern already playing on that
    // controller restarts its elapsed time (not its cycle); no free slot drops it.
    void PlayRumble(const char* name, int controller, bool loop);
    // "Default" once, unless it already plays on that controller.
    void PlayDefaultRumble(int controller);
    void ResetRumbles();
    // Motors off and rumble refused until the next Update; once only.
    void DisableUntilUpdate();
    // Refused while disabled until the next update; switching off stops the motors.
    void EnableMasterFlag(bool enable);
    bool IsEnabled(int controller) const;  // false outside 0..3

    // Only while rumble is allowed for the controller: records and sends.
    void StartRumble(int controller);
    void StopRumble(int controller);

    const RumbleConfig* FindRumbleConfig(const char* name) const;
    // Callers hold the interrupts lock.
    ActiveRumble* FindActiveRumble(const char* name, int controller);
    ActiveRumble* FindFreeRumble(const RumbleConfig& config, int controller);

    void StartRumbleAlarm();
    void EndRumbleAlarm();
    static void RumbleAlarmCallBack(OSAlarm* alarm, OSContext* context);
    // One tick: advance every slot by dt, then switch the motors that changed.
    void DoUpdate(float dt);

    std::atomic<bool> isInitialised{false};
    std::atomic<bool> isMasterEnabled{true};
    std::atomic<bool> isDisabledUntilUpdate{false};
    bool motorState[CONTROLLERS] = {};
    bool isControllerEnabled[CONTROLLERS] = {true, true, true, true};
    std::vector<RumbleConfig> rumbleConfigs;
    std::vector<ActiveRumble> activeRumbles;
    OSAlarm alarm;  // last: destroyed (and so cancelled) before the slots

private:
    void StopAllMotors();
};
