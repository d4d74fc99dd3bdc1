#pragma once
// Rumble patterns as on/off pulses on the remotes' motors.
//
// Lacks, until the rumble work lands: the patterns, the ten slots, the 20 ms
// alarm and the motors; PlayRumble and PlayDefaultRumble play nothing. What
// it keeps: the master switch and its "off until the next update" rule.
#include "base/core/Singleton.h"

class ForceFeedback : public Singleton<ForceFeedback, 4> {
public:
    static constexpr float updateFrequence = 0.02f;

    void Init();
    void Exit();
    // Ends a DisableUntilUpdate.
    void Update(float dt);
    void PlayRumble(const char* name, int controller, bool loop);
    void PlayDefaultRumble(int controller);
    void ResetRumbles();
    void DisableUntilUpdate();
    void EnableMasterFlag(bool enable);
    bool IsEnabled(int controller) const;

    bool isInitialised = false;
    bool isMasterEnabled = true;
    bool isDisabledUntilUpdate = false;
    bool isControllerEnabled[4] = {true, true, true, true};
};
