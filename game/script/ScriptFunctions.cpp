// Least bodies until the script natives land: every native answers its
// default and does nothing.
#include "game/script/ScriptFunctions.h"

void LuaRestartWorkout() {}
int LuaGetClassTypeByID(const char*) { return 0; }
int LuaGetWorkoutTypeByID(const char*) { return 0; }
bool LuaIsFitnessTest(const char*) { return false; }
String LuaGetWorkoutIDByBaseDir(const char*) { return String(); }
String LuaGetClassIDByBaseDir(const char*) { return String(); }
String LuaGetWorkoutBaseDirByID(const char*) { return String(); }
int LuaGetNumberOfWorkouts(int) { return 0; }
std::vector<String> LuaGetAllWorkoutIDs() { return {}; }
void LuaPauseWorkout(bool) {}
void LuaPlaySound(const char*) {}
void LuaPlayFitnesstestVoice(const char*) {}
bool LuaIsOnline() { return false; }
bool LuaIsHD() { return true; }
bool LuaIsUSVersion() { return false; }
bool LuaIsLittleEndianDate() { return false; }
String LuaGetLogoPath() { return String(); }
bool LuaIsCameraAttached() { return false; }
bool LuaGetUseCamera() { return false; }
void LuaSetUseCamera(bool) {}
void LuaNotifyCalibrationUiOpen(bool) {}
void LuaForceEnabledMoveNavigation(bool) {}
void LuaSetMoveCalibrationAborted(bool) {}
const char* LuaGetCalibrationStatusMsg(int) { return ""; }
bool LuaIsMoveCtrlReady() { return false; }
bool LuaIsMoveCtrlCalibrated() { return false; }
std::vector<int> LuaGetMoveCtrlThresholds() { return {0, 0, 0, 0}; }
void LuaSetMoveCtrlThresholds(std::vector<int>) {}
void LuaDisableInput() {}
void OnlineStatusChanged(bool) {}
