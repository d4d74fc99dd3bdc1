#pragma once
// The logging singleton. Logging is compiled out of this build: it has no
// state and no operations; a logging call only obtains the instance.
#include "base/core/Singleton.h"

class DebugLog : public Singleton<DebugLog, 4> {};
