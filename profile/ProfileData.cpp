#include "profile/ProfileData.h"

#include <algorithm>
#include <cstring>

#include "base/memory/MemoryAlignment.h"
#include "base/memory/MemoryHint.h"
#include "base/serialization/Serializer.h"
#include "profile/Services.h"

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
    serializer->Update("TismoActionsToSubmit", &tismoActionsCompleted);
    serializer->Update("SubmitFlags", &submitFlags);
    serializer->SectionBegin("Options");
    options.Serialize(serializer);
    serializer->SectionEnd();
}

void CProfileData::InitAndSync() { Reset(); }

void CProfileData::Update() {
    if (IsSavePending()) Save();
}

// Stores nothing yet: the save block and its storage are not here.
void CProfileData::Save() {
    Lock lock(*this);
    savePending = false;
}

bool CProfileData::Load() { return false; }

void CProfileData::SaveNewProfileToDisc() {
    Lock lock(*this);
    savePending = true;
}

void CProfileData::Reset() {
    Lock lock(*this);
    profile = SProfile();
    profile.nickName = kDefaultNickName;
    const std::vector<String>& goals = GoalManager::Instance()->goals;
    profile.goal = SGoal(goals.empty() ? String() : goals.front());
    options = SOptions();
    submitFlags = 0;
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
