/*
 * Answers questions about workouts and localised texts through functions installed at run time, so
 * the callers here need not know where the data comes from. The setters replace the stored
 * functions, and the queries test them before calling, giving false, nothing or an empty text when
 * none is set. CatalogueWorkoutFromMeta fills the record these queries pass around.
 */
#include "profile/WorkoutCatalogue.h"

#include "workout/data/WorkoutMetaInfo.h"

namespace EProfile {

namespace {
struct Hooks {
    CWorkoutCatalogue::Lookup lookup;
    CWorkoutCatalogue::Collect collect;
    CWorkoutCatalogue::Walk walk;
    CWorkoutCatalogue::LocaText text;
};

Hooks& TheHooks() {
    // Built on the first call, so a setter may run even while other static objects are still being
    // constructed.
    static Hooks hooks;
    return hooks;
}
}  // namespace

int SCatalogueWorkout::GetValueToReach(unsigned age, bool female) const {
    for (const SValueToReach& value : valuesToReach) {
        // The comparison is strict: with brackets 30, 40 and 50, age 30 takes the 40 bracket and
        // age 50 finds none.
        if (value.age > age) return female ? value.valueFemale : value.valueMale;
    }
    return 0;
}

bool CWorkoutCatalogue::Find(const String& workoutId, SCatalogueWorkout& out) {
    const Lookup& lookup = TheHooks().lookup;
    return lookup && lookup(workoutId, out);
}

void CWorkoutCatalogue::CollectAll(std::vector<SCatalogueWorkout>& out) {
    const Collect& collect = TheHooks().collect;
    if (collect) collect(out);
}

void CWorkoutCatalogue::ForEach(const Visit& visit) {
    const Walk& walk = TheHooks().walk;
    if (walk) {
        walk(visit);
        return;
    }
    // Without a walk, the visitor gets references into this local copy, so it must not keep them
    // after its call.
    std::vector<SCatalogueWorkout> all;
    CollectAll(all);
    for (const SCatalogueWorkout& workout : all) visit(workout);
}

void CWorkoutCatalogue::CollectAllIds(std::vector<String>& out) {
    ForEach([&out](const SCatalogueWorkout& workout) { out.push_back(workout.workoutId); });
}

String CWorkoutCatalogue::GetTextForLocaId(unsigned long id) {
    const LocaText& text = TheHooks().text;
    return text ? text(id) : String();
}

void CWorkoutCatalogue::SetLookup(Lookup lookup) { TheHooks().lookup = std::move(lookup); }

void CWorkoutCatalogue::SetCollect(Collect collect) { TheHooks().collect = std::move(collect); }

void CWorkoutCatalogue::SetWalk(Walk walk) { TheHooks().walk = std::move(walk); }

void CWorkoutCatalogue::SetLocaText(LocaText text) { TheHooks().text = std::move(text); }

void CatalogueWorkoutFromMeta(const CData::WorkoutMetaInfo& meta, SCatalogueWorkout& out) {
    out.workoutId = meta.GetWorkoutID();
    out.classId = meta.classID;
    out.fitnessTest = meta.IsFitnessTest();
    out.focusCategory = meta.IsFitnessTest() ? meta.fitnessTestCategory : 0;
    for (int category = 0; category < FOCUS_CATEGORY_COUNT; ++category) {
        out.points.Set(category, meta.GetFocusPoints(CData::SFocusPointCategoryDef::Enum(category)));
    }
    out.objectNameKey = meta.objectNameKey;
    out.fitnessLevel = meta.fitnessLevel;
    out.timeframe = meta.timeframe;
    out.moveSupport = meta.moveSupport;
    // The caller may reuse one record for several workouts; without clearing, brackets of the
    // previous one would stay in front.
    out.valuesToReach.clear();
    for (const auto& value : meta.GetFitnessTestValuesToReach().GetValues()) {
        out.valuesToReach.push_back({value.age, value.valueMale, value.valueFemale});
    }
}

}  // namespace EProfile
