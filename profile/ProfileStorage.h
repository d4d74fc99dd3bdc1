#pragma once
// The single owner of the save files on the flash memory: three profile
// files "PROFILE0".."PROFILE2" of profileFileSize bytes and the save banner
// "banner.bin". Checks (and on request repairs) the set, writes and reads one
// file at a time on a worker thread of its own, and turns failing results
// into the system-message keys of the error screen:
//   0 success, 2 no saved data (loading) - no key
//   3 files missing or wrong-sized, or first use failed - "nand_07"
//   4 too few blocks (extra: blocks needed) - "nand_02"
//   5 too few file entries (extra: 4) - "nand_03"
//   6 and any other - "nand_12"
// While a failing result is recorded every save and load is refused with it;
// only Init or CheckAndRepair succeeding clears it. A save that returned at
// once (mode 1) recorded success; its thread's outcome is kept apart as the
// last save's result when the thread is next seen (IsDone, CheckError, a
// check, the next operation), and never refuses the saves after it.
#include <atomic>
#include <mutex>
#include <vector>

#include "base/core/Singleton.h"
#include "base/core/String.h"
#include "base/threads/CriticalSection.h"

class Thread;
struct ThreadArgument;

class ProfileStorage : public Singleton<ProfileStorage, 4> {
public:
    struct ProfileResult {
        int code = 0;
        int extra = 0;
    };
    enum OperatingMode { OPERATING_MODE_WAIT = 0, OPERATING_MODE_ASYNC = 1 };

    static constexpr unsigned profileFileSize = 65536;
    static constexpr int kProfileCount = 3;

    ProfileStorage();
    // Waits for a running worker (a save must not outlive its buffer).
    ~ProfileStorage() override;

    // Start-up check without repair; records and reports the result.
    ProfileResult Init();
    // The same with repair of missing or wrong-sized profile files.
    ProfileResult CheckAndRepair();
    // Reports the last recorded result again (every frame); 1 when failing.
    int CheckError();
    // Writes size bytes of buffer to the file; mode 1 returns at once and the
    // buffer must stay untouched until IsDone.
    ProfileResult SaveProfile(void* buffer, unsigned size, const String& name, OperatingMode mode);
    // Reads up to size bytes; waits. Code 2 when the file is missing or its
    // sampled words are all zero.
    ProfileResult LoadProfile(void* buffer, unsigned size, const String& name);
    // No worker, or the worker has finished.
    bool IsDone();
    // Builds the one-icon banner for the console's language into buffer (of
    // SaveBannerUtil::GetBannerSize() bytes); returns its size.
    unsigned ConstructBanner(unsigned char*& buffer);
    ProfileResult WiiSanityCheck(bool repair);
    // 0 for codes 0 and 2; else sets the code's message key and returns 1.
    static int CheckAndSetError(ProfileResult result);

    ProfileResult GetLastResult();
    // The outcome of the latest save (a background one once its thread is
    // seen). Checks leave it alone, so a failed save is known until the next
    // save ends.
    ProfileResult GetLastSaveResult();
    // The outcome of the last save that returned at once (mode 1), once its
    // thread has finished; waited saves of other files leave it alone.
    ProfileResult GetLastAsyncSaveResult();

private:
    ProfileResult Check(bool repair);
    ProfileResult Operate(void* buffer, unsigned size, const String& name, bool saving, OperatingMode mode);
    // Joins a worker; records the outcome of a save that returned at once.
    void FinishWorker();
    void HarvestLocked();
    unsigned SavingThreadProc(const ThreadArgument&);
    unsigned LoadingThreadProc(const ThreadArgument&);

    char* name = nullptr;  // the running or last operation's file
    void* buffer = nullptr;
    unsigned size = 0;
    int operation = 0;
    ProfileResult current;         // written by the worker
    ProfileResult lastRecorded;    // guarded by stateLock
    ProfileResult lastSave;        // guarded by stateLock
    ProfileResult lastAsyncSave;   // guarded by stateLock
    bool asyncPending = false;     // guarded by stateLock
    std::atomic<bool> busy{false};  // a worker runs; cleared by it when done
    Thread* thread = nullptr;      // owned; touched only under `section`
    CriticalSection section;
    std::mutex stateLock;
};
