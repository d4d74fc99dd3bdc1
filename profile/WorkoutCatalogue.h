#pragma once
// What the profile's walks need to know of a workout in the catalogue: is it
// known, is it a fitness test, its focus category and points.
//
// The game installs the catalogue's lookup once it has read it; until then
// no workout is known: lists skip every entry and sums still count them, as
// for any unknown workout.
#include <functional>

#include "base/core/String.h"
#include "profile/FocusPoints.h"

namespace EProfile {

struct SCatalogueWorkout {
    bool fitnessTest = false;
    int focusCategory = 0;  // the category a fitness test measures
    SFocusPoints points;    // points a workout earns per category
    String objectNameKey;   // a fitness test's object-name text key
};

class CWorkoutCatalogue {
public:
    using Lookup = std::function<bool(const String& workoutId, SCatalogueWorkout& out)>;

    // False when the catalogue does not know the workout.
    static bool Find(const String& workoutId, SCatalogueWorkout& out);
    // Set at start-up (or by tests) before any profile walk runs; an empty
    // lookup knows no workout.
    static void SetLookup(Lookup lookup);
};

}  // namespace EProfile
