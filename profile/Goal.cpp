/*
 * Records a goal as it stands on the day it starts and orders the history of such goals. The
 * constructor copies targets from GoalManager and the player's present points, so later progress
 * can be measured as a difference. The end date and success flag keep their defaults here.
 */
#include "profile/Goal.h"

#include <algorithm>

#include "base/serialization/Serializer.h"
#include "profile/Date.h"
#include "profile/PlayerProfile.h"
#include "profile/Services.h"

namespace EProfile {

SGoal::SGoal(const String& goalId) : id(goalId) {
    const GoalManager* goals = GoalManager::Instance();
    valueToReach1 = goals->GetFirstFitnessFocusValueToReach(goalId);
    valueToReach2 = goals->GetSecondFitnessFocusValueToReach(goalId);
    dailyFitnessPoints1 = goals->GetFirstFitnessFocusDailyPoints(goalId);
    dailyFitnessPoints2 = goals->GetSecondFitnessFocusDailyPoints(goalId);
    // Without a current player the start values stay 0.
    if (CPlayerProfile* player = CPlayerProfile::GetInstance()) {
        const SFocusPoints points = player->GetFocusPoints();
        // The baseline for progress: started at 120 and now at 150, the player has reached 30
        // points.
        focusPointsAtStart1 = points.Get(goals->GetFirstFitnessFocus(goalId));
        focusPointsAtStart2 = points.Get(goals->GetSecondFitnessFocus(goalId));
    }
    start = SDate::GetCurrentDate().ToString();
}

void SGoal::Serialize(Serializer* serializer) {
    serializer->Update("GoalId", &id);
    serializer->Update("ValueToReach1", &valueToReach1);
    serializer->Update("ValueToReach2", &valueToReach2);
    serializer->Update("DailyFitnessPoints1", &dailyFitnessPoints1);
    serializer->Update("DailyFitnessPoints2", &dailyFitnessPoints2);
    serializer->Update("FocusPointsAtStart1", &focusPointsAtStart1);
    serializer->Update("FocusPointsAtStart2", &focusPointsAtStart2);
    serializer->Update("Start", &start);
    serializer->Update("End", &end);
    serializer->Update("Success", &success);
}

int CGoalList::CountSuccessfullGoals() const {
    return int(std::count_if(begin(), end(), [](const SGoal& goal) { return goal.success; }));
}

// YYYYMMDD text sorts like the dates: "20240131" comes before "20240201".
bool CGoalList::IsSmaller(const SGoal& a, const SGoal& b) { return a.end.Compare(b.end) < 0; }

void CGoalList::Sort() { std::stable_sort(begin(), end(), IsSmaller); }

}  // namespace EProfile
