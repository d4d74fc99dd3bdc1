/*
 * Reports workout results to the movie and books them into the player profile. Request picks the
 * general or the single-workout form by the number of parameters. Replace can finish a goal,
 * finish a workout and record a test value or a rating in one edit, in that order, and saves once
 * at the end. The time and end of a booked workout come from the manager, not from the movie.
 */
#include "ui/DataProviderResult.h"

#include "profile/Date.h"
#include "profile/PlayerProfile.h"
#include "ui/DataProviderHelper.h"
#include "ui/DataProviderIO.h"
#include "ui/DataProviderMgr.h"
#include "workout/catalogue/WorkoutManager.h"
#include "workout/data/WorkoutMetaInfo.h"

namespace {

// The time and end of the workout booked: the running workout's, else those
// kept of the workout that ended last when it is the one booked, else 0 s,
// not finished.
KeptWorkoutValues ResultValuesFor(const String& workoutId) {
    DataProviderMgr* manager = DataProviderMgr::Instance();
    KeptWorkoutValues values;
    manager->WithCurrentWorkout([&](const Workout* workout) {
        if (workout != nullptr) {
            values = DataProviderMgr::ValuesOf(*workout);
        } else if (!manager->GetKeptValues(values) || values.workoutId.Compare(workoutId) != 0) {
            // GetKeptValues may already have filled values with those of another workout, so they
            // are reset here; otherwise its time would be booked under this id.
            values = KeptWorkoutValues();
        }
    });
    // Returned as a copy, so the caller books after the workout lock has been released.
    return values;
}

}  // namespace

std::int32_t DataProviderResult::GetLength() { return -1; }

vesk::DataProvider::DataResult DataProviderResult::Request(unsigned long index) {
    return Request(index, 1, DataProviderIO::EmptyParams(GetPlayer()));
}

vesk::DataProvider::DataResult DataProviderResult::Request(unsigned long index, unsigned long count) {
    return Request(index, count, DataProviderIO::EmptyParams(GetPlayer()));
}

vesk::DataProvider::DataResult DataProviderResult::Request(unsigned long index, unsigned long count,
                                                           const vesk::ASArray& params) {
    (void)index;
    (void)count;
    vesk::Player* player = GetPlayer();
    EProfile::CPlayerProfile* profile = EProfile::CPlayerProfile::GetInstance();
    if (profile == nullptr) return DataProviderIO::NoData(player);
    vesk::ASObject object(player);
    const unsigned long length = DataProviderIO::Count(params);
    // No parameter gives the general result and one gives that of the workout it names. With two
    // or more the object stays empty but is still sent.
    if (length == 0) {
        DataProviderHelper::Result::ToObject(object);
    } else if (length == 1) {
        const String workoutId = DataProviderIO::ReadString(params, 0);
        CData::WorkoutMetaInfo meta;
        WorkoutManager::Instance()->GetWorkoutById(workoutId, meta);
        // Needs both: move was used and this workout supports it.
        const bool usedMove = DataProviderHelper::CheckIsMoveUsed() && meta.moveSupport;
        EProfile::CPlayerProfile::SWorkoutResult result;
        // Read from the profile as it stands, whichever workout id was asked for.
        result.focus1Reached = profile->goalFocus1Reached;
        result.focus2Reached = profile->goalFocus2Reached;
        result.goalReached = profile->goalReached;
        result.tismoActionIndex = profile->lastTismoActionIndex;
        DataProviderHelper::Result::ToObject(workoutId, result, usedMove, object);
    }
    vesk::ASArray data(player);
    data.Push(object);
    return DataProviderIO::Data(data);
}

std::int32_t DataProviderResult::Replace(unsigned long index, const vesk::ASObject& item) {
    if (index != 0) return -1;
    EProfile::CPlayerProfile* profile = EProfile::CPlayerProfile::GetInstance();
    if (profile == nullptr) return -1;  // nothing to book into
    bool changed = false;

    bool finishGoal = false;
    // A member sent as false is treated like one that is absent.
    if (DataProviderIO::TryGetBool(item, "FinishGoal", finishGoal) && finishGoal) {
        profile->FinishGoal();
        changed = true;
    }
    String workoutId;
    // Without a workout id the finish, test value and rating members are all passed over; only the
    // goal can have been changed.
    if (DataProviderIO::TryGetString(item, "WorkoutID", workoutId)) {
        CData::WorkoutMetaInfo meta;  // empty when the catalogue lacks the workout
        WorkoutManager::Instance()->GetWorkoutById(workoutId, meta);
        const bool usedMove = DataProviderHelper::CheckIsMoveUsed() && meta.moveSupport;

        bool finishWorkout = false;
        if (DataProviderIO::TryGetBool(item, "FinishWorkout", finishWorkout) && finishWorkout) {
            const KeptWorkoutValues values = ResultValuesFor(workoutId);
            // A fitness test is booked as finished however it ended: one stopped at 90 s with
            // finished false is still booked with 90 and true.
            const bool finished = values.finished || meta.IsFitnessTest();
            profile->FinishWorkout(workoutId, EProfile::SDate::GetCurrentDate(), values.currentTime, finished,
                                   usedMove);
            changed = true;
        }
        // The two kinds exclude each other: a fitness test ignores WorkoutRating, any other
        // workout ignores ValueReached.
        if (meta.IsFitnessTest()) {
            double value = 0.0;
            if (DataProviderIO::TryGetNumber(item, "ValueReached", value)) {
                profile->FinishFitnessTest(workoutId, DataProviderIO::ToInt(value), usedMove);
                changed = true;
            }
        } else {
            // A rating of another type counts as the current one: nothing changes.
            double rating = double(profile->GetWorkout(workoutId).rating);
            const double current = rating;
            DataProviderIO::TryGetNumber(item, "WorkoutRating", rating);
            if (rating != current) {
                profile->RateWorkout(workoutId, DataProviderIO::ToInt(rating));
                changed = true;
            }
        }
    }
    // One save and one send cover all the steps above; an edit that changed nothing causes
    // neither.
    if (changed) {
        profile->SaveToDisc();
        profile->SendToNetwork(true);
    }
    return 0;
}
