#pragma once
// The first screen of the start-up: the wrist-strap reminder in the disc
// region's pictures. Finished when the reminder is done (at once without one).
#include "game/GameState.h"

class StrapReminder;

class StartupState : public GameState {
public:
    StartupState() = default;
    // The factory's clone: a fresh state, no reminder shared.
    StartupState(const StartupState&) : StartupState() {}
    StartupState& operator=(const StartupState&) = delete;
    ~StartupState() override;

    const char* GetName() const override { return "StartupState"; }
    void Init(GameStateParameters*) override {}
    // "Loader": picture A of the region and language, shown as both pages.
    void InitAsync(GameStateParameters* parameters) override;
    void PostInit(GameStateParameters*) override {}
    void Exit() override;
    void Update(float timeStep) override;
    void Render() const override;
    bool IsFinished() const override { return finished; }

    // The reminder's region for a game region (0 EU, 1 US, 2 JP).
    static int RegionForGame(int gameRegion);
    StrapReminder* GetReminder() const { return reminder; }

private:
    StrapReminder* reminder = nullptr;  // owned
    bool finished = false;
};
