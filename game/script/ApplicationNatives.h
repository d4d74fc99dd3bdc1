#pragma once
// The script natives the game application implements itself (workout clock,
// rumble, pointer, camera, the player profile, dates and the console's exits),
// the registration of every native of the state-machine script, and the queue
// that moves stack-changing natives called off the main thread onto it.
//
// Natives check no arguments: a missing or mistyped one arrives as 0, 0.0,
// false, "" or an empty list. They run inside the script manager's call lock.
#include <functional>

#include "base/core/String.h"

class Script;

// Workout clock: milliseconds of the running workout (0 without one), and
// whether it has reached its end (true without one).
int LuaGetGameTimer();
bool LuaIsWorkoutFinished();
// Seconds of workout time as GetGameTimer reports them: times 1000 in single
// precision, truncated toward zero.
int GameTimerMilliseconds(float seconds);
void LuaEndGame();

void LuaPlayRumble();
void LuaEnablePointer(bool on);
void LuaEnableCamera(bool on);
void LuaPauseSound();

// Player profile. A slot outside 0..2 is ignored (logged): it would name a
// save file of no slot.
void LuaChangeProfile(int slot);
int LuaGetCurrentProfileIndex();
void LuaUpdateOptionsSettings();
// The voice density of the option "SpeechIntensity": truncated, and kept in
// the sound system's 0..3 (a damaged save's negative or huge value would not
// convert).
unsigned VoiceDensityFromOption(float speechIntensity);
// sex 0 is female, any other value male; the running goal is kept.
void LuaSetProfileData(int age, float bodySize, float weight, int sex);
void LuaSetProfileName(const char* unused);
void LuaSaveProfile();
void LuaDeleteProfile();
void LuaSetProfileGoal(const char* goal);

// Dates and the console's system messages and exits.
const char* LuaGetLotErrorMessage();
// Leave for the console's data management or settings screen once no flash
// write runs; the run then ends after the script's update.
void LuaLotGotoDataManagement();
void LuaGotoCalendar();
void LuaLotDeleteSaveFile();
// Sets the profile's clock-behind flag when the console's date lies before
// the date of the last save; never clears it.
void LuaCheckProfileDate();
void LuaIgnoreTimeStamp();
void LuaShowDateLotMessage();
void LuaClearLotMessage();

// Registers the 92 natives into the script, each under the call lock.
void RegisterScriptNatives(Script* script);
// The global table ContentType: Local 0, DLC 1, Extern 2.
void ExportContentType(Script* script);

// The stack belongs to the main thread: "PrepareState", "PopOldStates" and
// "RestartWorkout" called on another thread (initStateMachine runs on the
// Loader) are queued, in order, for the next main update. Until a main thread
// is named every call runs at once.
void SetScriptMainThread();
void ClearScriptMainThread();
// Runs call now on the main thread, else queues it.
void RunOnScriptMainThread(std::function<void()> call);
// The main update: runs the queued calls in order under the call lock.
void RunQueuedScriptCalls();
