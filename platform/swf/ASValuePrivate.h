#pragma once
// A value holder the host keeps through the FI_ value entries. Its value
// counts its object like any script value; the instance keeps a list of its
// holders and resets them when it goes, so a holder freed later touches
// nothing of the instance.
#include "platform/swf/script/ScriptValue.h"

class PlatformPlayer;

class ASValuePrivate {
public:
    ASValuePrivate(PlatformPlayer* owner, void* context) : player(owner), value(context) {}

    PlatformPlayer* player;  // null once the instance is gone
    swf::script::ScriptValue value;
    ASValuePrivate* prev = nullptr;
    ASValuePrivate* next = nullptr;
};
