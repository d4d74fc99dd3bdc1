#pragma once
// The script natives of workouts, classes, camera, logos and input; the
// application registers them under their script names. Natives run inside the
// script manager's call lock, on the thread that called into the script.
#include <vector>

#include "base/core/String.h"

// Workout catalogue. Unknown or unavailable ids give the records' defaults.
void LuaRestartWorkout();
int LuaGetClassTypeByID(const char* id);
int LuaGetWorkoutTypeByID(const char* id);
bool LuaIsFitnessTest(const char* id);
String LuaGetWorkoutIDByBaseDir(const char* folder);
String LuaGetClassIDByBaseDir(const char* folder);
String LuaGetWorkoutBaseDirByID(const char* id);
int LuaGetNumberOfWorkouts(int unused);
std::vector<String> LuaGetAllWorkoutIDs();
void LuaPauseWorkout(bool pause);

// Sound.
void LuaPlaySound(const char* event);
void LuaPlayFitnesstestVoice(const char* key);

// System, region and language.
bool LuaIsOnline();
bool LuaIsHD();
bool LuaIsUSVersion();
bool LuaIsLittleEndianDate();
String LuaGetLogoPath();

// Camera and the motion controller (fixed answers on this console).
bool LuaIsCameraAttached();
bool LuaGetUseCamera();
void LuaSetUseCamera(bool on);
void LuaNotifyCalibrationUiOpen(bool open);
void LuaForceEnabledMoveNavigation(bool enabled);
void LuaSetMoveCalibrationAborted(bool aborted);
const char* LuaGetCalibrationStatusMsg(int unused);
bool LuaIsMoveCtrlReady();
bool LuaIsMoveCtrlCalibrated();
std::vector<int> LuaGetMoveCtrlThresholds();
void LuaSetMoveCtrlThresholds(std::vector<int> thresholds);

// Suppresses key input to the panels until the UI host's next update ends.
void LuaDisableInput();

// The profile's callback for changes of the online state.
void OnlineStatusChanged(bool online);
