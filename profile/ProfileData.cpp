#include "profile/ProfileData.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>

#include "base/memory/MemoryAlignment.h"
#include "base/memory/MemoryHint.h"
#include "base/files/MemoryFile.h"
#include "base/serialization/BinXmlSerializerFromObject.h"
#include "base/serialization/BinXmlSerializerToObject.h"
#include "base/serialization/Serializer.h"
#include "game/services/LotTrcError.h"
#include "platform/os/OSThread.h"
#include "platform/os/OSTime.h"
#include "profile/ProfileSaveBlock.h"
#include "profile/ProfileStorage.h"
#include "profile/Services.h"
#include "profile/TismoAction.h"
#include "profile/WorkoutCatalogue.h"

namespace EProfile {

namespace {
constexpr unsigned kHeapSecondBank = 1;
constexpr char kDefaultNickName[] = "NAME";

unsigned char* NewBuffer(unsigned size) {
    MemoryHint hint(kHeapSecondBank, 0);
    unsigned char* buffer = new (MemoryAlignment{32}) unsigned char[size];
    std::memset(buffer, 0, size);
    return buffer;
}
// A list cut after a load gives the memory of what was cut back: a save
// holding many entries would otherwise keep their room for the session.
template <class Entry>
void GiveBackUnused(std::vector<Entry>& entries) {
    if (entries.capacity() > entries.size()) entries.shrink_to_fit();
}
// Keeps the last entry of each key (same(a, b): equal keys; less(a, b): a's
// key orders before b's), in the order the kept entries had. Sorting indices
// keeps the work n log n for any count a file holds.
template <class Entry, class Less>
void KeepLastOfEachKey(std::vector<Entry>& entries, Less less) {
    const size_t n = entries.size();
    if (n < 2) return;
    std::vector<u32> order(n);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](u32 a, u32 b) { return less(entries[a], entries[b]); });
    std::vector<bool> keep(n, false);
    for (size_t i = 0; i < n; ++i) {
        // Within a run of equal keys the indices ascend: its last is the latest entry.
        if (i + 1 == n || less(entries[order[i]], entries[order[i + 1]])) keep[order[i]] = true;
    }
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!keep[i]) continue;
        if (kept != i) entries[kept] = std::move(entries[i]);
        ++kept;
    }
    entries.erase(entries.begin() + long(kept), entries.end());
}
}  // namespace

void CProfileData::STismoActionCompleted::Serialize(Serializer* serializer) {
    serializer->Update("Action", &action);
    serializer->Update("Submit", &submit);
}

CProfileData::CProfileData()
    : fileName("PROFILE0"),
      saveBlock(NewBuffer(kSaveBlockSize)),
      serializationBuffer(NewBuffer(kSerializationBufferSize)) {}

CProfileData::~CProfileData() {
    delete[] saveBlock;
    delete[] serializationBuffer;
}

void CProfileData::Serialize(Serializer* serializer) {
    Lock lock(*this);
    serializer->SectionBegin("ProfileData");
    profile.Serialize(serializer);
    serializer->SectionEnd();
    serializer->Update("TismoActionsToSubmit", &tismoActionsCompleted, unsigned(STismoAction::kCount));
    serializer->Update("SubmitFlags", &submitFlags);
    serializer->SectionBegin("Options");
    options.Serialize(serializer);
    serializer->SectionEnd();
}

namespace {
void WaitForStorage(ProfileStorage* storage) {
    while (!storage->IsDone()) OSSleepTicks(OSMillisecondsToTicks(1));
}
}  // namespace

void CProfileData::FlushPendingSave() {
    ProfileStorage* storage = ProfileStorage::Instance();
    WaitForStorage(storage);
    String target;
    String current;
    {
        Lock lock(*this);
        if (!savePending && !saveInFlight) return;
        current = fileName;
        target = loadedFileName.Length() > 0 ? loadedFileName : fileName;
        fileName = target;
    }
    Save();
    WaitForStorage(storage);
    // The outcome of that write is recorded by the storage now.
    Save();
    WaitForStorage(storage);
    Lock lock(*this);
    fileName = current;
}

void CProfileData::DropPendingSave() {
    Lock lock(*this);
    savePending = false;
}

void CProfileData::InitAndSync() {
    FlushPendingSave();
    Reset();
    {
        Lock lock(*this);
        // Switching slots drops what the old slot did not save.
        savePending = false;
        saveInFlight = false;
    }
    Load();
    String name;
    {
        Lock lock(*this);
        name = fileName;
        loadedFileName = fileName;
    }
    std::vector<SCatalogueWorkout> workouts;
    CWorkoutCatalogue::CollectAll(workouts);
    for (const SCatalogueWorkout& workout : workouts) {
        if (!workout.fitnessTest) continue;
        bool known = false;
        {
            Lock lock(*this);
            known = profile.bestFitnessTestMap.count(workout.workoutId) != 0;
        }
        if (!known) SetBestFitnessTestResult(workout.workoutId, 0);
    }
}

void CProfileData::Update() {
    bool due = false;
    {
        Lock lock(*this);
        due = savePending || saveInFlight;
    }
    if (due) Save();
}

void CProfileData::Save() {
    ProfileStorage* storage = ProfileStorage::Instance();
    // The block buffer is the saving thread's until the storage is done.
    if (!storage->IsDone()) {
        Lock lock(*this);
        if (savePending) lastSaveResult = SAVE_BUSY;
        return;
    }
    String name;
    {
        Lock lock(*this);
        TakeSaveOutcome(storage);
        if (!savePending) return;
        name = fileName;
        if (std::find(unreadFiles.begin(), unreadFiles.end(), name) != unreadFiles.end()) {
            // Its save is sound: a fresh profile written over it would lose the player's data.
            savePending = false;
            lastSaveResult = SAVE_KEEPS_UNREAD;
            std::fprintf(stderr, "profile: %s not saved: it holds a save that could not be read for want of memory\n",
                         name.c_str());
            return;
        }
    }
    if (storage->CheckError() != 0) {
        Lock lock(*this);
        lastSaveResult = SAVE_REFUSED;
        return;
    }
    {
        Lock lock(*this);
        savePending = false;
        writingRequest = saveRequests.load();
    }
    // A long-time player's profile can outgrow the block: the oldest calendar
    // entries give way, an eighth of them at a time, until the rest fits, but
    // only when the profile fits without its calendar at all: when something
    // else makes it too large, no entry is given up for a save that cannot be
    // stored anyway. A compression the heaps cannot spare says nothing of the
    // size: no entry gives way for it, nor for a writer that could not have
    // its name list.
    u32 length = 0;
    bool written = false;
    bool writerNoRoom = false;
    ProfileSaveBlock::Form form = ProfileSaveBlock::FORM_NONE;
    auto build = [&]() {
        std::memset(saveBlock, 0, kSaveBlockSize);
        std::memset(serializationBuffer, 0, kSerializationBufferSize);
        MemoryFile file(serializationBuffer, kSerializationBufferSize, false);
        {
            BinXmlSerializerFromObject writer(&file);
            writer.SectionBegin("Profile");
            Serialize(&writer);
            writer.SectionEnd();
            written = writer.IsValid();
            writerNoRoom = writer.WasRefusedForRoom();
        }
        length = file.Tell();
        file.Close();
        // A full buffer or a refused name means a cut tree: never stored.
        form = written && length < kSerializationBufferSize
                   ? ProfileSaveBlock::Build(serializationBuffer, length, saveBlock)
                   : ProfileSaveBlock::FORM_NONE;
    };
    unsigned dropped = 0;
    build();
    if (written && form == ProfileSaveBlock::FORM_NONE && !CalendarIsEmpty()) {
        // The same profile with its calendar set aside (and then put back):
        // the lock held throughout, no reader sees it without.
        bool fitsWithoutCalendar = false;
        {
            Lock lock(*this);
            CCalendar calendar;
            SwapCalendar(calendar);
            build();
            SwapCalendar(calendar);
            fitsWithoutCalendar =
                written && (form == ProfileSaveBlock::FORM_ZLIB || form == ProfileSaveBlock::FORM_PLAIN);
        }
        build();
        while (fitsWithoutCalendar && written && form == ProfileSaveBlock::FORM_NONE) {
            const unsigned gone = DropOldestCalendarShare();
            if (gone == 0) break;
            dropped += gone;
            build();
        }
    }
    if (dropped > 0) {
        std::fprintf(stderr, "profile: %s outgrew its save block: the oldest %u calendar entries were dropped\n",
                     name.c_str(), dropped);
    }
    Lock lock(*this);
    if (writerNoRoom) {
        // As for a compression: the next save writes the profile whole.
        std::fprintf(stderr, "profile: %s not saved: no memory to write it now; the file keeps its previous save\n",
                     name.c_str());
        lastSaveResult = SAVE_NO_ROOM;
        return;
    }
    if (!written) {
        std::fprintf(stderr, "profile: %s not saved: more distinct names than binary XML can tag\n", name.c_str());
        lastSaveResult = SAVE_TOO_LARGE;
        return;
    }
    if (form == ProfileSaveBlock::FORM_NO_ROOM) {
        // Not too large: the calendar keeps its entries and the next save writes the profile whole.
        std::fprintf(stderr, "profile: %s not saved: no memory to compress it now; the file keeps its previous save\n",
                     name.c_str());
        lastSaveResult = SAVE_NO_ROOM;
        return;
    }
    if (form == ProfileSaveBlock::FORM_NONE) {
        std::fprintf(stderr, "profile: %s not saved: %u bytes of binary XML fit the save block in no form\n",
                     name.c_str(), unsigned(length));
        lastSaveResult = SAVE_TOO_LARGE;
        return;
    }
    lastSaveResult = form == ProfileSaveBlock::FORM_ZLIB ? SAVE_STORED_ZLIB : SAVE_STORED_PLAIN;
    storage->SaveProfile(saveBlock, kSaveBlockSize, name, ProfileStorage::OPERATING_MODE_ASYNC);
    saveInFlight = true;
    writingFile = name;
}

void CProfileData::TakeSaveOutcome(ProfileStorage* storage) {
    if (!saveInFlight) return;
    saveInFlight = false;
    // A check run since may have cleared the storage's error, and a waited
    // save of another file (the download index) has its own outcome: the
    // save's own outcome says whether the slot holds it.
    const int code = storage->GetLastAsyncSaveResult().code;
    if (code != 0 && code != 2) {
        savePending = true;
        failedRequest = writingRequest;
        failedSaveCode = code;
        ReportStorageProblems();
    } else {
        failedSaveCode = 0;
        // Written over: whatever the file held before is gone.
        damagedFiles.erase(std::remove(damagedFiles.begin(), damagedFiles.end(), writingFile), damagedFiles.end());
    }
}

void CProfileData::RequestSave() {
    Lock lock(*this);
    savePending = true;
    saveRequests.fetch_add(1);
}

bool CProfileData::Load() {
    ProfileStorage* storage = ProfileStorage::Instance();
    // A saving thread may still read the block buffer.
    WaitForStorage(storage);
    std::memset(saveBlock, 0, kSaveBlockSize);
    std::memset(serializationBuffer, 0, kSerializationBufferSize);
    String name;
    {
        Lock lock(*this);
        name = fileName;
    }
    const ProfileStorage::ProfileResult read = storage->LoadProfile(saveBlock, kSaveBlockSize, name);
    ELoadResult result = LOAD_OK;
    ProfileSaveBlock::Info info;
    if (read.code == 2) {
        result = LOAD_NO_SAVED_DATA;
    } else if (read.code != 0) {
        result = LOAD_STORAGE_ERROR;
    } else {
        info = ProfileSaveBlock::Open(saveBlock, serializationBuffer, kSerializationBufferSize);
        if (info.state == ProfileSaveBlock::STATE_NO_ROOM) {
            result = LOAD_NO_ROOM;
        } else if (info.state != ProfileSaveBlock::STATE_OK) {
            result = LOAD_DAMAGED;
            damagedSaveSeen = true;
            // The slot plays on as a fresh profile and the next save writes
            // over the block: a latched error would lose every later workout.
            std::fprintf(stderr, "profile: %s is damaged (%s); a fresh profile takes its place\n", name.c_str(),
                         ProfileSaveBlock::StateName(info.state));
        }
    }
    if (result == LOAD_OK) {
        MemoryFile file(const_cast<u8*>(info.xml), info.xmlSize, false);
        BinXmlSerializerToObject reader(&file);
        file.Close();
        if (reader.WasRefusedForRoom()) {
            result = LOAD_NO_ROOM;
        } else {
            reader.SectionBegin("Profile");
            Serialize(&reader);
            reader.SectionEnd();
            if (reader.WasRefusedForRoom()) {
                // A list left unread: what was read is not the player's profile.
                result = LOAD_NO_ROOM;
                Reset();
            } else {
                ApplyRecordLimits();
            }
        }
    }
    if (result == LOAD_NO_ROOM) {
        std::fprintf(stderr, "profile: %s not read: no memory for it now; the save is kept and not written over\n",
                     name.c_str());
    }
    Lock lock(*this);
    const auto damaged = std::find(damagedFiles.begin(), damagedFiles.end(), name);
    if (result == LOAD_DAMAGED && damaged == damagedFiles.end()) {
        damagedFiles.push_back(name);
    } else if ((result == LOAD_OK || result == LOAD_NO_SAVED_DATA) && damaged != damagedFiles.end()) {
        damagedFiles.erase(damaged);
    }
    // A storage error says nothing of what the file holds.
    const auto unread = std::find(unreadFiles.begin(), unreadFiles.end(), name);
    if (result == LOAD_NO_ROOM && unread == unreadFiles.end()) {
        unreadFiles.push_back(name);
    } else if (result != LOAD_NO_ROOM && result != LOAD_STORAGE_ERROR && unread != unreadFiles.end()) {
        unreadFiles.erase(unread);
    }
    lastLoadResult = result;
    return result == LOAD_OK;
}

CProfileData::ELoadResult CProfileData::GetLastLoadResult() const {
    Lock lock(*this);
    return lastLoadResult;
}

CProfileData::ESaveResult CProfileData::GetLastSaveResult() const {
    Lock lock(*this);
    return lastSaveResult;
}

int CProfileData::ReportStorageProblems() const {
    // No key up yet in this update: the script sees none unless one is set now.
    const bool keyless = !LotTrcError::HasActiveError();
    const int failed = failedSaveCode.load();
    const unsigned failedOf = failedRequest.load();
    if (failed != 0 && failedOf == saveRequests.load()) {
        if (failedOf == shownFailure.load() || keylessSinceShown.load()) {
            shownFailure = failedOf;
            keylessSinceShown = false;
            return ProfileStorage::CheckAndSetError({failed, 0});
        }
        // The message of an earlier failed save is still up: this one's comes
        // after an update without it, so that it opens anew.
        if (keyless) keylessSinceShown = true;
        return 0;
    }
    if (keyless) keylessSinceShown = true;
    if (damagedSaveSeen.load()) return ProfileStorage::CheckAndSetError({3, 0});
    return 0;
}

void CProfileData::StartNewSaveData() {
    ProfileStorage* storage = ProfileStorage::Instance();
    WaitForStorage(storage);
    std::vector<String> files;
    {
        Lock lock(*this);
        // A save of a damaged file that has ended settles it first: one
        // written whole holds the player's data, which stays.
        TakeSaveOutcome(storage);
        files = damagedFiles;
    }
    damagedSaveSeen = false;
    for (const String& file : files) {
        // The block buffer is free: the storage is idle and the profile's
        // saves run on this thread. All zeros: a slot never saved.
        std::memset(saveBlock, 0, kSaveBlockSize);
        const ProfileStorage::ProfileResult written =
            storage->SaveProfile(saveBlock, kSaveBlockSize, file, ProfileStorage::OPERATING_MODE_WAIT);
        if (written.code != 0) {
            std::fprintf(stderr, "profile: %s is damaged and could not be written over (%d)\n", file.c_str(),
                         written.code);
            continue;
        }
        Lock lock(*this);
        damagedFiles.erase(std::remove(damagedFiles.begin(), damagedFiles.end(), file), damagedFiles.end());
    }
}

void CProfileData::SaveNewProfileToDisc() { RequestSave(); }

void CProfileData::Reset() {
    {
        Lock lock(*this);
        profile = SProfile();
        profile.nickName = kDefaultNickName;
        options = SOptions();
        submitFlags = 0;
    }
    // The first goal starts on the fresh record, outside the lock: it asks
    // the goals script, whose natives read the player.
    const std::vector<String>& goals = GoalManager::Instance()->goals;
    SGoal goal(goals.empty() ? String() : goals.front());
    // No points yet (the goal may read another player object than this one).
    goal.focusPointsAtStart1 = 0;
    goal.focusPointsAtStart2 = 0;
    Lock lock(*this);
    profile.goal = goal;
}

bool CProfileData::IsSavePending() const {
    Lock lock(*this);
    return savePending;
}

SProfile CProfileData::GetProfileData() const {
    Lock lock(*this);
    return profile;
}

String CProfileData::GetNickName() const {
    Lock lock(*this);
    return profile.nickName;
}

void CProfileData::SetNickName(const String& name) {
    Lock lock(*this);
    profile.nickName = name;
}

bool CProfileData::IsFemale() const {
    Lock lock(*this);
    return profile.female;
}

int CProfileData::GetAge() const {
    Lock lock(*this);
    return profile.age;
}

float CProfileData::GetWeight() const {
    Lock lock(*this);
    return profile.weight;
}

float CProfileData::GetBodySize() const {
    Lock lock(*this);
    return profile.bodySize;
}

SFocusPoints CProfileData::GetFocusPoints() const {
    Lock lock(*this);
    return profile.focusPoints;
}

SGoal CProfileData::GetGoal() const {
    Lock lock(*this);
    return profile.goal;
}

void CProfileData::SetGoal(const SGoal& goal) {
    Lock lock(*this);
    profile.goal = goal;
    submitFlags |= SUBMIT_GOAL;
}

CGoalList CProfileData::GetGoalHistory() const {
    Lock lock(*this);
    return profile.goalHistory;
}

CWeightHistory CProfileData::GetWeightHistory() const {
    Lock lock(*this);
    return profile.weightHistory;
}

SOptions CProfileData::GetOptions() const {
    Lock lock(*this);
    return options;
}

void CProfileData::SetOptions(const SOptions& newOptions) {
    Lock lock(*this);
    options = newOptions;
}

CRelationshipList CProfileData::GetRelationshipList() const {
    Lock lock(*this);
    return relationshipList;
}

SProfile CProfileData::GetFriendsProfile() const {
    Lock lock(*this);
    return friendsProfile;
}

Time CProfileData::GetTimeStamp() const {
    Lock lock(*this);
    return profile.timeStamp;
}

void CProfileData::SetTimeStamp(const Time& time) {
    Lock lock(*this);
    profile.timeStamp = time;
}

void CProfileData::SetSequentialNumber(unsigned number) {
    Lock lock(*this);
    profile.sequentialNumber = number;
}

unsigned CProfileData::GetSubmitFlags() const {
    Lock lock(*this);
    return submitFlags;
}

std::vector<CProfileData::STismoActionCompleted> CProfileData::GetTismoActionsCompleted() const {
    Lock lock(*this);
    return tismoActionsCompleted;
}

SWorkout CProfileData::GetWorkout(const String& workoutId) const {
    Lock lock(*this);
    SWorkout workout;
    profile.workoutRatings.Find(workoutId, workout);
    return workout;
}

void CProfileData::GetAllWorkouts(CWorkoutVector& out) const {
    Lock lock(*this);
    out = profile.workoutRatings;
}

void CProfileData::GetWorkouts(CWorkoutVector& out) const {
    // One copy, into the caller's vector; the catalogue is asked outside the lock.
    {
        Lock lock(*this);
        out = profile.workoutRatings;
    }
    SCatalogueWorkout workout;
    out.erase(std::remove_if(out.begin(), out.end(),
                             [&](const SWorkoutEntry& entry) { return !CWorkoutCatalogue::Find(entry.workoutId, workout); }),
              out.end());
}

void CProfileData::SetBestFitnessTestResult(const String& workoutId, int value) {
    Lock lock(*this);
    profile.bestFitnessTestMap[workoutId] = value;
    submitFlags |= SUBMIT_BEST_FITNESS_TEST_MAP;
}

int CProfileData::GetBestFitnessTestResult(const String& workoutId) const {
    Lock lock(*this);
    const auto found = profile.bestFitnessTestMap.find(workoutId);
    return found == profile.bestFitnessTestMap.end() ? 0 : found->second;
}

std::map<String, int> CProfileData::GetBestFitnessTestResultMap() const {
    Lock lock(*this);
    return profile.bestFitnessTestMap;
}

void CProfileData::UpdateFriendsProfile(unsigned) {
    Lock lock(*this);
    friendsProfile = SProfile();
    friendPlayerId = 0;
}

void CProfileData::RegisterOnSwitchOnlineState(const std::function<void(bool)>& callback) {
    Lock lock(*this);
    onlineStateCallback = callback;
}

bool CProfileData::IsFriendProfilePending() const {
    Lock lock(*this);
    return friendProfilePending;
}

unsigned CProfileData::GetFriendPlayerId() const {
    Lock lock(*this);
    return friendPlayerId;
}

bool CProfileData::IsNetworkConnected() const {
    Lock lock(*this);
    return networkConnected;
}

bool CProfileData::IsRewardServiceConnected() const {
    Lock lock(*this);
    return rewardServiceConnected;
}

void CProfileData::AddToCalendar(const SDate& date, const String& workoutId, const SFocusPoints& points,
                                 bool finished, bool usedMove) {
    Lock lock(*this);
    const String key = date.MonthKey();
    SCalendarEntry entry;
    entry.date = date.ToString();
    entry.workoutId = workoutId;
    entry.finished = finished;
    entry.usedMove = usedMove;
    entry.focusPoints = points;
    CCalendarMonth& month = profile.calendar[key];
    const bool needsSort = !month.content.empty() && month.content.back().date.Compare(entry.date) > 0;
    month.content.push_back(entry);
    month.toSubmit = true;
    ClipCalendar();
    if (needsSort) profile.calendar[key].Sort();
}

bool CProfileData::CalendarIsEmpty() const {
    Lock lock(*this);
    return profile.calendar.empty();
}

void CProfileData::SwapCalendar(CCalendar& other) {
    Lock lock(*this);
    profile.calendar.swap(other);
}

unsigned CProfileData::DropOldestCalendarShare() {
    Lock lock(*this);
    CCalendar& calendar = profile.calendar;
    const unsigned count = calendar.CountEntries();
    long left = long(std::max(1u, count / 8));
    unsigned removed = 0;
    // Months left without entries go too: they are stored all the same.
    while (!calendar.empty() && (left > 0 || calendar.begin()->second.content.empty())) {
        auto oldest = calendar.begin();
        CCalendarMonth& month = oldest->second;
        month.Sort();
        const long cut = std::min(left, long(month.content.size()));
        month.content.erase(month.content.begin(), month.content.begin() + cut);
        left -= cut;
        removed += unsigned(cut);
        if (month.content.empty()) {
            calendar.erase(oldest);
            if (removed == 0) removed = 1;  // an empty month counts: the walk goes on
        }
    }
    return removed;
}

void CProfileData::ApplyRecordLimits() {
    Lock lock(*this);
    KeepLastOfEachKey(profile.workoutRatings, [](const SWorkoutEntry& a, const SWorkoutEntry& b) {
        return a.workoutId.Compare(b.workoutId) < 0;
    });
    GiveBackUnused(profile.workoutRatings);
    CWeightHistory& weights = profile.weightHistory;
    KeepLastOfEachKey(weights, [](const SWeightEntry& a, const SWeightEntry& b) { return a.date.Compare(b.date) < 0; });
    if (weights.size() > CWeightHistory::kMaxEntries) {
        weights.erase(weights.begin(), weights.begin() + long(weights.size() - CWeightHistory::kMaxEntries));
    }
    GiveBackUnused(weights);
    CGoalList& goals = profile.goalHistory;
    if (goals.size() > CGoalList::kMaxGoals) {
        goals.Sort();
        goals.erase(goals.begin(), goals.begin() + long(goals.size() - CGoalList::kMaxGoals));
    }
    GiveBackUnused(goals);
    ClipCalendar();
    for (auto& entry : profile.calendar) GiveBackUnused(entry.second.content);
    KeepLastOfEachKey(tismoActionsCompleted, [](const STismoActionCompleted& a, const STismoActionCompleted& b) {
        return a.action.Compare(b.action) < 0;
    });
    GiveBackUnused(tismoActionsCompleted);
}

void CProfileData::ClipCalendar() {
    Lock lock(*this);
    CCalendar& calendar = profile.calendar;
    long excess = long(calendar.CountEntries()) - long(CCalendar::kMaxEntries);
    while (excess > 0 && !calendar.empty()) {
        auto oldest = calendar.begin();
        CCalendarMonth& month = oldest->second;
        month.Sort();
        const long removed = std::min(excess, long(month.content.size()));
        month.content.erase(month.content.begin(), month.content.begin() + removed);
        excess -= removed;
        if (month.content.empty()) calendar.erase(oldest);
    }
}

void CProfileData::SetFitnessTestValueReachedAt(const SDate& date, const String& workoutId, bool finished,
                                                bool usedMove, int value) {
    Lock lock(*this);
    const auto month = profile.calendar.find(date.MonthKey());
    if (month == profile.calendar.end()) return;
    std::vector<SCalendarEntry>& content = month->second.content;
    for (auto entry = content.rbegin(); entry != content.rend(); ++entry) {
        SDate entryDate;
        entryDate.FromString(entry->date);
        if (entryDate == date && entry->workoutId.Compare(workoutId) == 0 && entry->finished == finished &&
            entry->usedMove == usedMove) {
            entry->fitnessTestResult = value;
            return;
        }
    }
}

CCalendarMonth CProfileData::GetCalendarMonth(const SDate& date) const {
    Lock lock(*this);
    return profile.calendar.GetMonth(date);
}

SDate CProfileData::GetCalendarStartMonth() const {
    Lock lock(*this);
    SDate start;
    profile.calendar.GetCalendarStartMonth(start);
    return start;
}

void CProfileData::CollectLastWorkoutsFromCalendar(int count, CWorkoutVector& out) const {
    Lock lock(*this);
    profile.calendar.CollectLastWorkoutsFromCalendar(count, profile.workoutRatings, out);
}

void CProfileData::CollectLastWorkoutsOfTypeFromCalendar(int count, const String& workoutId,
                                                         std::vector<SCalendarEntry>& out) const {
    Lock lock(*this);
    profile.calendar.CollectLastWorkoutsOfTypeFromCalendar(count, workoutId, out);
}

bool CProfileData::CheckCalendarFor(CCalendarFilterCheckFirstFitnessTest* filter) const {
    bool found = false;
    {
        Lock lock(*this);
        found = profile.calendar.CheckCalendarFor(*filter);
    }
    delete filter;
    return found;
}

void CProfileData::AddToWeightHistory(const SDate& date, float weight) {
    Lock lock(*this);
    CWeightHistory& history = profile.weightHistory;
    const String text = date.ToString();
    auto found = std::find_if(history.begin(), history.end(),
                              [&](const SWeightEntry& entry) { return entry.date.Compare(text) == 0; });
    if (found != history.end()) {
        found->weight = weight;
    } else {
        history.push_back(SWeightEntry{text, weight});
    }
    submitFlags |= SUBMIT_WEIGHT_HISTORY;
    if (history.size() > CWeightHistory::kMaxEntries) {
        history.erase(history.begin(), history.begin() + long(history.size() - CWeightHistory::kMaxEntries));
    }
}

}  // namespace EProfile
