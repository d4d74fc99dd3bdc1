#pragma once
// The workout lists of the menus, declared by the lists script
// "[Scripts]/lists.lua": which lists exist ("initLists"), their name keys
// ("getListNameKey") and the filter that fills each ("getFilter"). The six
// filters are the program's, registered by name before main; the script sees
// their names in the table "ListManager".
//
// Queries before Init, after Exit or for a failed call answer the defaults
// (ScriptQuery). Every sort is stable: equal entries keep catalogue order.
#include <map>
#include <vector>

#include "base/core/Singleton.h"
#include "base/core/String.h"
#include "profile/WorkoutCatalogue.h"
#include "profile/WorkoutVector.h"

class Script;

class ListManager : public Singleton<ListManager, 4> {
public:
    static const char* const s_ScriptPath;  // "[Scripts]/lists.lua"

    class CFilterBase {
    public:
        virtual ~CFilterBase() = default;
        // Entries carry the player's rating and play count (zeros when none).
        virtual void GetValidWorkoutsForList(EProfile::CWorkoutVector& out) const = 0;
    };

    // Keeps the catalogue's workouts that T accepts, sorted by T, at most
    // T::GetMaxNumber() (unsigned: -1 is no limit), appended to out.
    template <class T>
    class CFilterSort : public CFilterBase {
    public:
        void GetValidWorkoutsForList(EProfile::CWorkoutVector& out) const override;

    protected:
        T rule;
    };

    // Rule objects: IsValid, operator() (a before b) and GetMaxNumber.
    struct SFilterShorties {
        bool IsValid(const EProfile::SCatalogueWorkout& w) const { return !w.fitnessTest && w.timeframe < 480; }
        bool operator()(const EProfile::SCatalogueWorkout& a, const EProfile::SCatalogueWorkout& b) const {
            return a.timeframe < b.timeframe;
        }
        unsigned GetMaxNumber() const { return 40; }
    };
    struct SFilterLongies {
        bool IsValid(const EProfile::SCatalogueWorkout& w) const { return !w.fitnessTest && w.timeframe > 900; }
        bool operator()(const EProfile::SCatalogueWorkout& a, const EProfile::SCatalogueWorkout& b) const {
            return a.timeframe > b.timeframe;
        }
        unsigned GetMaxNumber() const { return 40; }
    };
    struct SFilterMoveSupport {
        bool IsValid(const EProfile::SCatalogueWorkout& w) const { return !w.fitnessTest && w.moveSupport; }
        bool operator()(const EProfile::SCatalogueWorkout& a, const EProfile::SCatalogueWorkout& b) const {
            return a.workoutId.Compare(b.workoutId) < 0;
        }
        unsigned GetMaxNumber() const { return unsigned(-1); }
    };
    // The current player's rating, read when the filter runs.
    struct SFilterHighestRanking {
        bool IsValid(const EProfile::SCatalogueWorkout& w) const;
        bool operator()(const EProfile::SCatalogueWorkout& a, const EProfile::SCatalogueWorkout& b) const;
        unsigned GetMaxNumber() const { return 40; }
        static int Rating(const String& workoutId);
    };

    // The received ranking when useReceivedStatistics and it was received,
    // else the player's own ratings of 4 and more.
    class CFilterHighestRanking : public CFilterSort<SFilterHighestRanking> {
    public:
        void GetValidWorkoutsForList(EProfile::CWorkoutVector& out) const override;
    };
    // Replaces out: the received ranking, or every record of the player by
    // play count (fitness tests included, no limit).
    class CFilterMostPlayed : public CFilterBase {
    public:
        void GetValidWorkoutsForList(EProfile::CWorkoutVector& out) const override;
        static bool IsPlayedMore(const EProfile::SWorkoutEntry& a, const EProfile::SWorkoutEntry& b);
    };
    // The 40 most recently booked workouts of the calendar.
    class CFilterLastPlayed : public CFilterBase {
    public:
        void GetValidWorkoutsForList(EProfile::CWorkoutVector& out) const override;
    };

    struct Less {
        bool operator()(const String& a, const String& b) const { return a.Compare(b) < 0; }
    };

    // Registers the six filters.
    ListManager();
    ~ListManager() override;

    // Loads the script (fatal error naming the path when it is missing),
    // exports the filter names and fills `lists` from "initLists".
    static void Init();
    static void Exit();

    String GetListNameKey(const String& listId) const;  // "" for an empty id, no call
    // Runs the filter that "getFilter" names (asked even for an empty id);
    // an unknown name adds nothing.
    void GetValidWorkoutsForList(EProfile::CWorkoutVector& out, const String& listId);

    std::map<String, CFilterBase*, Less> filters;  // static objects, never deleted
    bool useReceivedStatistics = false;
    std::vector<String> lists;  // the list ids, in the script's order

private:
    void Load();
    void Unload();

    Script* script = nullptr;  // owned
};
