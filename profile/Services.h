#pragma once
// The small services around the profile: goals, lists, downloadable content,
// and the online shells (trophies, news, HTTP) in their own headers.
//
// Lacks, until their own work lands: the goal and list scripts and the
// downloadable-content search (no package is ever found, loading is always
// done).
#include <vector>

#include "base/core/Singleton.h"
#include "base/core/String.h"
#include "profile/HTTPManager.h"
#include "profile/NewsManager.h"
#include "profile/Trophies.h"

// Without the goals script no goal exists: the list is empty and every query
// answers its empty-id default.
class GoalManager : public Singleton<GoalManager, 4> {
public:
    static void Init() { Instance(); }
    static void Exit() {}

    String GetGoalDescKey(const String&) const { return String(); }
    int GetFirstFitnessFocus(const String&) const { return 0; }
    int GetFirstFitnessFocusDailyPoints(const String&) const { return 0; }
    int GetFirstFitnessFocusValueToReach(const String&) const { return 0; }
    int GetSecondFitnessFocus(const String&) const { return 0; }
    int GetSecondFitnessFocusDailyPoints(const String&) const { return 0; }
    int GetSecondFitnessFocusValueToReach(const String&) const { return 0; }

    std::vector<String> goals;  // the goal ids, in the script's order
};

class ListManager {
public:
    static void Init() {}
    static void Exit() {}
};

class DlcManager : public Singleton<DlcManager, 4> {
public:
    void Init() {}
    void Exit() {}
    void SetIndexName(const String&) {}
    void AddLocation(const String&) {}
    void AddFilemask(const String&) {}
    void LoadDlcPackages(bool, bool, bool) {}
    bool IsLoadingDone() const { return true; }
};

class DlcUtils {
public:
    // Content that downloaded content could override: always the local path.
    static const String& FindPath(const String&, const String& localPath) { return localPath; }
};

