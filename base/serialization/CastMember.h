/*
 * Pairs an object with the type that tells who owns it.
 */
#pragma once
#include "base/serialization/CastType.h"

class Object;

struct CastMember {
    Object* object;
    CastType type;
};
