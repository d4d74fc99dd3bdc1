#pragma once
// Disc stand-in: a host folder is the disc.
#include "platform/os/OSTypes.h"

void DVDInit();
