/*
 * Holds the names behind the two enums; their order must match the enums, since FromString returns
 * the position found: "Balance" is 2.
 */
#include "workout/data/EnumHelper.h"

namespace CData {

template <>
const char* const SEnumHelper<SFocusPointCategoryDef>::s_String[SFocusPointCategoryDef::Count] = {
    "Cardio", "Flexibility", "Balance", "UpperStrength", "CoreStrength", "LowerStrength", "Weight"};

template <>
const char* const SEnumHelper<SResultTypeDef>::s_String[SResultTypeDef::Count] = {"Default", "Flexibility",
                                                                                  "Weight"};

}  // namespace CData
