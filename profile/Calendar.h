#pragma once
// The player's diary: every booked workout and fitness test is an entry of
// its month. Months are keyed "%d%02d" (YYYYMM), so map order is
// chronological; entries of a month are kept in date-text order.
#include <map>
#include <vector>

#include "base/core/String.h"
#include "profile/Date.h"
#include "profile/FocusPoints.h"
#include "profile/WorkoutVector.h"

class Serializer;

namespace EProfile {

struct SCalendarEntry {
    String date;  // YYYYMMDD
    CString workoutId;
    bool finished = false;  // ran to its end
    bool usedMove = false;  // played with move tracking
    SFocusPoints focusPoints;  // stored as "CustomFocusPoints"
    bool customUserEntry = false;
    int fitnessTestResult = 0;  // 0 until a test result is stored

    void Serialize(Serializer* serializer);
};

class CCalendarMonth {
public:
    std::vector<SCalendarEntry> content;
    bool toSubmit = false;  // set whenever an entry is added

    void Serialize(Serializer* serializer);
};

class CCalendar : public std::map<String, CCalendarMonth> {
public:
    static constexpr unsigned kMaxEntries = 5000;
};

}  // namespace EProfile
