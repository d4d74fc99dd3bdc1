#include "profile/Calendar.h"

#include "base/serialization/Serializer.h"

namespace EProfile {

void SCalendarEntry::Serialize(Serializer* serializer) {
    serializer->Update("Date", &date);
    serializer->Update("WorkoutId", static_cast<String*>(&workoutId));
    serializer->Update("Finished", &finished);
    serializer->Update("UsedMove", &usedMove);
    serializer->SectionBegin("CustomFocusPoints");
    focusPoints.Serialize(serializer);
    serializer->SectionEnd();
    serializer->Update("CustomUserEntry", &customUserEntry);
    serializer->Update("FitnessTestResult", &fitnessTestResult);
}

void CCalendarMonth::Serialize(Serializer* serializer) {
    serializer->Update("Content", &content);
    serializer->Update("ToSubmit", &toSubmit);
}

}  // namespace EProfile
