#pragma once
// The save files on the console's flash memory.
//
// Lacks, until the profile storage lands: checking, repairing and writing;
// every check succeeds and no system message is ever reported.
#include "base/core/Singleton.h"

class ProfileStorage : public Singleton<ProfileStorage, 4> {
public:
    void Init() {}
    void CheckError() {}
    void CheckAndRepair() {}
};
