/*
 * Broadcasts a fixed "notify" message through the script interface for each of two events, without
 * further data.
 */
#include "game/script/MenuNotifications.h"

#include "ui/ScriptInterface.h"

void OnHomeMenuClosed() { CVesk::ScriptInterface::BroadcastCommand("notify", "msg_home_menu_closed"); }

void OnRecoveredFromDvdError() {
    CVesk::ScriptInterface::BroadcastCommand("notify", "msg_recovered_from_dvd_error");
}
