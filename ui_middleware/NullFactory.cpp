/*
 * Holds the one null factory; constinit rejects any initialiser that is not constant.
 */
#include "ui_middleware/NullFactory.h"

namespace vesk {

constinit const NullFactory NullFactory::ms_instance{};

}  // namespace vesk
