// Host front end: parses the command line, chooses window or headless, and
// runs the application frame around the user application.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/core/FatalError.h"
#include "engine/frame/HalcyrumApplication.h"
#include "game/BringUpApplication.h"
#include "platform/host/HostOptions.h"
#include "platform/host/HostWindow.h"
#include "platform/os/OSTime.h"

namespace {

const char* const kVersion = "0.1.0";

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    if (!HostParseOptions(argc, argv, error)) {
        std::fprintf(stderr, "fitness: %s\n%s", error.c_str(), HostUsageText());
        return 2;
    }
    const HostOptions& options = HostGetOptions();
    if (options.help) {
        std::fputs(HostUsageText(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("fitness %s\n", kVersion);
        return 0;
    }
    if (options.headless) {
        // A frame lasts exactly one retrace: runs are deterministic.
        OSSetVirtualTime(true);
    }
    if (!options.headless) {
        HostWindowOpen(640, 480, "fitness");  // no display: runs like headless
    }

    HalcyrumUserApplication* user = new BringUpApplication(options.frames);
    HalcyrumApplication* frame = new HalcyrumApplication(argc, const_cast<const char**>(argv), user);
    // Test hook: proves that a fatal error reaches the engine's handler (its
    // screen in a window, its message and call stack headless) and status 226.
    const char* forceFatal = std::getenv("HALC_FORCE_FATAL");
    if (forceFatal != nullptr && std::strcmp(forceFatal, "1") == 0) {
        FatalError("Forced fatal error (HALC_FORCE_FATAL=1)");
    }
    frame->Run();
    delete frame;
    delete user;
    HostWindowClose();
    return 0;
}
