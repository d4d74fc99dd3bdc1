#include "game/main/HostFrontEnd.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/core/FatalError.h"
#include "engine/frame/HalcyrumUserApplication.h"
#include "game/GameTrace.h"
#include "platform/audio/AudioHost.h"
#include "platform/host/HostOptions.h"
#include "platform/host/HostWindow.h"
#include "platform/os/OSTime.h"

namespace {

const char* const kVersion = "0.1.0";

// Forwards every call; counts presented frames (each PrePresent is followed by
// the present) and, once the limit is reached, calls SetFinished.
class FrameLimit : public HalcyrumUserApplication {
public:
    FrameLimit(HalcyrumUserApplication* user_, long limit_) : user(user_), limit(limit_) {}

    void Init(const HalcyrumApplication* application) override {
        user->Init(application);
        // Test hook: proves that a fatal error reaches the engine's handler
        // (its screen in a window, its message and call stack headless) and
        // status 226.
        const char* forceFatal = std::getenv("HALC_FORCE_FATAL");
        if (forceFatal != nullptr && std::strcmp(forceFatal, "1") == 0) {
            FatalError("Forced fatal error (HALC_FORCE_FATAL=1)");
        }
    }
    void Exit() override { user->Exit(); }
    void Update(float timeStep) override { user->Update(timeStep); }
    void Render() const override { user->Render(); }
    void PrePresent() override {
        user->PrePresent();
        presentPending = true;
    }
    bool IsFinished() const override {
        if (presentPending) {
            presentPending = false;
            ++presented;
            GameTrace::FramePresented();
            if (HostGetOptions().headless) AudioHostFramePresented();
        }
        if (limit >= 0 && presented >= limit && !user->IsFinished()) user->SetFinished();
        return user->IsFinished();
    }
    const char* GetProjectPath() const override { return user->GetProjectPath(); }
    const char* GetShaderPath() const override { return user->GetShaderPath(); }
    const char* GetSettings() const override { return user->GetSettings(); }
    void SetFinished() override { user->SetFinished(); }

private:
    HalcyrumUserApplication* user;
    long limit;
    mutable long presented = 0;
    mutable bool presentPending = false;
};

}  // namespace

int HostFrontEndStart(int argc, char** argv, const char* program) {
    std::string error;
    if (!HostParseOptions(argc, argv, error)) {
        std::fprintf(stderr, "%s: %s\n%s", program, error.c_str(), HostUsageText());
        return 2;
    }
    const HostOptions& options = HostGetOptions();
    if (options.help) {
        std::fputs(HostUsageText(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("%s %s\n", program, kVersion);
        return 0;
    }
    if (!options.traceFile.empty() && !GameTrace::Open(options.traceFile.c_str())) {
        std::fprintf(stderr, "%s: --trace: cannot create %s\n", program, options.traceFile.c_str());
        return 1;
    }
    if (options.headless) {
        // A frame lasts exactly one retrace: runs are deterministic.
        OSSetVirtualTime(true);
    } else {
        HostWindowOpen(640, 480, program);  // no display: runs like headless
    }
    // After the time base is chosen: headless, the sound clock follows it.
    if (!AudioHostStart(options.dumpAudioFile.c_str())) {
        std::fprintf(stderr, "%s: --dump-audio: cannot create %s\n", program, options.dumpAudioFile.c_str());
        return 1;
    }
    return -1;
}

HalcyrumUserApplication* HostFrontEndWrap(HalcyrumUserApplication* user) {
    return new FrameLimit(user, HostGetOptions().frames);
}

void HostFrontEndFinish() {
    AudioHostFinish();
    HostWindowClose();
    GameTrace::Close();
}
