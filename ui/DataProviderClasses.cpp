/*
 * Serves the workout menu by comparing the first parameter with the tab names and handing over to
 * one method per tab. Those methods add objects to a shared answer array, which is returned as
 * data even if it stays empty. With only the tab given, the classes, lists and friends tabs give
 * their overview; a second parameter picks one item. The goal tab needs no second parameter, as
 * the goal comes from the profile.
 */
#include "ui/DataProviderClasses.h"

#include <vector>

#include "profile/ListManager.h"
#include "profile/PlayerProfile.h"
#include "profile/ProfileStatistic.h"
#include "ui/ClassWorkoutCounts.h"
#include "ui/DataProviderHelper.h"
#include "ui/DataProviderIO.h"
#include "workout/catalogue/WorkoutManager.h"
#include "workout/data/ClassInfo.h"

namespace {

// A missing entry or a failed type query gives false, so a bad parameter counts as neither string
// nor number.
bool ClassesParamIsString(const vesk::ASArray& params, unsigned long index) {
    vesk::ASValue value(params.GetPlayer());
    vesk::ASValue::ValueType type = vesk::ASValue::kOther;
    return !params.Get(index, value).HasFailed() && !value.GetType(type).HasFailed() &&
           type == vesk::ASValue::kString;
}

bool ClassesParamIsNumber(const vesk::ASArray& params, unsigned long index) {
    vesk::ASValue value(params.GetPlayer());
    vesk::ASValue::ValueType type = vesk::ASValue::kOther;
    return !params.Get(index, value).HasFailed() && !value.GetType(type).HasFailed() &&
           type == vesk::ASValue::kNumber;
}

}  // namespace

std::int32_t DataProviderClasses::GetLength() { return 0; }

vesk::DataProvider::DataResult DataProviderClasses::Request(unsigned long index) {
    // The count differs from the other providers' 1 but has no effect, since the last overload
    // ignores it.
    return Request(index, 0, DataProviderIO::EmptyParams(GetPlayer()));
}

vesk::DataProvider::DataResult DataProviderClasses::Request(unsigned long index, unsigned long count) {
    return Request(index, count, DataProviderIO::EmptyParams(GetPlayer()));
}

vesk::DataProvider::DataResult DataProviderClasses::Request(unsigned long index, unsigned long count,
                                                            const vesk::ASArray& params) {
    (void)index;
    (void)count;
    vesk::ASArray answer(GetPlayer());
    const String tab = DataProviderIO::ReadString(params, 0);
    // A missing tab and an empty one are treated alike. A tab name that matches none of the
    // comparisons leaves the answer empty.
    if (DataProviderIO::Count(params) == 0 || tab.Length() == 0) {
        DataProviderHelper::ToObjectWorkoutList(answer);
    } else if (tab.Compare(STabDefinition::s_String[STabDefinition::CLASSES]) == 0) {
        RequestClasses(params, answer);
    } else if (tab.Compare(STabDefinition::s_String[STabDefinition::MY_GOALS]) == 0) {
        RequestGoal(answer);
    } else if (tab.Compare(STabDefinition::s_String[STabDefinition::MY_LISTS]) == 0) {
        RequestLists(params, answer);
    } else if (tab.Compare(STabDefinition::s_String[STabDefinition::MY_FRIENDS]) == 0) {
        RequestFriends(params, answer);
    }
    return DataProviderIO::Data(answer);
}

void DataProviderClasses::RequestClasses(const vesk::ASArray& params, vesk::ASArray& answer) {
    vesk::Player* player = GetPlayer();
    // With a class id, one object describing that class's workouts is pushed, without the
    // filtering by content type and count used below.
    if (DataProviderIO::Count(params) >= 2) {
        vesk::ASObject item(player);
        DataProviderHelper::ToObjectWorkoutList(item, DataProviderIO::ReadString(params, 1), STabDefinition::CLASSES);
        answer.Push(item);
        return;
    }
    // The local classes that have something to show.
    std::vector<CData::ClassInfo> classes;
    WorkoutManager::Instance()->CollectAllClasses(classes);
    const ClassWorkoutCounts counts;  // one reading of the catalogue for all classes
    for (const CData::ClassInfo& cls : classes) {
        if (cls.contentType != 0) continue;
        vesk::ASObject item(player);
        unsigned count = 0;
        // The conversion also fills in count, so the object has to be built before it is known
        // whether the class is empty and should be left out.
        DataProviderHelper::ToObject(&cls, item, count, counts);
        if (count != 0) answer.Push(item);
    }
}

void DataProviderClasses::RequestGoal(vesk::ASArray& answer) {
    const EProfile::CPlayerProfile* profile = EProfile::CPlayerProfile::GetInstance();
    // Without a profile the goal id is empty, and an object is still pushed, so the caller finds
    // one entry either way.
    const String goalId = profile != nullptr ? profile->GetGoal().id : String("");
    vesk::ASObject item(GetPlayer());
    DataProviderHelper::ToObjectWorkoutList(item, goalId, STabDefinition::MY_GOALS);
    DataProviderIO::SetNumber(item, "NumberOfWorkouts", DataProviderHelper::GetNumberOfWorkoutsInGoal(goalId));
    answer.Push(item);
}

void DataProviderClasses::RequestLists(const vesk::ASArray& params, vesk::ASArray& answer) {
    vesk::Player* player = GetPlayer();
    ListManager* lists = ListManager::Instance();
    // A copy, so the loops below do not depend on the manager's own vector staying unchanged while
    // its other methods are called.
    const std::vector<String> ids = lists->lists;
    const unsigned long n = DataProviderIO::Count(params);
    if (n < 2) {
        const EProfile::CPlayerProfile* profile = EProfile::CPlayerProfile::GetInstance();
        const EProfile::CProfileStatistic* statistics = EProfile::CProfileStatistic::Instance();
        // Received statistics are used only if the profile is online and both kinds have arrived.
        // The null test comes first and protects the read of online. The flag is set only on this
        // path; asking for a single list leaves it as it was.
        lists->useReceivedStatistics = profile != nullptr && profile->online &&
                                       statistics->GetReceivedMostPlayedWorkouts() &&
                                       statistics->GetReceivedHighestRatedWorkouts();
        for (const String& id : ids) {
            const unsigned workouts = DataProviderHelper::GetNumberOfWorkoutsInList(id);
            if (workouts == 0) continue;  // none the catalogue knows
            vesk::ASObject item(player);
            DataProviderIO::SetString(item, "ListID", id);
            DataProviderIO::SetString(item, "ListNameKey", lists->GetListNameKey(id));
            DataProviderIO::SetNumber(item, "NumberOfWorkouts", workouts);
            answer.Push(item);
        }
        return;
    }
    String listId("");
    // The type decides the meaning: a number is a position among the non-empty lists, a string is
    // the list id itself. Any other type leaves the id empty.
    if (ClassesParamIsNumber(params, 1)) {
        // The k-th list that has a known workout; past the last one the
        // empty id, which lists nothing.
        const std::uint32_t k = DataProviderIO::ReadUnsigned(params, 1);
        std::uint32_t nonEmpty = 0;
        for (const String& id : ids) {
            // Empty lists are skipped just as in the overview above, so positions match the
            // entries shown there. If four lists hold 0, 4, 0 and 2 workouts, k = 0 picks the
            // second, k = 1 the fourth, and k = 2 leaves the id empty.
            if (DataProviderHelper::GetNumberOfWorkoutsInList(id) == 0) continue;
            // The comparison uses the value before the increment, so counting starts at 0.
            if (nonEmpty++ == k) {
                listId = id;
                break;
            }
        }
    } else if (ClassesParamIsString(params, 1)) {
        listId = DataProviderIO::ReadString(params, 1);
    }
    vesk::ASObject item(player);
    DataProviderHelper::ToObjectWorkoutList(item, listId, STabDefinition::MY_LISTS);
    answer.Push(item);
}

void DataProviderClasses::RequestFriends(const vesk::ASArray& params, vesk::ASArray& answer) {
    vesk::Player* player = GetPlayer();
    if (DataProviderIO::Count(params) < 2) {
        DataProviderHelper::Friends::ToObject(answer);
        return;
    }
    EProfile::CPlayerProfile* profile = EProfile::CPlayerProfile::GetInstance();
    const std::uint32_t playerId = DataProviderIO::ReadUnsigned(params, 1);
    // A new profile is requested only when none is pending and the player differs from the current
    // friend. Repeated requests for the same friend therefore do not start the update again.
    if (profile != nullptr && !profile->IsFriendProfilePending() && playerId != profile->GetFriendPlayerId()) {
        profile->UpdateFriendsProfile(playerId);
    }
    vesk::ASObject item(player);
    vesk::ASArray workouts(player);
    DataProviderHelper::Friends::ToObject(40, workouts);
    item.SetVariable("Workouts", workouts);
    // Read after the possible update above, so a fetch that has just become pending shows in this
    // same answer. Without a profile it is false.
    DataProviderIO::SetBool(item, "IsPending", profile != nullptr && profile->IsFriendProfilePending());
    answer.Push(item);
}
