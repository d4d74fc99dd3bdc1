#include "engine/debug/FatalErrorHandlerHalcyrum.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "base/core/ExitApplication.h"
#include "base/core/StackTracer.h"
#include "base/core/String.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/FailSafeRenderer.h"
#include "engine/device/RenderDevice.h"
#include "platform/host/HostWindow.h"
#include "platform/os/OSTime.h"
#include "platform/vi/VI.h"
#include "platform/wpad/WPADHost.h"

const u32 FatalErrorHandlerHalcyrum::handleInputs[6] = {
    ErrorConditionHandler::kButtonA,    ErrorConditionHandler::kButtonPlus, ErrorConditionHandler::kButtonLeft,
    ErrorConditionHandler::kButtonRight, ErrorConditionHandler::kButtonUp, ErrorConditionHandler::kButtonDown,
};

const char FatalErrorHandlerHalcyrum::help[] =
    "hold (Home+B) + press:\n"
    "(DPad left/right)=turn page(s) | (DPad up/down)=scroll | (A)=break | (+)=old Handler";

ErrorConditionHandler FatalErrorHandlerHalcyrum::errorConditionHandler(FatalErrorHandlerHalcyrum::handleInputs, 6,
                                                                       "Fatal Error", FatalErrorHandlerHalcyrum::help);

namespace {

constexpr float kMinimumWait = 0.05f;

bool OnMainThread() { return syscall(SYS_gettid) == getpid(); }

// The back buffer's first frame buffer, while a render device exists.
u8* BackBufferFrameBuffer() {
    RenderDevice* device = RenderDevice::instance.load();
    BackBuffer* backBuffer = device != nullptr ? device->GetBackBuffer() : nullptr;
    return backBuffer != nullptr ? const_cast<u8*>(backBuffer->GetFrameBuffer(0)) : nullptr;
}

// A second fatal error while the first is handled (on any thread) only prints.
std::atomic<bool> handling{false};

void Print(const String& text) {
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

}  // namespace

void FatalErrorHandlerHalcyrum::Install() {
    if (errorConditionHandler.Install()) {
        oldFatalErrorHandler = FatalError::SetFatalErrorHandler(&HandleFatalError);
    }
}

bool FatalErrorHandlerHalcyrum::ShowsScreen() {
    if (!OnMainThread() || FailSafeRenderer::width == 0) return false;
    if (VIGetCurrentFrameBuffer() == nullptr && BackBufferFrameBuffer() == nullptr) return false;
    return HostWindowIsOpen() || (scriptedScreen && WPADHostHasScript());
}

void FatalErrorHandlerHalcyrum::HandleFatalError(const char* message) {
    const OSTime entry = OSGetTime();
    if (message == nullptr) message = "";
    String text(message);
    text.Append("\n");
    text.Append(StackTracer::GetCurrentStackTrace().c_str());

    const bool first = !handling.exchange(true);
    if (!first || !ShowsScreen()) {
        // Nobody can read a screen: the text goes to stderr and the program
        // ends at once, without exit-time destructors under running threads.
        Print(text);
        QuickExitApplication(ERROR_CODE_FATAL);
    }

    // The screen appears no sooner than 0.05 s after the error.
    const OSTime wait = OSTime(kMinimumWait * float(OS_TIMER_CLOCK));
    if (OSIsVirtualTime()) {
        if (OSGetTime() - entry < wait) OSAdvanceVirtualTime(wait - (OSGetTime() - entry));
    } else {
        while (OSGetTime() - entry < wait) {
        }
    }
    // An error before the first frame: the screen draws into a frame buffer
    // of the back buffer, shown without the graphics processor.
    if (VIGetCurrentFrameBuffer() == nullptr) {
        VISetNextFrameBuffer(BackBufferFrameBuffer());
        VIFlush();
    }
    errorConditionHandler.Initialize(text.c_str());
    errorConditionHandler.RenderErrorCondition(text.c_str());
    errorConditionHandler.HandleInput(text.c_str());
    if (errorConditionHandler.callOldHandler && oldFatalErrorHandler != nullptr) oldFatalErrorHandler(message);
    // The engine's threads (loader, graphics, alarms) still run: no exit-time
    // destructors under their feet.
    QuickExitApplication(ERROR_CODE_FATAL);
}
