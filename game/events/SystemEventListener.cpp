/*
 * Carries the sound worker's news to the menus in two steps: a callback queues an event on the
 * thread that calls it, and HandleEvent later turns that event into a script broadcast.
 */
#include "game/events/SystemEventListener.h"

#include <vector>

#include "game/events/EventMgr.h"
#include "game/events/Evt_Sys_PlaylistAnalyzeComplete.h"
#include "game/events/Evt_Sys_SongChanged.h"
#include "ui/ScriptInterface.h"

bool SystemEventListener::HandleEvent(const IEvent& event) {
    const u32 id = event.GetType().GetId();
    if (id == Evt_Sys_PlaylistAnalyzeComplete::ms_Type.GetId()) {
        CVesk::ScriptInterface::BroadcastCommand("notify", "msg_playlist_analyze_complete");
    } else if (id == Evt_Sys_SongChanged::ms_Type.GetId()) {
        const auto& song = static_cast<const Evt_Sys_SongChanged&>(event);
        // The message name goes first, then artist and title, in that order.
        const std::vector<String> parameters = {String("msg_song_changed"), song.GetArtist(), song.GetTitle()};
        CVesk::ScriptInterface::BroadcastCommandMultiParams("notify", parameters);
    }
    return false;
}

void SongChangedCB(CSound::SPublicSong song) {
    const IEvent* event = new Evt_Sys_SongChanged(song.artist, song.title);
    // Only a refused event is still owned here; a queued one belongs to the manager and must not
    // be touched again.
    if (!EventMgr::Instance()->QueueEvent(event)) delete event;
}

void PlaylistAnalyzeCompleteCB() {
    const IEvent* event = new Evt_Sys_PlaylistAnalyzeComplete();
    if (!EventMgr::Instance()->QueueEvent(event)) delete event;
}
