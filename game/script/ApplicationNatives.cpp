/*
 * Supplies the functions that scripts can call by name and the table that binds them.
 * RegisterScriptNatives walks the table and gives the script each name with a proxy that matches
 * the function's signature. Most natives forward at once to a manager, the player profile or the
 * sound system. Restarting a workout and changing game states instead pass through a queue, since
 * scripts may call from another thread: SetScriptMainThread names the thread that owns them, and
 * RunQueuedScriptCalls must then be called on it regularly to carry them out.
 */
#include "game/script/ApplicationNatives.h"

#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <tuple>

#include "base/core/FatalError.h"
#include "base/scripting/LuaScript.h"
#include "base/scripting/Script.h"
#include "base/scripting/ScriptManager.h"
#include "base/scripting/ScriptParameter.h"
#include "game/GameApplication.h"
#include "game/console/ForceFeedback.h"
#include "game/console/LotTrcError.h"
#include "game/console/WiiPointer.h"
#include "game/script/ScriptEventListener.h"
#include "game/script/ScriptFunctions.h"
#include "game/services/ResetHandling.h"
#include "platform/host/HostOptions.h"
#include "platform/os/OSReset.h"
#include "platform/os/OSThread.h"
#include "platform/os/OSTime.h"
#include "platform/vi/VI.h"
#include "profile/Goal.h"
#include "profile/Options.h"
#include "profile/PlayerProfile.h"
#include "profile/ProfileStorage.h"
#include "sound/Main.h"
#include "ui/ScriptInterface.h"
#include "workout/camera/UsbCamera.h"
#include "workout/catalogue/WorkoutManager.h"
#include "workout/running/Workout.h"

// ---- workout clock ----

int GameTimerMilliseconds(float seconds) {
    // The fraction is cut off, not rounded: 1.2345 s gives 1234.
    const float milliseconds = seconds * 1000.0f;
    return static_cast<int>(milliseconds);
}

// Movies call these from the panel streamer's thread while the scene may end
// the workout: read under the manager's lock.
int LuaGetGameTimer() {
    return WorkoutManager::Instance()->WithCurrentWorkout([](const Workout* workout) {
        return workout != nullptr ? GameTimerMilliseconds(workout->GetTime()) : 0;
    });
}

bool LuaIsWorkoutFinished() {
    // No current workout counts as finished, so a script that waits for the end does not wait
    // forever when the workout has already gone.
    return WorkoutManager::Instance()->WithCurrentWorkout(
        [](const Workout* workout) { return workout == nullptr || workout->IsFinished(); });
}

void LuaEndGame() {}

// ---- console devices ----

void LuaPlayRumble() { ForceFeedback::Instance()->PlayDefaultRumble(0); }

void LuaEnablePointer(bool on) {
    // Read before the write, so that enabling a pointer that is already on does not run its update
    // a second time in the frame.
    const bool was = WiiPointer::isEnabled;
    WiiPointer::isEnabled = on;
    // The frame's pointer update has run already: a pointer switched on
    // takes the remote's aim now, so that its first picture shows it there
    // and not where it stood before (the corner, at start-up).
    if (on && !was) WiiPointer::Update();
}

void LuaEnableCamera(bool on) { UsbCamera::Instance()->SetEnabled(on); }

void LuaPauseSound() { CSound::Main::PauseAll(); }

// ---- player profile ----

namespace {

// May be null; the natives below test the result and then do nothing or return a default.
EProfile::CPlayerProfile* NativesPlayer() { return EProfile::CPlayerProfile::GetInstance(); }

}  // namespace

void LuaChangeProfile(int slot) {
    EProfile::CPlayerProfile* player = NativesPlayer();
    if (player == nullptr) return;
    if (slot < 0 || slot > 2) {
        // "PROFILE3" or "PROFILE-1" would be a stray file beside the slots.
        std::fprintf(stderr, "ChangeProfile: slot %d ignored (slots are 0 to 2)\n", slot);
        return;
    }
    player->ChangeProfile(slot);
}

int LuaGetCurrentProfileIndex() {
    const EProfile::CPlayerProfile* player = NativesPlayer();
    // Without a player the answer is 0, which a script cannot tell from the first slot.
    return player != nullptr ? player->profileIndex : 0;
}

unsigned VoiceDensityFromOption(float speechIntensity) { return EProfile::VoiceDensityFromOption(speechIntensity); }

// Passes the profile's current options on to the sound system without saving them. The speech
// intensity is not used directly but first turned into a voice density.
void LuaUpdateOptionsSettings() {
    const EProfile::CPlayerProfile* player = NativesPlayer();
    if (player == nullptr) return;
    const EProfile::SOptions options = player->GetOptions();
    CSound::Main::SetMusicVolume(options.musicVolume);
    CSound::Main::SetVoiceVolume(options.speechVolume);
    CSound::Main::WorkoutSetVoiceDensity(VoiceDensityFromOption(options.speechIntensity));
}

void LuaSetProfileData(int age, float bodySize, float weight, int sex) {
    EProfile::CPlayerProfile* player = NativesPlayer();
    if (player == nullptr) return;
    const EProfile::SGoal goal = player->GetGoal();
    // The first argument is true for sex 0 and false for any other value. The goal's id is read
    // first and handed back, so that changing the body data keeps the chosen goal.
    player->SetProfile(sex == 0, age, bodySize, weight, goal.id, 0xFFFFFFFFu);
}

void LuaSetProfileName(const char* text) {
    if (EProfile::CPlayerProfile* player = NativesPlayer()) player->SetProfileName(text);
}

void LuaSaveProfile() {
    if (EProfile::CPlayerProfile* player = NativesPlayer()) player->SaveToDisc();
}

void LuaDeleteProfile() {
    EProfile::CPlayerProfile* player = NativesPlayer();
    if (player == nullptr) return;
    // The profile in memory is reset first, because the save that follows writes what is there.
    player->Reset();
    player->SaveNewProfileToDisc();
}

void LuaSetProfileGoal(const char* goal) {
    EProfile::CPlayerProfile* player = NativesPlayer();
    if (player == nullptr) return;
    // A null text is treated as an empty one, so that String is not built from a null pointer.
    player->SetGoal(EProfile::SGoal(String(goal != nullptr ? goal : "")));
}

// ---- dates, system messages, exits ----

const char* LuaGetLotErrorMessage() { return LotTrcError::GetErrorCode(); }

namespace {

constexpr int kFlashPollMs = 10;
constexpr int kFlashWaitLimitMs = 10000;

// The console's exits cut a flash write in half; wait until the one running
// is done (a save not yet started is dropped with the run).
void WaitForFlashWritesToEnd() {
    // Counts the sleeps asked for, not measured time: 1000 polls of 10 ms reach the limit, though
    // the real wait may be longer.
    int waited = 0;
    while (ResetHandling::IsDelayActive()) {
        // The limit holds for headless runs alone, where nobody could notice a hang; with a window
        // the wait goes on until the write ends.
        if (waited >= kFlashWaitLimitMs && HostGetOptions().headless) {
            FatalError("A flash write did not end within %d s before leaving the game", kFlashWaitLimitMs / 1000);
        }
        OSSleepTicks(OSMillisecondsToTicks(kFlashPollMs));
        waited += kFlashPollMs;
    }
}

// Common path of the exits to the console's menus; osExit is the last step and the only part that
// differs. The wait comes first so that sound and picture are still running while a write
// finishes.
void LeaveForSystemMenu(void (*osExit)()) {
    WaitForFlashWritesToEnd();
    // The console never comes back to write it.
    if (EProfile::CPlayerProfile* player = NativesPlayer()) player->DropPendingSave();
    CSound::Main::SetMasterVolume(0.0f);
    CSound::Main::Shutdown();
    // The black setting takes effect only after a flush and the next retrace, so leaving without
    // the wait could keep the last picture on screen.
    VISetBlack(true);
    VIFlush();
    VIWaitForRetrace();
    osExit();
}

}  // namespace

void LuaLotGotoDataManagement() { LeaveForSystemMenu(&OSReturnToDataManager); }

void LuaGotoCalendar() {
    // A lambda without captures converts to the plain function pointer that LeaveForSystemMenu
    // takes; one with captures would not compile.
    LeaveForSystemMenu([] { OSReturnToSetting(1); });
}

// The player's OK to "start new save data": the files are checked and
// repaired (missing or wrong-sized ones), and every slot a load found damaged
// gets new save data now, so the next start finds nothing to report.
void LuaLotDeleteSaveFile() {
    // The file check does not depend on a player, so it runs even when there is none.
    ProfileStorage::Instance()->CheckAndRepair();
    if (EProfile::CPlayerProfile* player = NativesPlayer()) player->StartNewSaveData();
}

void LuaCheckProfileDate() {
    EProfile::CPlayerProfile* player = NativesPlayer();
    if (player == nullptr) return;
    const Time stamp = player->GetTimeStamp();
    const Time now = Time::GetCurrentTime();
    // Dates only: an earlier hour of the save's own day is no clock problem.
    // Field by field: a saved day or month out of its range must not spill
    // into the next field.
    if (std::tie(now.year, now.month, now.day) < std::tie(stamp.year, stamp.month, stamp.day)) {
        // This check only raises the flag and does not lower it when the date is fine;
        // LuaIgnoreTimeStamp clears it. The comparison is by year, then month, then day: 1 March
        // against a stamp of 28 February of the same year is not behind, although its day is
        // smaller.
        player->clockBehind = true;
    }
}

void LuaIgnoreTimeStamp() {
    EProfile::CPlayerProfile* player = NativesPlayer();
    if (player == nullptr) return;
    player->clockBehind = false;
    player->SaveToDisc();
}

void LuaShowDateLotMessage() {
    // Without an application the request is dropped, not remembered for later.
    if (g_pGameApp != nullptr) g_pGameApp->SetShowDateLotMessage(true);
}

void LuaClearLotMessage() {
    if (g_pGameApp != nullptr) g_pGameApp->SetShowDateLotMessage(false);
}

// ---- the main thread's queue ----

namespace {

// The state shared between script threads and the main thread; lock guards all the other fields.
// mainThread means something only while named is true, and until then calls are not queued at all.
struct NativeCallQueue {
    std::mutex lock;
    std::thread::id mainThread;
    bool named = false;
    std::deque<std::function<void()>> calls;
};

NativeCallQueue& NativeQueue() {
    // Created at the first use, which C++ makes exclusive between threads, so the queue is ready
    // whichever thread comes first.
    static NativeCallQueue queue;
    return queue;
}

// The table registers these Queued versions in place of the direct functions, so a script on
// another thread does not change the game's states under the main thread's feet.
void QueuedRestartWorkout() {
    RunOnScriptMainThread(&LuaRestartWorkout);
}

void QueuedPrepareState(const char* state, const char* parameter) {
    // The texts live only as long as the native's call; a missing parameter
    // stays missing (null), an empty one stays "".
    RunOnScriptMainThread([name = String(state != nullptr ? state : ""),
                           value = String(parameter != nullptr ? parameter : ""), given = parameter != nullptr] {
        // The lambda owns both strings, so these pointers stay valid for the length of this call
        // and no longer.
        LuaPrepareState(name.c_str(), given ? value.c_str() : nullptr);
    });
}

void QueuedPopOldStates() { RunOnScriptMainThread(&LuaPopOldStates); }

}  // namespace

// Must run on the thread that will later call RunQueuedScriptCalls, because it records the calling
// thread. A second call from another thread moves the role there and keeps the calls already
// waiting.
void SetScriptMainThread() {
    NativeCallQueue& queue = NativeQueue();
    std::lock_guard<std::mutex> guard(queue.lock);
    queue.mainThread = std::this_thread::get_id();
    queue.named = true;
}

void ClearScriptMainThread() {
    NativeCallQueue& queue = NativeQueue();
    std::lock_guard<std::mutex> guard(queue.lock);
    // Waiting calls are discarded, not run. From here on RunOnScriptMainThread runs a call
    // directly on whichever thread asks.
    queue.named = false;
    queue.calls.clear();
}

// Runs the call at once on the named thread, or on any thread while none is named; otherwise it
// stores the call and returns before it has run. A caller therefore cannot count on its effect
// being visible on return, nor hand over pointers that end with the caller.
void RunOnScriptMainThread(std::function<void()> call) {
    NativeCallQueue& queue = NativeQueue();
    {
        std::lock_guard<std::mutex> guard(queue.lock);
        if (queue.named && queue.mainThread != std::this_thread::get_id()) {
            queue.calls.push_back(std::move(call));
            return;
        }
    }
    // Made after the guard's scope has ended: the call may come back into this function, and a
    // std::mutex cannot be locked twice by one thread.
    call();
}

// Runs the waiting calls in the order they were queued. The thread is not checked here, so the
// caller must be the one named by SetScriptMainThread.
void RunQueuedScriptCalls() {
    NativeCallQueue& queue = NativeQueue();
    std::deque<std::function<void()>> calls;
    {
        std::lock_guard<std::mutex> guard(queue.lock);
        // Takes the whole batch in one step, so other threads can queue while it runs. What they
        // add meanwhile waits for the next call of this function.
        calls.swap(queue.calls);
    }
    // Leaves before the script call lock is taken, so a frame without queued calls does not wait
    // for a script running elsewhere.
    if (calls.empty()) return;
    // As if the script called them now: natives run inside the call lock.
    ScriptCallLock lock;
    // The queue's own mutex is free by now but the script call lock is held over the whole batch,
    // so one slow call delays scripts on other threads.
    for (auto& call : calls) call();
}

// ---- registration ----

namespace {

// The function pointer has lost its type here and only the proxy knows how to call it, so the two
// must come from the same signature. NativeEntry makes sure of that; a row filled in by hand would
// not be checked.
struct NativeRow {
    const char* name;
    Script::NativeProxy proxy;
    void* function;
};

// One row: the proxy instance of the function's own signature.
template <class R, class... A>
constexpr NativeRow NativeEntry(const char* name, R (*function)(A...)) {
    // The return and argument types are deduced from the function: LuaChangeProfile, a void
    // function of one int, gets CallNativeProxy<void>::CallNativeFunction<int>. Changing a
    // native's signature thus changes its proxy too, but scripts that call it must be adapted by
    // hand.
    return NativeRow{name, &Script::CallNativeProxy<R>::template CallNativeFunction<A...>,
                  reinterpret_cast<void*>(function)};
}

using NativeUi = CVesk::ScriptInterface;
using NativeSound = CSound::Main;

// The quoted names are what scripts call and need not match the C++ names: DestroyFlashPanel is
// bound to DeleteFlashPanel and StopWorkout to WorkoutStop. Renaming a string breaks the scripts
// that use it, while renaming a function does not. An overloaded function cannot be entered as it
// stands, since its type could not be deduced.
const NativeRow* NativeTable(int& count) {
    static const NativeRow kNatives[] = {
        // Panels and UI.
        NativeEntry("Create2DFlashPanel", &NativeUi::Create2DFlashPanel),
        NativeEntry("Create2DFlashPanelModal", &NativeUi::Create2DFlashPanelModal),
        NativeEntry("Create3DFlashPanel", &NativeUi::Create3DFlashPanel),
        NativeEntry("InitFlashPanelSync", &NativeUi::InitFlashPanelSync),
        NativeEntry("InitFlashPanelAsync", &NativeUi::InitFlashPanelAsync),
        NativeEntry("DestroyFlashPanel", &NativeUi::DeleteFlashPanel),
        NativeEntry("SetFlashPanelOffset", &NativeUi::SetFlashPanelOffset),
        NativeEntry("SetFlashPanelRotation", &NativeUi::SetFlashPanelRotation),
        NativeEntry("StartFadeInEffect", &NativeUi::StartFadeInEffect),
        NativeEntry("StartFadeOutEffect", &NativeUi::StartFadeOutEffect),
        NativeEntry("RegisterKeyEvent", &NativeUi::RegisterKeyEvent),
        NativeEntry("PanelReady", &NativeUi::PanelReady),
        NativeEntry("GetPanelID", &NativeUi::GetPanelID),
        NativeEntry("ListenToEvents", &NativeUi::ListenToEvents),
        NativeEntry("ListenToEventsAllPanels", &NativeUi::ListenToEventsAllPanels),
        NativeEntry("AcquireLock", &NativeUi::AcquireLock),
        NativeEntry("ReleaseLock", &NativeUi::ReleaseLock),
        NativeEntry("ClearRenderQueue", &NativeUi::ClearPanelRenderQueue),
        NativeEntry("AddToRenderQueue", &NativeUi::AddPanelToRenderQueue),
        NativeEntry("BroadcastCommand", &NativeUi::BroadcastCommand),
        NativeEntry("BroadcastCommandMultiParams", &NativeUi::BroadcastCommandMultiParams),
        NativeEntry("SendCommand", &NativeUi::SendCommand),
        NativeEntry("CloseModalDialog", &NativeUi::CloseModalDialog),
        NativeEntry("SetBackground", &NativeUi::SetBackground),
        NativeEntry("EnableBackgroundAnimation", &NativeUi::EnableBackgroundAnimation),
        NativeEntry("ResetBackgroundUVs", &NativeUi::ResetBackgroundUVs),
        NativeEntry("FadeInBackground", &NativeUi::FadeInBackground),
        NativeEntry("FadeOutBackground", &NativeUi::FadeOutBackground),
        NativeEntry("SetLanguage", &NativeUi::SetLanguage),
        NativeEntry("DisableInput", &LuaDisableInput),
        // Game states.
        NativeEntry("PrepareState", &QueuedPrepareState),
        NativeEntry("PopOldStates", &QueuedPopOldStates),
        NativeEntry("EndGame", &LuaEndGame),
        // Workouts and classes.
        NativeEntry("GetWorkoutIDByBaseDir", &LuaGetWorkoutIDByBaseDir),
        NativeEntry("GetClassIDByBaseDir", &LuaGetClassIDByBaseDir),
        NativeEntry("GetWorkoutBaseDirByID", &LuaGetWorkoutBaseDirByID),
        NativeEntry("GetClassTypeByID", &LuaGetClassTypeByID),
        NativeEntry("GetWorkoutTypeByID", &LuaGetWorkoutTypeByID),
        NativeEntry("IsFitnessTest", &LuaIsFitnessTest),
        NativeEntry("GetNumberOfWorkouts", &LuaGetNumberOfWorkouts),
        NativeEntry("GetAllWorkoutIDs", &LuaGetAllWorkoutIDs),
        NativeEntry("PauseWorkout", &LuaPauseWorkout),
        NativeEntry("RestartWorkout", &QueuedRestartWorkout),
        NativeEntry("GetGameTimer", &LuaGetGameTimer),
        NativeEntry("IsWorkoutFinished", &LuaIsWorkoutFinished),
        // Sound and music.
        NativeEntry("PlaySound", &LuaPlaySound),
        NativeEntry("SoundPlayUiSoundEvent", &NativeSound::PlayUiSoundEvent),
        NativeEntry("PlayFitnesstestVoice", &LuaPlayFitnesstestVoice),
        NativeEntry("PauseSound", &LuaPauseSound),
        NativeEntry("SoundPlaylistPlayNext", &NativeSound::PlaylistPlayNext),
        NativeEntry("PlaylistAnalyzeStart", &NativeSound::PlaylistAnalyzeStart),
        NativeEntry("PlaylistAnalyzeStop", &NativeSound::PlaylistAnalyzeStop),
        NativeEntry("PlaylistSetByIndex", &NativeSound::PlaylistSetByIndex),
        NativeEntry("PlaylistGetSongsToAnalyze", &NativeSound::PlaylistGetSongsToAnalyze),
        NativeEntry("StopWorkout", &NativeSound::WorkoutStop),
        // Camera, motion controller and pointer.
        NativeEntry("EnableCamera", &LuaEnableCamera),
        NativeEntry("IsCameraAttached", &LuaIsCameraAttached),
        NativeEntry("GetUseCamera", &LuaGetUseCamera),
        NativeEntry("SetUseCamera", &LuaSetUseCamera),
        NativeEntry("NotifyCalibrationUIOpen", &LuaNotifyCalibrationUiOpen),
        NativeEntry("ForceEnabledMoveNavigation", &LuaForceEnabledMoveNavigation),
        NativeEntry("SetMoveCalibrationAborted", &LuaSetMoveCalibrationAborted),
        NativeEntry("GetCalibrationStatusMsg", &LuaGetCalibrationStatusMsg),
        NativeEntry("IsMoveCtrlReady", &LuaIsMoveCtrlReady),
        NativeEntry("IsMoveCtrlCalibrated", &LuaIsMoveCtrlCalibrated),
        NativeEntry("GetMoveCtrlThresholds", &LuaGetMoveCtrlThresholds),
        NativeEntry("SetMoveCtrlThresholds", &LuaSetMoveCtrlThresholds),
        NativeEntry("PlayRumble", &LuaPlayRumble),
        NativeEntry("EnablePointer", &LuaEnablePointer),
        // Player profile.
        NativeEntry("ChangeProfile", &LuaChangeProfile),
        NativeEntry("GetCurrentProfileIndex", &LuaGetCurrentProfileIndex),
        NativeEntry("UpdateOptionsSettings", &LuaUpdateOptionsSettings),
        NativeEntry("SetProfileData", &LuaSetProfileData),
        NativeEntry("SetProfileName", &LuaSetProfileName),
        NativeEntry("SaveProfile", &LuaSaveProfile),
        NativeEntry("DeleteProfile", &LuaDeleteProfile),
        NativeEntry("SetProfileGoal", &LuaSetProfileGoal),
        // System, dates and console messages.
        NativeEntry("IsOnline", &LuaIsOnline),
        NativeEntry("IsHD", &LuaIsHD),
        NativeEntry("IsUSVersion", &LuaIsUSVersion),
        NativeEntry("IsLittleEndianDate", &LuaIsLittleEndianDate),
        NativeEntry("GetLogoPath", &LuaGetLogoPath),
        NativeEntry("GetLotErrorMessage", &LuaGetLotErrorMessage),
        NativeEntry("LotGotoDataManagement", &LuaLotGotoDataManagement),
        NativeEntry("GotoCalendar", &LuaGotoCalendar),
        NativeEntry("LotDeleteSaveFile", &LuaLotDeleteSaveFile),
        NativeEntry("CheckProfileDate", &LuaCheckProfileDate),
        NativeEntry("IgnoreTimeStamp", &LuaIgnoreTimeStamp),
        NativeEntry("ShowDateLotMessage", &LuaShowDateLotMessage),
        NativeEntry("ClearLotMessage", &LuaClearLotMessage),
        // Events.
        NativeEntry("RegisterEventListener", &LuaRegisterEventListener),
        NativeEntry("UnRegisterEventListener", &LuaUnRegisterEventListener),
    };
    // Taken from the array itself, so a new row needs no other change.
    count = int(sizeof kNatives / sizeof kNatives[0]);
    return kNatives;
}

}  // namespace

void RegisterScriptNatives(Script* script) {
    if (script == nullptr) return;
    int count = 0;
    const NativeRow* natives = NativeTable(count);
    for (int i = 0; i < count; ++i) {
        // Taken anew for each row, so scripts on other threads get a turn between two
        // registrations and are not held up for the whole table.
        ScriptCallLock lock;
        script->DoAddNativeFunction(natives[i].name, natives[i].proxy, natives[i].function);
    }
}

void ExportContentType(Script* script) {
    // The cast gives null both for a null script and for one that is not Lua, so a single test
    // covers the two cases.
    auto* lua = dynamic_cast<LuaScript*>(script);
    if (lua == nullptr) return;
    static const char* const kKeys[3] = {"Local", "DLC", "Extern"};
    for (int i = 0; i < 3; ++i) {
        ScriptParameter value;
        // The value is the key's position, so the script sees Local as 0, DLC as 1 and Extern as
        // 2; reordering the keys would change these numbers.
        value.Set(i);
        lua->ExportTable("ContentType", kKeys[i], &value, true);
    }
}
