/*
 * Defines the type object whose id SystemEventListener compares to recognise this event.
 */
#include "game/events/Evt_Sys_PlaylistAnalyzeComplete.h"

const EventType Evt_Sys_PlaylistAnalyzeComplete::ms_Type("SystemPlaylistAnalyzeComplete");
