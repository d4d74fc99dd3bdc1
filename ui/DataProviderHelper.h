#pragma once
// The records several data providers hand the menus: workouts, classes,
// workout lists, goals and their days, friends, results and statistics. Each
// builder fills an object or array the caller made for the requesting
// player, members in the order the menus read them. All data comes from
// copies: the catalogue's, the current player's profile (read as empty when
// there is none), the goal and list managers'.
#include <vector>

#include "base/core/String.h"
#include "profile/PlayerProfile.h"
#include "profile/WorkoutVector.h"
#include "ui_middleware/ASArray.h"

namespace CData {
class ClassInfo;
class WorkoutMetaInfo;
}  // namespace CData
class ClassWorkoutCounts;

// The tabs of the workout-class menu.
struct STabDefinition {
    enum Enum { CLASSES = 0, MY_GOALS = 1, MY_LISTS = 2, MY_FRIENDS = 3, Count = 4 };
    // "Classes", "MyGoals", "MyLists", "MyFriends".
    static const String s_String[Count];
};

class DataProviderHelper {
public:
    DataProviderHelper() = delete;

    // The new classes: content type 1 ("DLC"), ascending by class id.
    struct SFilterNewClasses {
        bool IsValid(const CData::ClassInfo& cls) const;
        bool operator()(const CData::ClassInfo& a, const CData::ClassInfo& b) const;
    };

    // Name tables; "" (colours: "Red") for a value outside the table.
    static const char* GetContentTypeName(int contentType);        // "Local", "DLC", "Extern"
    static const char* GetFocusCategoryName(int category);         // "Cardio" ... "Weight"
    static const char* GetResultScreenTypeName(int resultScreen);  // "Default", "Flexibility", "Weight"
    static const char* GetColorSchemeName(int colorScheme);        // "Red", "Yellow", "Blue", "Green"

    // The workout object: "BaseDir", "ClassID", "WorkoutID", the six focus
    // points, "FitnessLevel", "TimeFrame", "MoveSupport", "IsFitnessTest",
    // "FitnessTestObjectNameKey", "Intensity", "Rating", "ContentType".
    static void ToObject(const CData::WorkoutMetaInfo* meta, int rating, vesk::ASObject& obj);
    // The class object: "BaseDir", "ClassID", "Trainer", "Environment",
    // "Priority", "ColorScheme", "ContentType"; withCount adds
    // "NumberOfWorkouts" and "NumberOfWorkoutsNameKey" and gives the number
    // in count (0 otherwise).
    static void ToObject(const CData::ClassInfo* cls, vesk::ASObject& obj, unsigned int& count, bool withCount);
    // The class object with its count, the count taken from counts that
    // serve a whole answer (a tab of many classes reads the catalogue once).
    static void ToObject(const CData::ClassInfo* cls, vesk::ASObject& obj, unsigned int& count,
                         const ClassWorkoutCounts& counts);
    // Appends every catalogue workout of the class with the player's rating
    // and play count (0 and 0 when never played).
    static void GetWorkoutsOfClass(const String& classId, EProfile::CWorkoutVector& out);
    // The entries the catalogue knows, counted; with an array each becomes a
    // workout object with "Type" "Workout" appended to it.
    static unsigned PushMetaDataToArray(EProfile::CWorkoutVector& entries, vesk::ASArray* array);
    // "Workouts" and "IsPending" (false) for a class, goal or list id; other
    // tabs set nothing.
    static void ToObjectWorkoutList(vesk::ASObject& obj, const String& id, STabDefinition::Enum tab);
    // {"WorkoutID", "BaseDir"} of every local workout that is no fitness test.
    static void ToObjectWorkoutList(vesk::ASArray& array);
    static unsigned GetNumberOfWorkoutsInList(const String& listId);
    static unsigned GetNumberOfWorkoutsInGoal(const String& goalId);
    // There is no move controller: always false.
    static bool CheckIsMoveUsed();

    class Goal {
    public:
        // The goal object: "GoalID", "Description", the two foci with their
        // daily points and values to reach, "BasePath", and "Background" only
        // when the goal's background class is in the catalogue.
        static void ToObject(const String& goalId, vesk::ASObject& obj);
        // Per day of the month with goal progress: {"Date",
        // "FitnessTestValue1", "FitnessTestValue2", "FocusPoints1",
        // "FocusPoints2"}.
        static void ToObject(const EProfile::SDate& month, vesk::ASArray& days);
        // "FocusPoints1", "FocusPoints2": the day's points in the current
        // goal's two categories.
        static void ToObject(const EProfile::SDate& day, vesk::ASObject& obj);
    };

    class Friends {
    public:
        struct SWorkoutRating {
            String workoutId;
            int rating = 0;
            int playCount = 0;
            // Highest rating first.
            bool operator<(const SWorkoutRating& other) const { return rating > other.rating; }
        };
        // {"Name", "PlayerID"} per friend, in list order.
        static void ToObject(vesk::ASArray& array);
        // The held friend's workouts, highest rated first (equal ratings keep
        // record order); maxCount records are walked, unknown ones included.
        static void ToObject(int maxCount, vesk::ASArray& array);
    };

    class Result {
    public:
        // "LastFitnessTestSuccessful", "LastFitnessTestValue".
        static void ToObject(vesk::ASObject& obj);
        // The result object of a booked workout.
        static void ToObject(const String& workoutId, const EProfile::CPlayerProfile::SWorkoutResult& result,
                             bool usedMove, vesk::ASObject& obj);
    };

    class Statistics {
    public:
        // "MaxWeight": the greatest of the current weight and the history's.
        static void ToObjectMaxWeight(vesk::ASObject& obj);
        // {"Date", "ValueReached"} of the test's last maxCount entries, newest first.
        static void ToObjectLastFitnessTests(int maxCount, const String& testId, vesk::ASArray& array);
    };

private:
    // "NumberOfWorkouts" and "NumberOfWorkoutsNameKey", the number in count.
    static void SetClassCount(const CData::ClassInfo& cls, vesk::ASObject& obj, unsigned int& count,
                              const ClassWorkoutCounts& counts);
};
