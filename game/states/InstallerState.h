#pragma once
// Stand-in for the "InstallerState" screen: finishes at its first update.
#include "game/states/StandInState.h"

class InstallerState : public StandInState {
public:
    const char* GetName() const override { return "InstallerState"; }
    // "[GCP]" becomes "[CP]"; the localisation database restarts in the
    // console's language.
    void InitAsync(GameStateParameters* parameters) override;
};
