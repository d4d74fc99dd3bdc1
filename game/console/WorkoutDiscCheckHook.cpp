// The running workout asks the disc monitor for a dummy read when it starts;
// the workout library lies below the game and reaches it through this hook.
#include "game/console/DvdStatusMonitor.h"
#include "workout/running/WorkoutHooks.h"

namespace {

const bool installed = [] {
    WorkoutHooks::checkErrorWithDummyIO = &DvdStatusMonitor::CheckErrorWithDummyIO;
    return true;
}();

}  // namespace
