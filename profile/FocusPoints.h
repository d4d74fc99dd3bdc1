#pragma once
// Points per focus category, numbered as the workout catalogue numbers them.
#include "base/core/String.h"

class Serializer;

namespace EProfile {

enum EFocusCategory {
    FOCUS_CARDIO = 0,
    FOCUS_FLEXIBILITY = 1,
    FOCUS_BALANCE = 2,
    FOCUS_UPPER_STRENGTH = 3,
    FOCUS_CORE_STRENGTH = 4,
    FOCUS_LOWER_STRENGTH = 5,
    FOCUS_CATEGORY_COUNT = 6,
};

struct SFocusPoints {
    int points[FOCUS_CATEGORY_COUNT] = {0, 0, 0, 0, 0, 0};

    // Any category outside 0..5 reads 0 and is never changed.
    int Get(int category) const;
    void Set(int category, int value);
    void Add(int category, int value);
    SFocusPoints& operator+=(const SFocusPoints& other);
    bool operator==(const SFocusPoints& other) const;
    int GetSum() const;
    // The category with the most points; a tie (all zero included) goes to
    // the lower category.
    int GetBestCategory() const;

    // "Cardio", "Flexibility", ... as stored and as the screens name them.
    void Serialize(Serializer* serializer);

    // The screens' name of a category: the six above and 6 "Weight"; "" for
    // any other value.
    static const char* GetCategoryName(int category);
};

}  // namespace EProfile
