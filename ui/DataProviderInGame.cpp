/*
 * Answers the in-game overlay from the running workout. GetLength and the two short requests serve
 * the list of sequences, while the request with parameters serves the current state. Both kinds
 * work in two stages: plain values are copied out of the workout inside the WithCurrentWorkout
 * callback, and the movie's objects are built from those copies afterwards. The workout pointer is
 * therefore not used once the callback has returned.
 */
#include "ui/DataProviderInGame.h"

#include <cstdint>
#include <vector>

#include "sound/Main.h"
#include "ui/DataProviderIO.h"
#include "ui/DataProviderMgr.h"
#include "workout/catalogue/WorkoutManager.h"
#include "workout/data/WorkoutInfo.h"
#include "workout/data/WorkoutMetaInfo.h"
#include "workout/running/ExerciseStep.h"
#include "workout/running/Workout.h"

namespace {

// A sequence as the overlay lists it.
struct InGameSequence {
    String id;
    float duration = 0.0f;
};

// What the current-state answer shows, copied while the workout is held.
struct InGameState {
    InGameSequence current;
    bool hasNext = false;
    InGameSequence next;
    String baseDir;
    String workoutId;
    float sequenceTime = 0.0f;
    float currentTime = 0.0f;
    float totalTime = 0.0f;
};

InGameSequence InGameSequenceAt(const Workout& workout, const Workout::Sequence* sequence) {
    // The position comes from pointer arithmetic, so sequence must point into this workout's own
    // sequence vector; a pointer to a copy would give a meaningless index.
    const unsigned index = unsigned(sequence - workout.GetSequences().data());
    return InGameSequence{workout.GetSequenceID(index), sequence->duration};
}

// False when the workout's current exercise is past its last one.
bool InGameReadState(const Workout& workout, InGameState& state) {
    // Both ways to fail come before the first write to state, so a false result leaves it as it
    // was.
    const std::vector<ExerciseStep*>& steps = workout.GetSteps();
    const unsigned exercise = workout.GetExerciseIndex();
    if (exercise >= steps.size()) return false;
    const Workout::Sequence* sequence = workout.GetSequenceByExerciseIndex(exercise);
    if (sequence == nullptr) return false;
    state.current = InGameSequenceAt(workout, sequence);
    // The last sequence has no follower; hasNext then stays false and next keeps its defaults.
    if (const Workout::Sequence* next = workout.GetNextSequenceByExerciseIndex(exercise)) {
        state.hasNext = true;
        state.next = InGameSequenceAt(workout, next);
    }
    if (const CData::WorkoutInfo* info = workout.GetWorkoutInfo()) {
        state.baseDir = info->directory;
        state.workoutId = info->workoutID;
    }
    // Single precision, as the workout adds its steps up.
    float time = 0.0f;
    // Adds up the sequence's steps that are already done, leaving out the current one. With
    // firstStep 4, exercise 6, steps 4 and 5 lasting 10 s and 20 s, and 3 s spent in step 6, the
    // sequence time is 10 + 20 + 3 = 33 s. A null step adds nothing.
    for (unsigned i = unsigned(sequence->firstStep); i < exercise; ++i) {
        if (steps[i] != nullptr) time += steps[i]->duration;
    }
    state.sequenceTime = time + workout.GetTimeInStep();
    state.currentTime = workout.GetTime();
    state.totalTime = workout.GetTotalDuration();
    return true;
}

void InGameSetSequence(vesk::ASObject& object, const InGameSequence& sequence) {
    DataProviderIO::SetString(object, "SequenceID", sequence.id);
    DataProviderIO::SetNumber(object, "Duration", sequence.duration);
}

}  // namespace

std::int32_t DataProviderInGame::GetLength() {
    const size_t count = DataProviderMgr::Instance()->WithCurrentWorkout(
        [](const Workout* workout) -> size_t { return workout != nullptr ? workout->GetSequences().size() : 0; });
    // The size is held at the largest 32-bit value, as a plain cast of a larger one could turn
    // negative.
    return count > size_t(INT32_MAX) ? INT32_MAX : std::int32_t(count);
}

vesk::DataProvider::DataResult DataProviderInGame::Request(unsigned long index) { return Request(index, 1); }

vesk::DataProvider::DataResult DataProviderInGame::Request(unsigned long index, unsigned long count) {
    std::vector<InGameSequence> sequences;
    // An index inside the list answers data even when count 0 asks for nothing.
    const bool inside = DataProviderMgr::Instance()->WithCurrentWorkout([&](const Workout* workout) {
        if (workout == nullptr) return false;
        const unsigned long total = workout->GetSequences().size();
        const unsigned long end = DataProviderIO::RangeEnd(index, count);
        // Stops at whichever comes first, the list's end or the range's. With 5 sequences, index 3
        // and count 10 the range ends at 13, so sequences 3 and 4 are copied.
        for (unsigned long i = index; i < total && i < end; ++i) {
            const unsigned at = unsigned(i);
            sequences.push_back(InGameSequence{workout->GetSequenceID(at), workout->GetSequenceTime(at)});
        }
        return index < total;
    });
    vesk::Player* player = GetPlayer();
    // Covers both a missing workout and an index past the last sequence. An empty workout ends
    // here too, since index 0 is not below a total of 0.
    if (!inside) return DataProviderIO::NoData(player);
    vesk::ASArray data(player);
    for (const InGameSequence& sequence : sequences) {
        vesk::ASObject object(player);
        InGameSetSequence(object, sequence);
        data.Push(object);
    }
    return DataProviderIO::Data(data);
}

vesk::DataProvider::DataResult DataProviderInGame::Request(unsigned long index, unsigned long count,
                                                           const vesk::ASArray& params) {
    (void)params;
    vesk::Player* player = GetPlayer();
    // There is one current state, so another index or count is refused before the workout is
    // looked at.
    if (index != 0 || count != 1) return DataProviderIO::NoData(player);
    InGameState state;
    // The null test must stay in front: InGameReadState takes a reference and would otherwise be
    // handed a null workout.
    const bool running = DataProviderMgr::Instance()->WithCurrentWorkout(
        [&](const Workout* workout) { return workout != nullptr && InGameReadState(*workout, state); });
    if (!running) return DataProviderIO::NoData(player);

    // The one catalogue entry needed, and the first exercise of a fitness test
    // (the sound system leaves 0s for a workout).
    CData::WorkoutMetaInfo meta;
    // Looked up by the id copied into state, which is empty when the workout has no info.
    WorkoutManager::Instance()->GetWorkoutById(state.workoutId, meta);
    unsigned startMs = 0, durationMs = 0, maxCount = 0;
    CSound::Main::WorkoutTryGetFirstExerciseMs(startMs, durationMs, maxCount);

    vesk::ASArray data(player);
    vesk::ASObject current(player);
    InGameSetSequence(current, state.current);
    // The flag is derived from the sequence id alone: true for exactly "WhiteBlendTransition",
    // false for any other id.
    DataProviderIO::SetBool(current, "WhiteBlend", state.current.id.Compare("WhiteBlendTransition") == 0);
    DataProviderIO::SetString(current, "BaseDir", state.baseDir);
    DataProviderIO::SetNumber(current, "CurrentSequenceTime", state.sequenceTime);
    DataProviderIO::SetNumber(current, "CurrentTime", state.currentTime);
    DataProviderIO::SetNumber(current, "TotalTime", state.totalTime);
    vesk::ASArray intensity(player);
    for (int value : meta.intensities) {
        vesk::ASValue number(player);
        number.Set(double(value));
        intensity.Push(number);
    }
    // Attached after the loop has filled it, so the member is set with its complete contents.
    current.SetVariable("Intensity", intensity);
    DataProviderIO::SetNumber(current, "ExerciseStartMS", startMs);
    DataProviderIO::SetNumber(current, "ExerciseDurationMS", durationMs);
    DataProviderIO::SetNumber(current, "ExerciseMaxCount", maxCount);
    data.Push(current);
    // The answer's length tells the overlay whether something follows: two elements with a next
    // sequence, one without. The second holds only the id and duration.
    if (state.hasNext) {
        vesk::ASObject next(player);
        InGameSetSequence(next, state.next);
        data.Push(next);
    }
    return DataProviderIO::Data(data);
}
