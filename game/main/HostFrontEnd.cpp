#include "game/main/HostFrontEnd.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

#include "base/core/FatalError.h"
#include "engine/frame/HalcyrumUserApplication.h"
#include "game/GameTrace.h"
#include "game/console/DvdStatusMonitor.h"
#include "platform/audio/AudioHost.h"
#include "platform/dvd/DVD.h"
#include "platform/host/HostInputScript.h"
#include "platform/host/HostOptions.h"
#include "platform/host/HostWindow.h"
#include "platform/os/OSReset.h"
#include "platform/os/OSTime.h"
#include "platform/usbcam/CAM.h"
#include "platform/vi/VI.h"
#include "platform/wpad/WPADHost.h"

namespace {

const char* const kVersion = "0.1.0";

// The console's events of --input, in frame order, and the next one due.
HostInputScript gInputScript;
size_t gInputNext = 0;
long gFrameLimit = -1;
// Inside the application's Init or Update: a frame presented there comes from
// a modal screen (the disc-error loop, the fatal screen), not the frame loop.
int gInUserCall = 0;
volatile std::sig_atomic_t gTerminate = 0;
// A run that SIGTERM asked to end and that is still running this long after
// it ends at once: whatever holds it, the signal is never lost.
constexpr unsigned kTerminateGraceSeconds = 30;

void OnTerminateOverdue(int) {
    static const char kMessage[] = "SIGTERM: the run did not end within 30 s; ended now\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    _exit(226);
}

// The console is switched off, as by its button, at the next presented frame.
void OnTerminateSignal(int) {
    if (gTerminate == 0) alarm(kTerminateGraceSeconds);
    gTerminate = 1;
}

s64 PresentedFrameSource() { return s64(VIHostPresentedFrames()); }

s32 DiscState(HostConsoleAction::Disc disc) {
    switch (disc) {
        case HostConsoleAction::Disc::NoDisk: return DVD_STATE_NO_DISK;
        case HostConsoleAction::Disc::Wrong: return DVD_STATE_WRONG_DISK;
        case HostConsoleAction::Disc::Retry: return DVD_STATE_RETRY;
        case HostConsoleAction::Disc::Fatal: return DVD_STATE_FATAL_ERROR;
    }
    return DVD_STATE_END;
}

// Pressed again at every frame while its reason holds: a press before the
// reset service listens is lost, and a second press changes nothing.
void PressPower() { HostPressPower(); }

// The console's events due at the presented frame.
void RunConsoleActions(long frame) {
    while (gInputNext < gInputScript.actions.size() && gInputScript.actions[gInputNext].frame <= frame) {
        const HostConsoleAction& action = gInputScript.actions[gInputNext++];
        switch (action.kind) {
            case HostConsoleAction::Kind::Reset: OSHostPressReset(); break;
            case HostConsoleAction::Kind::Power: PressPower(); break;
            case HostConsoleAction::Kind::DiscError:
                DVDInjectSpinUp(0);
                DVDInjectError(DiscState(action.disc));
                break;
            case HostConsoleAction::Kind::DiscSpinUp:
                // Held first: between the two a pending read could complete.
                DVDInjectSpinUp(1);
                DVDInjectError(DVD_STATE_END);
                break;
            case HostConsoleAction::Kind::DiscHealthy: DVDInjectSpinUp(0); break;
            case HostConsoleAction::Kind::CameraAttach: CAMHostAttach(action.port); break;
            case HostConsoleAction::Kind::CameraUnplug: CAMHostUnplug(action.port); break;
        }
    }
}

// Whether anything could still end a disc-error loop: a console line to
// come, the frame limit (it presses power), or a termination signal.
bool ScheduleAhead() { return gInputNext < gInputScript.actions.size() || gFrameLimit >= 0 || gTerminate != 0; }

// Every presented frame, whoever presents it: the trace's and the timeline's
// clock, the console's events, and the ends of a headless run that the frame
// loop cannot see (a modal screen never returns to it; a signal).
void OnFramePresented(u32 presented) {
    GameTrace::FramePresented();
    const bool headless = HostGetOptions().headless;
    if (headless && gTerminate != 0) PressPower();
    if (headless) AudioHostFramePresented();
    RunConsoleActions(long(presented));
    if (!headless) return;
    if (gFrameLimit >= 0 && long(presented) >= gFrameLimit && gInUserCall > 0) PressPower();
}

struct UserCallScope {
    UserCallScope() { ++gInUserCall; }
    ~UserCallScope() { --gInUserCall; }
};

// Forwards every call; once --frames frames were presented, calls SetFinished.
class FrameLimit : public HalcyrumUserApplication {
public:
    FrameLimit(HalcyrumUserApplication* user_, long limit_) : user(user_), limit(limit_) {}

    void Init(const HalcyrumApplication* application) override {
        {
            UserCallScope scope;
            user->Init(application);
        }
        // Test hook: proves that a fatal error reaches the engine's handler
        // (its screen in a window, its message and call stack headless) and
        // status 226.
        const char* forceFatal = std::getenv("HALC_FORCE_FATAL");
        if (forceFatal != nullptr && std::strcmp(forceFatal, "1") == 0) {
            FatalError("Forced fatal error (HALC_FORCE_FATAL=1)");
        }
    }
    void Exit() override { user->Exit(); }
    void Update(float timeStep) override {
        UserCallScope scope;
        user->Update(timeStep);
    }
    void Render() const override { user->Render(); }
    void PrePresent() override { user->PrePresent(); }
    bool IsFinished() const override {
        if (limit >= 0 && long(VIHostPresentedFrames()) >= limit && !user->IsFinished()) user->SetFinished();
        return user->IsFinished();
    }
    const char* GetProjectPath() const override { return user->GetProjectPath(); }
    const char* GetShaderPath() const override { return user->GetShaderPath(); }
    const char* GetSettings() const override { return user->GetSettings(); }
    void SetFinished() override { user->SetFinished(); }

private:
    HalcyrumUserApplication* user;
    long limit;
};

// Empty when root is a readable folder holding every one of files; else what
// is wrong, in one line. Checked before anything starts, so a wrong --data
// ends the run at once and writes nothing.
std::string DiscProblem(const std::string& root, std::initializer_list<const char*> files) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(root, error);
    if (!fs::exists(status)) return "--data " + root + ": no such folder";
    if (!fs::is_directory(status)) return "--data " + root + ": not a folder";
    if (access(root.c_str(), R_OK | X_OK) != 0) return "--data " + root + ": the folder cannot be read";
    for (const char* file : files) {
        if (!fs::is_regular_file(fs::path(root) / file, error)) {
            return "--data " + root + ": not a disc: it has no " + file;
        }
    }
    return "";
}

// Empty when the flash folder exists (made here when missing) and can be
// written; else what is wrong, in one line.
std::string NandProblem(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return "--nand " + folder + ": cannot create the folder: " + error.message();
    if (!fs::is_directory(folder, error)) return "--nand " + folder + ": not a folder";
    if (access(folder.c_str(), R_OK | W_OK | X_OK) != 0) return "--nand " + folder + ": the folder cannot be written";
    return "";
}

}  // namespace

int HostFrontEndStart(int argc, char** argv, const char* program, std::initializer_list<const char*> discFiles) {
    std::string error;
    if (!HostParseOptions(argc, argv, error)) {
        std::fprintf(stderr, "%s: %s (%s --help lists the options)\n", program, error.c_str(), program);
        return 2;
    }
    const HostOptions& options = HostGetOptions();
    if (options.help) {
        std::fputs(HostUsageText(program).c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("%s %s\n", program, kVersion);
        return 0;
    }
    // The input file before anything is made: a bad line leaves no file behind.
    if (!options.inputFile.empty()) {
        std::string why;
        if (!HostLoadInputScript(options.inputFile, gInputScript, why) ||
            !WPADHostLoadScriptText(gInputScript.remoteText, &why)) {
            std::fprintf(stderr, "%s: --input %s: %s\n", program, options.inputFile.c_str(), why.c_str());
            return 2;
        }
        gInputNext = 0;
        // A camera plugged in at frame 0 is there before start-up, when the
        // game's search begins.
        std::erase_if(gInputScript.actions, [](const HostConsoleAction& a) {
            const bool camera = a.kind == HostConsoleAction::Kind::CameraAttach ||
                                a.kind == HostConsoleAction::Kind::CameraUnplug;
            if (!camera || a.frame != 0) return false;
            if (a.kind == HostConsoleAction::Kind::CameraAttach) {
                CAMHostAttach(a.port);
            } else {
                CAMHostUnplug(a.port);
            }
            return true;
        });
    }
    // The folders first, the disc before the flash folder is made: a usage
    // error must leave no file behind.
    std::string problem = DiscProblem(options.dataDir, discFiles);
    if (problem.empty()) problem = NandProblem(options.nandDir);
    if (!problem.empty()) {
        std::fprintf(stderr, "%s: %s\n", program, problem.c_str());
        return 2;
    }
    if (!options.traceFile.empty() && !GameTrace::Open(options.traceFile.c_str())) {
        std::fprintf(stderr, "%s: --trace: cannot create %s\n", program, options.traceFile.c_str());
        return 1;
    }
    // One clock for the trace, the remotes and the console's events: frames as
    // presented, whoever presents them.
    gFrameLimit = options.frames;
    if (options.headless) DvdStatusMonitor::HostSetScheduleAhead(&ScheduleAhead);
    VIHostSetPresentHook(&OnFramePresented);
    WPADHostSetFrameSource(&PresentedFrameSource);
    if (options.headless) {
        // A frame lasts exactly one retrace: runs are deterministic.
        OSSetVirtualTime(true);
        // Ended from outside: the console is switched off, as by its button.
        std::signal(SIGALRM, &OnTerminateOverdue);
        std::signal(SIGTERM, &OnTerminateSignal);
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

int HostFrontEndFinish() {
    // The console's exits cannot be carried out here: the run ended in their
    // place, and the status tells which one the game asked for.
    const OSHostExit exit = OSHostGetExit();
    const int status = OSHostExitStatus(exit);
    const char* name = OSHostExitName(exit);
    if (name != nullptr) GameTrace::Line(std::string("osexit ") + name);
    AudioHostFinish();
    HostWindowClose();
    GameTrace::Close();
    return status;
}
