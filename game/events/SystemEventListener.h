#pragma once
// Turns the sound worker's system events into "notify" broadcasts for the
// menus. Registered by the game application for the four system types; the
// menu-open and exit-request types are heard and ignored.
#include "game/events/IEventListener.h"
#include "sound/Main.h"

class GameApplication;

class SystemEventListener : public IEventListener {
public:
    explicit SystemEventListener(GameApplication* application) : application(application) {}
    // Never consumes the event.
    bool HandleEvent(const IEvent& event) override;

private:
    [[maybe_unused]] GameApplication* application;
};

// The sound worker's callbacks (any thread): each queues its system event.
// An event nobody listens for is refused by the manager and deleted here.
void SongChangedCB(CSound::SPublicSong song);
void PlaylistAnalyzeCompleteCB();
