#pragma once
// The online-rewards actions a player can complete, indexed 0 to 3.
namespace EProfile {

struct STismoAction {
    static constexpr int kCount = 4;
    static const char* const s_String[kCount];   // the action codes "1".."4"
    static const char* const s_NameKey[kCount];  // localisation keys
    static const char* const s_DescKey[kCount];
    static const int s_Points[kCount];
};

}  // namespace EProfile
