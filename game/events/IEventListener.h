#pragma once
// The event system lives below the game, in workout/events, because the
// running workout registers listeners and queues events itself.
#include "workout/events/IEventListener.h"
