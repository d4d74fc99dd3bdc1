#pragma once
// What the profile, the goals and the lists need to know of the workout
// catalogue and the localisation: the game installs these lookups once it has
// read them; until then no workout is known (lists skip every entry, sums
// still count them, as for any unknown workout) and texts are empty.
#include <functional>
#include <vector>

#include "base/core/String.h"
#include "profile/FocusPoints.h"

namespace CData {
class WorkoutMetaInfo;
}

namespace EProfile {

struct SCatalogueWorkout {
    // The value a fitness test asks for, by age bracket (sorted by age).
    struct SValueToReach {
        unsigned age = 0;
        int valueMale = 0;
        int valueFemale = 0;
    };

    String workoutId;
    String classId;
    bool fitnessTest = false;
    int focusCategory = 0;  // the category a fitness test measures
    SFocusPoints points;    // points a workout earns per category
    String objectNameKey;   // a fitness test's object-name text key
    int fitnessLevel = 0;
    int timeframe = 0;  // length in seconds
    bool moveSupport = false;
    std::vector<SValueToReach> valuesToReach;

    // The value of the first bracket whose age exceeds `age`; 0 when none.
    int GetValueToReach(unsigned age, bool female) const;
};

// The record of a workout as the profile sees it, from its definition (both
// number the focus categories cardio, flexibility, balance, upper, core,
// lower strength).
void CatalogueWorkoutFromMeta(const CData::WorkoutMetaInfo& meta, SCatalogueWorkout& out);

class CWorkoutCatalogue {
public:
    using Lookup = std::function<bool(const String& workoutId, SCatalogueWorkout& out)>;
    using Collect = std::function<void(std::vector<SCatalogueWorkout>& out)>;
    using LocaText = std::function<String(unsigned long id)>;
    using Visit = std::function<void(const SCatalogueWorkout& workout)>;
    // Calls visit for every workout in catalogue order; the workout lives
    // for the call only.
    using Walk = std::function<void(const Visit& visit)>;

    // False when the catalogue does not know the workout.
    static bool Find(const String& workoutId, SCatalogueWorkout& out);
    // Appends every workout in catalogue order.
    static void CollectAll(std::vector<SCatalogueWorkout>& out);
    // Every workout in catalogue order, read in place through the walk when
    // one is set, else from a collected copy. visit may ask the catalogue
    // (Find) again.
    static void ForEach(const Visit& visit);
    // Appends the ids of every workout in catalogue order.
    static void CollectAllIds(std::vector<String>& out);
    // The localised text of a localisation id; "" when unknown.
    static String GetTextForLocaId(unsigned long id);

    // Set at start-up (or by tests) before any profile walk runs; an empty
    // function knows nothing.
    static void SetLookup(Lookup lookup);
    static void SetCollect(Collect collect);
    // Optional: a walk that sees the same workouts as the collect function,
    // without copying them.
    static void SetWalk(Walk walk);
    static void SetLocaText(LocaText text);
};

}  // namespace EProfile
