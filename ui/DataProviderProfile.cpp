/*
 * Gives the movie the player's profile together with the current goal, and writes edits back.
 * Replace gathers the members it can read into local values plus a bit mask, and passes both to
 * the profile in a single call before saving and sending it. The longer Request overloads check
 * the index and then use the one-argument form.
 */
#include "ui/DataProviderProfile.h"

#include <cfloat>

#include "profile/PlayerProfile.h"
#include "ui/DataProviderHelper.h"
#include "ui/DataProviderIO.h"

namespace {

// The SetProfile mask bits of the members found.
enum : unsigned {
    // One bit each, so they combine freely: an edit with only Age and Weight gives 0x2 | 0x8 =
    // 0xA.
    kProfileFemale = 0x1,
    kProfileAge = 0x2,
    kProfileBodySize = 0x4,
    kProfileWeight = 0x8,
    kProfileGoal = 0x10,
};

float ProfileNarrow(double value) {
    // A double beyond the float range has no defined conversion, so it is held at the largest
    // float of its sign.
    if (value > FLT_MAX) return FLT_MAX;
    if (value < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(value);
}

}  // namespace

std::int32_t DataProviderProfile::GetLength() { return 1; }

vesk::DataProvider::DataResult DataProviderProfile::Request(unsigned long index) {
    (void)index;
    vesk::Player* player = GetPlayer();
    const EProfile::CPlayerProfile* profile = EProfile::CPlayerProfile::GetInstance();
    if (profile == nullptr) return DataProviderIO::NoData(player);
    vesk::ASObject item(player);
    vesk::ASObject profileObject(player);
    profile->ToObject(profileObject);
    item.SetVariable("Profile", profileObject);
    vesk::ASObject goal(player);
    // Only the goal's id is taken from the profile; the helper fills the object from it.
    DataProviderHelper::Goal::ToObject(profile->GetGoal().id, goal);
    item.SetVariable("Goal", goal);
    vesk::ASArray answer(player);
    answer.Push(item);
    return DataProviderIO::Data(answer);
}

vesk::DataProvider::DataResult DataProviderProfile::Request(unsigned long index, unsigned long count) {
    (void)count;
    // Stricter than the one-argument form: Request(3) answers with the profile, Request(3, 1) with
    // no data.
    if (index != 0) return DataProviderIO::NoData(GetPlayer());
    return Request(0);
}

vesk::DataProvider::DataResult DataProviderProfile::Request(unsigned long index, unsigned long count,
                                                            const vesk::ASArray& params) {
    (void)params;
    return Request(index, count);
}

std::int32_t DataProviderProfile::Replace(unsigned long index, const vesk::ASObject& item) {
    EProfile::CPlayerProfile* profile = EProfile::CPlayerProfile::GetInstance();
    vesk::Player* player = item.GetPlayer();
    if (index != 0 || profile == nullptr || player == nullptr) return -1;
    // A member missing or of another type leaves its part as it is.
    bool female = false;
    double age = 0, bodySize = 0, weight = 0;
    String goalId("");
    unsigned mask = 0;
    vesk::ASValue value(player);
    vesk::ASObject edit(player);
    vesk::ASValue::ValueType type = vesk::ASValue::kOther;
    // The steps run left to right and stop at the first failure, so edit is read only once it
    // holds an object. Otherwise the mask stays 0.
    if (!item.GetVariable("Profile", value).HasFailed() && !value.GetType(type).HasFailed() &&
        type == vesk::ASValue::kObject && !value.Get(edit).HasFailed()) {
        if (DataProviderIO::TryGetBool(edit, "Female", female)) mask |= kProfileFemale;
        if (DataProviderIO::TryGetNumber(edit, "Age", age)) mask |= kProfileAge;
        if (DataProviderIO::TryGetNumber(edit, "BodySize", bodySize)) mask |= kProfileBodySize;
        if (DataProviderIO::TryGetNumber(edit, "Weight", weight)) mask |= kProfileWeight;
        if (DataProviderIO::TryGetString(edit, "GoalID", goalId)) mask |= kProfileGoal;
    }
    // Members that were not found are passed as false, 0 or an empty string. Their clear mask bits
    // are what tells them from real values, so a new member needs a bit of its own.
    profile->SetProfile(female, DataProviderIO::ToInt(age), ProfileNarrow(bodySize), ProfileNarrow(weight), goalId,
                        mask);
    // Runs with a mask of 0 too, and so does the sending after it.
    profile->SaveToDisc();
    profile->SendToNetwork(true);
    return 0;
}
