#pragma once
// A fitness goal: points to gain in two focus categories from a start day.
#include <vector>

#include "base/core/String.h"

class Serializer;

namespace EProfile {

struct SGoal {
    // The default goal: no id, all values 0, no dates.
    SGoal() = default;
    // Starts the goal `goalId` today: targets from the goal catalogue, the
    // current player's points in its two categories as the start values.
    explicit SGoal(const String& goalId);

    String id;  // stored as "GoalId"
    int valueToReach1 = 0;
    int valueToReach2 = 0;
    int dailyFitnessPoints1 = 0;
    int dailyFitnessPoints2 = 0;
    int focusPointsAtStart1 = 0;
    int focusPointsAtStart2 = 0;
    String start;  // YYYYMMDD
    String end;    // YYYYMMDD; "" until the goal is reached
    bool success = false;

    void Serialize(Serializer* serializer);
};

// The goal history: at most 100 goals.
class CGoalList : public std::vector<SGoal> {
public:
    static constexpr unsigned kMaxGoals = 100;

    int CountSuccessfullGoals() const;
    // By End text ascending; goals never reached ("") come first.
    void Sort();
    static bool IsSmaller(const SGoal& a, const SGoal& b);
};

}  // namespace EProfile
