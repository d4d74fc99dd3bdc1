/*
 * Parallel constant tables for the online-rewards actions: one index picks an action's code, name
 * key, description key and points, so index 2 gives "3", the two "_03" keys and 30.
 */
#include "profile/TismoAction.h"

namespace EProfile {

const char* const STismoAction::s_String[kCount] = {"1", "2", "3", "4"};
const char* const STismoAction::s_NameKey[kCount] = {"tismo_action_name_01", "tismo_action_name_02",
                                                     "tismo_action_name_03", "tismo_action_name_04"};
const char* const STismoAction::s_DescKey[kCount] = {"tismo_action_desc_01", "tismo_action_desc_02",
                                                     "tismo_action_desc_03", "tismo_action_desc_04"};
const int STismoAction::s_Points[kCount] = {10, 20, 30, 40};

}  // namespace EProfile
