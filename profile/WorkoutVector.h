#pragma once
// The player's records of single workouts: rating and play count per id.
#include <vector>

#include "base/core/String.h"

class Serializer;

namespace EProfile {

// A copyable workout id inside records; stored as a plain String.
class CString : public String {
public:
    CString() = default;
    CString(const String& text) : String(text) {}
    CString(const char* text) : String(text) {}
};

// What a record tells about one workout.
struct SWorkout {
    int rating = 0;
    int playCount = 0;
};

struct SWorkoutEntry {
    int rating = 0;  // 0: never rated
    int playCount = 0;
    CString workoutId;

    void Serialize(Serializer* serializer);
};

// At most one entry per workout id.
class CWorkoutVector : public std::vector<SWorkoutEntry> {
public:
    // The most records a save can hold: one per workout id, each entry a
    // section of its own name, and a save's binary XML names at most 65,536
    // (its name tags are 16 bits). The best fitness-test results, one per
    // fitness test, share the bound.
    static constexpr unsigned kMaxEntries = 65536;

    // Rating and play count of the first entry with the id; false when none.
    bool Find(const String& workoutId, SWorkout& out) const;
};

}  // namespace EProfile
