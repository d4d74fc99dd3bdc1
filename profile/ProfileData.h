#pragma once
// One player's profile: the player record, the options, the completed
// online-rewards actions and the online shell's state, under one recursive
// lock. Every accessor takes the lock and returns a copy, so the getters are
// safe from any thread; an operation may take the lock again while holding it.
//
#include <atomic>
#include <functional>
#include <map>
#include <vector>

#include "base/core/String.h"
#include "base/core/Time.h"
#include "base/threads/Mutex.h"
#include "profile/Date.h"
#include "profile/Options.h"
#include "profile/Profile.h"
#include "profile/RelationshipList.h"

class ProfileStorage;
class Serializer;

namespace EProfile {

// SubmitFlags: which parts of the record changed since the last report to the
// online service. 0x400 and 0x800 are never set.
enum ESubmitFlag : unsigned {
    SUBMIT_FEMALE = 0x1,
    SUBMIT_WEIGHT = 0x2,
    SUBMIT_FINISHED_WORKOUTS = 0x4,
    SUBMIT_ABORTED_WORKOUTS = 0x8,
    SUBMIT_FINISHED_WORKOUTS_MOVE = 0x10,
    SUBMIT_ABORTED_WORKOUTS_MOVE = 0x20,
    SUBMIT_BODY_SIZE = 0x40,
    SUBMIT_LAST_FITNESS_TEST_DATE = 0x80,
    SUBMIT_FOCUS_POINTS = 0x100,
    SUBMIT_WORKOUT_RATINGS = 0x200,
    SUBMIT_GOAL = 0x1000,
    SUBMIT_GOAL_HISTORY = 0x2000,
    SUBMIT_BEST_FITNESS_TEST_MAP = 0x4000,
    SUBMIT_TOTAL_WORKOUT_TIME = 0x8000,
    SUBMIT_WEIGHT_HISTORY = 0x10000,
};

class CProfileData {
public:
    static constexpr unsigned kSaveBlockSize = 65536;
    // Holds the binary XML of a profile at every container limit (5000
    // calendar entries each in a month of its own, 1000 weights, 100 goals,
    // measured by the save-block tests) with room to spare.
    static constexpr unsigned kSerializationBufferSize = 2097152;

    // Why the last Load answered as it did. LOAD_NO_ROOM: the block is sound
    // (magic, offset, checksum) but the heaps could not spare what reading it
    // takes at that moment; it is not damaged and stays as it is.
    enum ELoadResult { LOAD_NONE, LOAD_OK, LOAD_NO_SAVED_DATA, LOAD_STORAGE_ERROR, LOAD_DAMAGED, LOAD_NO_ROOM };
    // What the last Save did. SAVE_KEEPS_UNREAD: the file holds a save that
    // could not be read for want of memory; nothing is written over it.
    // SAVE_NO_ROOM: the heaps could not spare the writing (the binary XML's
    // name list), or the compression and the plain form does not fit; nothing
    // is stored and nothing of the profile given up.
    enum ESaveResult {
        SAVE_NONE,
        SAVE_BUSY,
        SAVE_REFUSED,
        SAVE_STORED_ZLIB,
        SAVE_STORED_PLAIN,
        SAVE_TOO_LARGE,
        SAVE_KEEPS_UNREAD,
        SAVE_NO_ROOM
    };

    // One completed online-rewards action; Submit: still to be reported.
    struct STismoActionCompleted {
        String action;  // the action's code
        bool submit = true;
        void Serialize(Serializer* serializer);
    };

    CProfileData();
    virtual ~CProfileData();
    CProfileData(const CProfileData&) = delete;
    CProfileData& operator=(const CProfileData&) = delete;

    // The saved key tree, under the lock for the whole run (the caller opens
    // the enclosing "Profile" section).
    void Serialize(Serializer* serializer);

    // Slots and lifetime.
    // Reset, then the current file's profile. A save still pending for the
    // file loaded before goes there first. A damaged block keeps the fresh
    // profile, is reported (ReportStorageProblems), and is written over by the
    // player's OK to it (StartNewSaveData) or the next save of its file. Every
    // catalogue fitness test never done gets the best value 0.
    void InitAndSync();
    // Writes a pending save to the file it belongs to and waits until the
    // storage has finished with the block buffer.
    void FlushPendingSave();
    // Forgets a save requested but not yet handed to the storage (the game
    // leaves for a system menu and never gets to write it); one the storage
    // is writing goes on.
    void DropPendingSave();
    void Update();
    // SaveToDisc is the player's (it numbers saves across slots).
    void SaveNewProfileToDisc();
    // A fresh record named "NAME", the first goal of the goal list, default
    // options, no submit flags; actions, friends and the friend's record stay.
    void Reset();
    bool IsSavePending() const;
    // Builds the save block and hands it to the storage's saving thread.
    // While the storage is busy, or refuses after a recorded failure, the
    // save stays pending; a write that fails later makes it pending again.
    // A profile too large for the block is not stored (logged).
    void Save();
    // Reads the current file's block into the profile; false (the profile
    // unchanged) when there is none, the storage fails or the block is
    // damaged (the file is then listed as damaged until it is written over).
    // False too when the heaps cannot spare the reading (LOAD_NO_ROOM): the
    // profile is unchanged (as Reset leaves it when the heaps gave out
    // partway through the reading), and the file is kept from every save
    // until a later load of it settles what it holds.
    bool Load();
    ELoadResult GetLastLoadResult() const;
    ESaveResult GetLastSaveResult() const;
    // Keeps the player told of what the storage's own check cannot see; run
    // every frame after the storage's check. While the latest save asked for
    // (SaveToDisc, SaveNewProfileToDisc) has failed in the background, its
    // message key (of the storage's table) is up; the writes made again for
    // it keep it up until one succeeds. A later save asked for takes it down
    // until that one fails too, so every failed save is a message of its
    // own: its key comes up only after one frame without it. A damaged block
    // found by a load keeps "nand_07" up until StartNewSaveData. 1 when a key
    // was set.
    int ReportStorageProblems() const;
    // The player's OK to "nand_07": every file a load found damaged is written
    // over with new save data (the empty block of an unused slot) now, and
    // its message goes. A file whose writing fails stays listed (the storage's
    // failure has its own message).
    void StartNewSaveData();

    // Accessors: each under the lock, returning copies.
    SProfile GetProfileData() const;
    String GetNickName() const;
    void SetNickName(const String& name);
    bool IsFemale() const;
    int GetAge() const;
    float GetWeight() const;
    float GetBodySize() const;
    SFocusPoints GetFocusPoints() const;
    SGoal GetGoal() const;
    void SetGoal(const SGoal& goal);  // sets SUBMIT_GOAL
    CGoalList GetGoalHistory() const;
    CWeightHistory GetWeightHistory() const;
    SOptions GetOptions() const;
    void SetOptions(const SOptions& newOptions);
    CRelationshipList GetRelationshipList() const;
    SProfile GetFriendsProfile() const;
    Time GetTimeStamp() const;
    void SetTimeStamp(const Time& time);
    void SetSequentialNumber(unsigned number);
    unsigned GetSubmitFlags() const;
    std::vector<STismoActionCompleted> GetTismoActionsCompleted() const;
    // {Rating, PlayCount} of the player's record; {0, 0} when none.
    SWorkout GetWorkout(const String& workoutId) const;
    // The player's records of the workouts the catalogue knows.
    void GetWorkouts(CWorkoutVector& out) const;
    // Every record of the player, as GetWorkout reads them.
    void GetAllWorkouts(CWorkoutVector& out) const;
    void SetBestFitnessTestResult(const String& workoutId, int value);  // sets SUBMIT_BEST_FITNESS_TEST_MAP
    int GetBestFitnessTestResult(const String& workoutId) const;       // 0 when none
    std::map<String, int> GetBestFitnessTestResultMap() const;

    // Calendar, each under the lock.
    void AddToCalendar(const SDate& date, const String& workoutId, const SFocusPoints& points, bool finished,
                       bool usedMove);
    // Stores value into the date's latest entry of that workout with those
    // flags; nothing when there is none.
    void SetFitnessTestValueReachedAt(const SDate& date, const String& workoutId, bool finished, bool usedMove,
                                      int value);
    CCalendarMonth GetCalendarMonth(const SDate& date) const;  // a copy; empty when none
    SDate GetCalendarStartMonth() const;
    void CollectLastWorkoutsFromCalendar(int count, CWorkoutVector& out) const;
    void CollectLastWorkoutsOfTypeFromCalendar(int count, const String& workoutId,
                                               std::vector<SCalendarEntry>& out) const;
    // Takes the filter (made with new) and deletes it.
    bool CheckCalendarFor(CCalendarFilterCheckFirstFitnessTest* filter) const;
    // Removes the oldest entries of the whole calendar beyond 5000.
    void ClipCalendar();
    // Removes the oldest eighth of the calendar's entries (at least one) and
    // the months left empty; the number removed (an emptied month counts one
    // when no entry went), 0 when the calendar was empty.
    unsigned DropOldestCalendarShare();
    bool CalendarIsEmpty() const;
    // Exchanges the calendar with `other` (no copy): the save weighs the
    // profile without it.
    void SwapCalendar(CCalendar& other);

    // Weight history: one entry per date (a second weighing replaces the
    // first), at most 1000 (the earliest appended go first). Sets
    // SUBMIT_WEIGHT_HISTORY.
    void AddToWeightHistory(const SDate& date, float weight);

    // Online shell: the state is set by the construction only.
    void UpdateFriendsProfile(unsigned playerId);
    void SendToNetwork(bool) {}
    void RegisterOnSwitchOnlineState(const std::function<void(bool)>& callback);
    bool IsFriendProfilePending() const;
    unsigned GetFriendPlayerId() const;  // the held friend record's player id
    bool IsNetworkConnected() const;
    bool IsRewardServiceConnected() const;

    String fileName;      // the storage file of the current slot, "PROFILE0"
    bool online = false;  // set only by the construction

protected:
    // RAII hold of profileLock.
    class Lock {
    public:
        explicit Lock(const CProfileData& data) : mutex(data.profileLock) { mutex.Lock(); }
        ~Lock() { mutex.Unlock(); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        Mutex& mutex;
    };

    // What a save file holds, cut to the records' own limits as booking keeps
    // them: one rating per workout id and one weight per date (a later entry
    // wins), at most 1000 weights, 100 goals and 5000 calendar entries (the
    // oldest go first), one completed action per code.
    void ApplyRecordLimits();
    // A save asked for: it is numbered, and carried out by the next Update.
    void RequestSave();
    // With the storage idle and the lock held: the outcome of the save handed
    // to it, when one is.
    void TakeSaveOutcome(ProfileStorage* storage);

    // Both 32-byte aligned in the second memory bank, zero-filled.
    unsigned char* saveBlock;
    unsigned char* serializationBuffer;
    SProfile profile;
    std::vector<STismoActionCompleted> tismoActionsCompleted;  // one per action code; Reset keeps it
    unsigned submitFlags = 0;
    SOptions options;
    CRelationshipList relationshipList;
    SProfile friendsProfile;
    unsigned friendPlayerId = 0;
    bool friendProfilePending = false;
    bool networkConnected = true;
    bool rewardServiceConnected = true;
    std::function<void(bool)> onlineStateCallback;  // stored, never called here
    bool savePending = false;
    bool saveInFlight = false;  // handed to the storage, outcome not yet seen
    String loadedFileName;  // the file the record came from (InitAndSync)
    // Files whose sound block could not be read for want of memory: no save
    // writes over them (a handful at most: the slots a load was asked for).
    std::vector<String> unreadFiles;
    // The failing outcome of the last background save; code 0 once one succeeds.
    // Atomic: the frame reads both without the profile lock, which a loading
    // thread may hold.
    std::atomic<int> failedSaveCode{0};
    // Saves asked for, numbered from 1; the number the save in flight carries
    // and the one whose writing failed last. The frame's report reads them
    // without the lock, as the code above.
    std::atomic<unsigned> saveRequests{0};
    unsigned writingRequest = 0;
    String writingFile;  // the file of the save in flight
    std::atomic<unsigned> failedRequest{0};
    // The report's own: the request whose failure it showed last, and whether
    // an update without any message key has come since.
    mutable std::atomic<unsigned> shownFailure{0};
    mutable std::atomic<bool> keylessSinceShown{true};
    std::vector<String> damagedFiles;  // read damaged and not yet written over
    std::atomic<bool> damagedSaveSeen{false};  // a load met a damaged block; no OK to it since
    ELoadResult lastLoadResult = LOAD_NONE;
    ESaveResult lastSaveResult = SAVE_NONE;
    mutable Mutex profileLock;
};

}  // namespace EProfile
