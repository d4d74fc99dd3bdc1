/*
 * Answers script queries about workouts, classes, region, language and player options, and passes
 * script requests on to the engine. Catalogue queries turn the text argument into an id, fill a
 * fresh record through the workout manager and return one field of it, so nothing is cached
 * between calls. Requests leave by different routes: a restart is sent as a message, a pause is
 * queued as an event, and sounds, options and the input flag are reached directly. The motion
 * controller functions ignore their arguments and give constant answers.
 */
#include "game/script/ScriptFunctions.h"

#include "base/core/MessageServer.h"
#include "base/core/Variant.h"
#include "base/files/FileSystem.h"
#include "base/files/PathUtil.h"
#include "game/Global.h"
#include "game/events/EventMgr.h"
#include "profile/PlayerProfile.h"
#include "sound/CSound_Main.h"
#include "ui/CMain.h"
#include "workout/camera/UsbCamera.h"
#include "workout/catalogue/PathHelper.h"
#include "workout/catalogue/WorkoutManager.h"
#include "workout/data/ClassInfo.h"
#include "workout/data/WorkoutMetaInfo.h"
#include "workout/events/Evt_Pause_Workout.h"
#include "workout/loca/LocaDB.h"

namespace {

// The motion controller never calibrates on this console: its thresholds and
// status text keep these values for the whole run.
const int kMoveThreshold0 = 0;
const int kMoveThreshold1 = 0;
const int kMoveThreshold2 = 0;
const int kMoveThreshold3 = 0;
const char kEmptyStatus[] = "";

// The catalogue copies into the record only what it finds, so an unknown id
// reads a default record.
CData::WorkoutMetaInfo WorkoutRecord(const char* id) {
    CData::WorkoutMetaInfo meta;
    WorkoutManager::Instance()->GetWorkoutById(String(id), meta);
    return meta;
}

// Can be null, so each caller tests the pointer before using it.
EProfile::CPlayerProfile* Player() { return EProfile::CPlayerProfile::GetInstance(); }

}  // namespace

void LuaRestartWorkout() {
    MessageServer* messages = MessageServer::Instance();
    const unsigned int id = messages->GetMessageId("WorkoutState/restart workout");
    messages->SendMessage(nullptr, id, Variant::EMPTY);
}

// The lookup's outcome is not tested: an id that fills nothing in yields the content type of a
// default ClassInfo.
int LuaGetClassTypeByID(const char* id) {
    CData::ClassInfo info;
    WorkoutManager::Instance()->GetClassById(String(id), info);
    return info.contentType;
}

int LuaGetWorkoutTypeByID(const char* id) { return WorkoutRecord(id).contentType; }

bool LuaIsFitnessTest(const char* id) { return WorkoutRecord(id).IsFitnessTest(); }

// For example, "a/B01" becomes "a/B01/", its last directory is "B01", and the id returned is
// "b01".
String LuaGetWorkoutIDByBaseDir(const char* folder) {
    // The trailing separator makes the folder's own name the last directory.
    String id = PathHelper::GetDirname(PathUtil::IncludeTrailingPathDelimiter(String(folder)));
    id.ToLower();
    return id;
}

// Goes from folder to workout id to record; a folder that matches no workout gives the class id of
// a default record.
String LuaGetClassIDByBaseDir(const char* folder) {
    const String id = LuaGetWorkoutIDByBaseDir(folder);
    return WorkoutRecord(id.c_str()).classID;
}

String LuaGetWorkoutBaseDirByID(const char* id) { return WorkoutRecord(id).directory; }

// The argument is ignored; the count covers the whole catalogue.
int LuaGetNumberOfWorkouts(int) { return WorkoutManager::Instance()->GetNumWorkouts(); }

std::vector<String> LuaGetAllWorkoutIDs() {
    std::vector<String> ids;
    WorkoutManager::Instance()->CollectAllWorkoutIDs(ids);
    return ids;
}

// Ownership of the event passes to the manager only if it accepts it.
void LuaPauseWorkout(bool pause) {
    auto* event = new Evt_Pause_Workout(pause);
    // Refused when nobody listens for pause requests: the request is dropped.
    if (!EventMgr::Instance()->QueueEvent(event)) delete event;
}

void LuaPlaySound(const char* event) { CSound::Main::PlayUiSoundEvent(event); }

void LuaPlayFitnesstestVoice(const char* key) { CSound::Main::PlayFitnesstestVoice(key); }

// Without a player the answer is false, the same as being offline.
bool LuaIsOnline() {
    const EProfile::CPlayerProfile* player = Player();
    return player != nullptr && player->online;
}

bool LuaIsHD() { return true; }

bool LuaIsUSVersion() { return Global::GAME_REGION == 1; }

// Region 1 with "English" gives false; region 1 with "Spanish", or region 0 with "English", gives
// true.
bool LuaIsLittleEndianDate() {
    // Only American English shows the month first.
    return !(Global::GAME_REGION == 1 && LocaDB::Instance()->GetUsedLanguage() == String("English"));
}

// Region 0 with "German" gives "[ZKLogos]/KVNC_eu_de" before decoding, region 1 with "German"
// falls back to "us_en", and region 2 is "jp_jp" in every language.
String LuaGetLogoPath() {
    const int region = Global::GAME_REGION;
    const char* regionText = region == 1 ? "us" : region == 2 ? "jp" : "eu";
    const String language = LocaDB::Instance()->GetUsedLanguage();
    const char* languageText = "en";
    if (language == String("French")) {
        languageText = "fr";
    } else if (language == String("Spanish")) {
        languageText = "es";
    }
    // German and Italian count only here; in region 1 they keep the "en" default.
    if (region == 0) {
        if (language == String("German")) {
            languageText = "de";
        } else if (language == String("Italian")) {
            languageText = "it";
        }
    }
    // Must stay after the language tests, since it overrides their result.
    if (region == 2) languageText = "jp";
    return FileSystem::Instance()->DecodePath(String::Create("[ZKLogos]/KVNC_%s_%s", regionText, languageText));
}

bool LuaIsCameraAttached() { return UsbCamera::Instance()->IsAttached(); }

bool LuaGetUseCamera() {
    const EProfile::CPlayerProfile* player = Player();
    return player != nullptr && player->GetOptions().usePSEye;
}

void LuaSetUseCamera(bool on) {
    EProfile::CPlayerProfile* player = Player();
    if (player == nullptr) return;
    EProfile::SOptions options = player->GetOptions();
    // An unchanged option costs no flash write.
    if (options.usePSEye == on) return;
    // The options are a local copy, so they must be set on the player before saving, or the old
    // value would be written.
    options.usePSEye = on;
    player->SetOptions(options);
    player->SaveToDisc();
}

void LuaNotifyCalibrationUiOpen(bool) {}
void LuaForceEnabledMoveNavigation(bool) {}
void LuaSetMoveCalibrationAborted(bool) {}
// Returns static storage, so the pointer stays valid after the call.
const char* LuaGetCalibrationStatusMsg(int) { return kEmptyStatus; }
bool LuaIsMoveCtrlReady() { return false; }
bool LuaIsMoveCtrlCalibrated() { return false; }

std::vector<int> LuaGetMoveCtrlThresholds() {
    return {kMoveThreshold0, kMoveThreshold1, kMoveThreshold2, kMoveThreshold3};
}

// Discards the values: reading the thresholds afterwards still gives four zeros.
void LuaSetMoveCtrlThresholds(std::vector<int>) {}

void LuaDisableInput() { CVesk::CMain::Instance()->inputEnabled = false; }

// Nothing needs storing, as LuaIsOnline reads the player's flag on every call.
void OnlineStatusChanged(bool) {}
