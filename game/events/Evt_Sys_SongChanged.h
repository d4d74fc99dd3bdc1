#pragma once
// "SystemSongChanged": the sound worker started a song; carries its artist
// and title (an absent text is empty).
#include "base/core/String.h"
#include "game/events/IEvent.h"

class Evt_Sys_SongChanged : public IEvent {
public:
    Evt_Sys_SongChanged(const char* artist, const char* title);
    const EventType& GetType() const override { return ms_Type; }
    const String& GetArtist() const { return artist; }
    const String& GetTitle() const { return title; }

    static const EventType ms_Type;

private:
    String artist;
    String title;
};
