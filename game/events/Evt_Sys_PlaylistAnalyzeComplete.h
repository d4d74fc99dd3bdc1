#pragma once
// "SystemPlaylistAnalyzeComplete": the sound worker finished analysing the
// player's playlist.
#include "game/events/IEvent.h"

class Evt_Sys_PlaylistAnalyzeComplete : public IEvent {
public:
    const EventType& GetType() const override { return ms_Type; }

    static const EventType ms_Type;
};
