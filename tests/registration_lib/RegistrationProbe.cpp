// A class that nothing references: only its static registration can make it
// reachable, by name, through the factory.
#include "base/core/Object.h"
#include "base/core/VortaneAutoRegister.h"

class RegistrationProbe : public Object {};

VORTANE_AUTO_REGISTER(Object, RegistrationProbe)
