#include "ui_middleware/Movie.h"

#include "platform/swf/FI.h"

namespace vesk {

int Movie::InternalTick(unsigned long elapsed, bool, int frames) {
    EnterCall();
    int status = FI_DoPlayNoUpdate(m_core, elapsed == 0, frames);
    LeaveCall();
    return status;
}

}  // namespace vesk
