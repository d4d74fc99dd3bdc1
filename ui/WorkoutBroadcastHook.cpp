// The running workout announces beats to the panels through this hook: the
// workout library lies below the UI and cannot call it directly.
#include "ui/ScriptInterface.h"
#include "workout/running/WorkoutHooks.h"

namespace {

const bool installed = [] {
    WorkoutHooks::broadcastCommand = &CVesk::ScriptInterface::BroadcastCommand;
    return true;
}();

}  // namespace
