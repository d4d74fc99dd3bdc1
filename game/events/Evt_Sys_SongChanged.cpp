#include "game/events/Evt_Sys_SongChanged.h"

const EventType Evt_Sys_SongChanged::ms_Type("SystemSongChanged");

// String takes null as no text, which reads as "".
Evt_Sys_SongChanged::Evt_Sys_SongChanged(const char* artist, const char* title) : artist(artist), title(title) {}
