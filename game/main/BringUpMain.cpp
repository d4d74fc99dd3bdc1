// bringup: the engine's bring-up scene in the same host, for engine tests and
// picture checks.
#include "base/memory/MemoryStartup.h"
#include "engine/frame/HalcyrumApplication.h"
#include "game/BringUpApplication.h"
#include "game/main/HostFrontEnd.h"

int main(int argc, char** argv) {
    MemoryStartup::StaticInitializersDone();
    const int status = HostFrontEndStart(argc, argv, "bringup", {});
    if (status >= 0) return status;
    BringUpApplication application(-1);
    HalcyrumUserApplication* user = HostFrontEndWrap(&application);
    HalcyrumApplication* frame = new HalcyrumApplication(argc, const_cast<const char**>(argv), user);
    frame->Run();
    delete frame;
    delete user;
    return HostFrontEndFinish();
}
