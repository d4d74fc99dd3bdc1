// halctool goals DIR [--nand N]: the goals and lists of the disc root DIR as
// the game computes them for the player that start-up would choose: the
// newest saved slot of the flash folder N (read only), else a fresh profile.
//
//   goal ID DESCKEY FOCUS1 DAILY1 TOTAL1 FOCUS2 DAILY2 TOTAL2 BACKGROUND
//   list ID NAMEKEY
// each followed by "  workout ID RATING PLAYS" per entry.
#include <cstdio>
#include <cstring>
#include <string>

#include "profile/PlayerProfile.h"
#include "profile/Services.h"
#include "tools/halctool/HalcTool.h"
#include "tools/halctool/ProfileSession.h"

namespace {

std::string Field(const String& text) { return text.Length() == 0 ? std::string("\"\"") : std::string(text.c_str()); }

void PrintEntries(const EProfile::CWorkoutVector& entries) {
    for (const EProfile::SWorkoutEntry& entry : entries) {
        std::printf("  workout %s %d %d\n", Field(entry.workoutId).c_str(), entry.rating, entry.playCount);
    }
}

int GoalsCommand(int argc, char** argv) {
    const char* disc = nullptr;
    const char* nand = nullptr;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--nand") == 0 && i + 1 < argc) {
            nand = argv[++i];
        } else if (disc == nullptr && argv[i][0] != '-') {
            disc = argv[i];
        } else {
            return halctool::Usage("goals");
        }
    }
    if (disc == nullptr) return halctool::Usage("goals");
    halctool::ProfileSession session;
    if (!session.Open(disc)) return 1;
    EProfile::CPlayerProfile* player = EProfile::CPlayerProfile::GetInstance();
    if (nand != nullptr) {
        halctool::ProfileSession::SetFlash(nand);
        unsigned number = 0;
        int slot = player->GetNewestProfile(number);
        if (slot < 0) slot = 0;
        player->SelectSlot(slot, number);
        player->InitAndSync();
    } else {
        player->Reset();
    }
    GoalManager* goals = GoalManager::Instance();
    for (const String& id : goals->goals) {
        std::printf("goal %s %s %s %d %d %s %d %d %s\n", Field(id).c_str(), Field(goals->GetGoalDescKey(id)).c_str(),
                    Field(String(EProfile::SFocusPoints::GetCategoryName(goals->GetFirstFitnessFocus(id)))).c_str(),
                    goals->GetFirstFitnessFocusDailyPoints(id), goals->GetFirstFitnessFocusValueToReach(id),
                    Field(String(EProfile::SFocusPoints::GetCategoryName(goals->GetSecondFitnessFocus(id)))).c_str(),
                    goals->GetSecondFitnessFocusDailyPoints(id), goals->GetSecondFitnessFocusValueToReach(id),
                    Field(goals->GetBackgroundClassID(id)).c_str());
        EProfile::CWorkoutVector entries;
        goals->GetValidWorkoutsForGoal(entries, id);
        PrintEntries(entries);
    }
    ListManager* lists = ListManager::Instance();
    for (const String& id : lists->lists) {
        std::printf("list %s %s\n", Field(id).c_str(), Field(lists->GetListNameKey(id)).c_str());
        EProfile::CWorkoutVector entries;
        lists->GetValidWorkoutsForList(entries, id);
        PrintEntries(entries);
    }
    return 0;
}

}  // namespace

HALCTOOL_COMMAND("goals",
                 "  goals DIR [--nand N]   the goals and lists of the disc root DIR for start-up's player of N",
                 GoalsCommand);
