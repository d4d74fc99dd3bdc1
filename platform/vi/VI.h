#pragma once
// Video interface stand-in.
#include "platform/os/OSTypes.h"

void VIInit();
