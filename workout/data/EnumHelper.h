#pragma once
// The name tables of the workout metadata: focus-point categories and result
// screens. A name becomes its index by a case-sensitive search in table
// order; an unknown name gives -1.
#include "base/core/String.h"

namespace CData {

struct SFocusPointCategoryDef {
    enum Enum { Cardio, Flexibility, Balance, UpperStrength, CoreStrength, LowerStrength, Weight, Count };
};

struct SResultTypeDef {
    enum Enum { Default, Flexibility, Weight, Count };
};

template <class Def>
struct SEnumHelper {
    static const char* const s_String[Def::Count];

    static int FromString(const String& name) {
        for (int i = 0; i < int(Def::Count); ++i) {
            if (name.Compare(s_String[i]) == 0) return i;
        }
        return -1;
    }
};

template <>
const char* const SEnumHelper<SFocusPointCategoryDef>::s_String[SFocusPointCategoryDef::Count];
template <>
const char* const SEnumHelper<SResultTypeDef>::s_String[SResultTypeDef::Count];

}  // namespace CData
