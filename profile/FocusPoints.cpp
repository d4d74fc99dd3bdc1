/*
 * Keeps one counter per focus category and adds, compares, ranks and stores them. Access by
 * category checks the number first, while the whole-object operations loop over the fixed slots.
 * Both ways of adding share one wrapping sum, so extreme stored values cannot overflow.
 */
#include "profile/FocusPoints.h"

#include "base/serialization/Serializer.h"

namespace EProfile {

namespace {
// Indexed by category number, so the order must follow EFocusCategory. Serialize uses the first
// six as keys; index 6 has a name but no counter.
const char* const kCategoryNames[] = {"Cardio",        "Flexibility",  "Balance", "UpperStrength",
                                      "CoreStrength", "LowerStrength", "Weight"};

bool IsCategory(int category) { return category >= 0 && category < FOCUS_CATEGORY_COUNT; }

// Stored counters come from save files: sums wrap instead of overflowing.
int WrapAdd(int a, int b) { return int(unsigned(a) + unsigned(b)); }
}  // namespace

int SFocusPoints::Get(int category) const { return IsCategory(category) ? points[category] : 0; }

void SFocusPoints::Set(int category, int value) {
    if (IsCategory(category)) points[category] = value;
}

void SFocusPoints::Add(int category, int value) {
    if (IsCategory(category)) points[category] = WrapAdd(points[category], value);
}

SFocusPoints& SFocusPoints::operator+=(const SFocusPoints& other) {
    for (int i = 0; i < FOCUS_CATEGORY_COUNT; ++i) points[i] = WrapAdd(points[i], other.points[i]);
    return *this;
}

bool SFocusPoints::operator==(const SFocusPoints& other) const {
    for (int i = 0; i < FOCUS_CATEGORY_COUNT; ++i) {
        if (points[i] != other.points[i]) return false;
    }
    return true;
}

int SFocusPoints::GetSum() const {
    int sum = 0;
    for (int value : points) sum = WrapAdd(sum, value);
    return sum;
}

// The strict comparison keeps the earlier category on a tie: {3, 7, 0, 7, 0, 0} answers 1, because
// 7 > 7 fails at 3.
int SFocusPoints::GetBestCategory() const {
    int best = 0;
    for (int i = 1; i < FOCUS_CATEGORY_COUNT; ++i) {
        if (points[i] > points[best]) best = i;
    }
    return best;
}

void SFocusPoints::Serialize(Serializer* serializer) {
    for (int i = 0; i < FOCUS_CATEGORY_COUNT; ++i) serializer->Update(kCategoryNames[i], &points[i]);
}

// The upper bound is inclusive because the name table has one entry more than there are counters.
const char* SFocusPoints::GetCategoryName(int category) {
    return category >= 0 && category <= FOCUS_CATEGORY_COUNT ? kCategoryNames[category] : "";
}

}  // namespace EProfile
