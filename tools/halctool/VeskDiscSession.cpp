/*
 * Brings up the game's profile and localisation from a disc folder and runs the movie host's
 * surroundings on top of them. Open must succeed first; StartHost, Step and FinishSaves then work
 * on the game's global instances, which hold nearly all the state. FinishSaves drives a pending
 * save to its end and reports whether it worked. Destruction goes the other way: host,
 * localisation, profile, and the temporary flash folder last.
 */
#include "tools/halctool/VeskDiscSession.h"

#include <unistd.h>

#include <string>

#include "game/GameApplication.h"
#include "platform/os/OSThread.h"
#include "platform/os/OSTime.h"
#include "profile/NewsManager.h"
#include "profile/PlayerProfile.h"
#include "profile/ProfileStatistic.h"
#include "profile/ProfileStorage.h"
#include "tools/halctool/HalcTool.h"
#include "tools/halctool/ProfileSession.h"
#include "ui/CMain.h"
#include "ui/DataProviderMgr.h"
#include "workout/loca/LocaDB.h"

namespace halctool {

VeskDiscSession::VeskDiscSession() = default;

VeskDiscSession::~VeskDiscSession() {
    // The host was started with data from the localisation database, so it stops before that
    // database is closed.
    StopHost();
    LocaDB::Instance()->Exit();
    m_session.reset();  // releases the profile: a pending save is written first
    if (!m_temporary.empty()) {
        // The error is collected rather than thrown, because an exception must not leave a
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_temporary, ignored);
    }
}

bool VeskDiscSession::Open(const char* disc, const char* nand, const char* today) {
    std::error_code error;
    if (!std::filesystem::is_directory(disc, error)) {
        Fail("'%s' is no folder", disc);
        return false;
    }
    // The clock is settled before the profile session is made, so that the start-up already sees
    // the chosen day.
    if (today != nullptr) {
        if (!ProfileSession::SetToday(today)) {
            Fail("bad date '%s'", today);
            return false;
        }
    } else {
        OSSetVirtualTime(true);  // headless: the same run gives the same dates
    }
    m_session = std::make_unique<ProfileSession>();
    if (!m_session->Open(disc)) return false;
    std::string flash;
    if (nand != nullptr) {
        flash = nand;
    } else {
        const std::filesystem::path base = std::filesystem::temp_directory_path(error);
        // create_directory returns false for a folder that already exists, so the next number is
        // tried; the process id keeps runs at the same time apart. The bound stops the search when
        // no folder can be made at all.
        for (unsigned n = 0; m_temporary.empty(); ++n) {
            const std::filesystem::path candidate = base / ("halctool-vesk-" + std::to_string(getpid()) + "-" +
                                                            std::to_string(n));
            if (std::filesystem::create_directory(candidate, error)) m_temporary = candidate;
            if (n > 1000) {
                Fail("no temporary flash folder under %s", base.c_str());
                return false;
            }
        }
        flash = m_temporary.string();
    }
    // Has to come before the storage is initialised on the next line, which checks this folder.
    ProfileSession::SetFlash(flash.c_str());
    const ProfileStorage::ProfileResult check = ProfileStorage::Instance()->Init();
    if (ProfileStorage::CheckAndSetError(check) != 0) {
        Fail("the flash folder fails its check: code %d", check.code);
        return false;
    }
    EProfile::CPlayerProfile* profile = EProfile::CPlayerProfile::GetInstance();
    unsigned sequence = 0;
    int slot = profile->GetNewestProfile(sequence);
    // A negative slot means that no stored profile was found, so the first slot is used.
    if (slot < 0) slot = 0;
    profile->SelectSlot(slot, sequence);
    profile->InitAndSync();
    EProfile::CProfileStatistic::Initialize(40);
    NewsManager::Initialize();
    InitializeLocaDb();
    return true;
}

// Without localisation data the host's Init is skipped, but the provider manager is still
// installed. The flag tells StopHost that there is something to undo.
void VeskDiscSession::StartHost() {
    const CData::LocaInfo* loca = LocaDB::Instance()->GetLocaInfo();
    if (loca != nullptr) CVesk::CMain::Instance()->Init(*loca);
    CVesk::CMain::Instance()->SetDataProviderMgr(DataProviderMgr::Instance());
    m_host = true;
}

void VeskDiscSession::Step(unsigned long long interval) {
    // The interval is in microseconds: 16667 moves the clock by about one sixtieth of a second
    // without waiting. The clock moves first so that the profile update sees the new time.
    OSAdvanceVirtualTime(OSMicrosecondsToTicks(s64(interval)));
    EProfile::CPlayerProfile::GetInstance()->Update();
}

// Each round lets Update start a pending save, waits for the storage to fall idle and calls Update
// again to take in the result. The loop ends when nothing is pending any more. A refused save ends
// it at once, while a failed write is tried again.
bool VeskDiscSession::FinishSaves() {
    EProfile::CPlayerProfile* profile = EProfile::CPlayerProfile::GetInstance();
    ProfileStorage* storage = ProfileStorage::Instance();
    // A write that fails makes the save pending again: give up after a few.
    constexpr int kRounds = 100;
    for (int round = 0;; ++round) {
        profile->Update();
        while (!storage->IsDone()) OSSleepTicks(OSMillisecondsToTicks(1));
        const EProfile::CProfileData::ESaveResult saved = profile->GetLastSaveResult();
        if (saved == EProfile::CProfileData::SAVE_REFUSED || saved == EProfile::CProfileData::SAVE_TOO_LARGE ||
            saved == EProfile::CProfileData::SAVE_KEEPS_UNREAD ||
            saved == EProfile::CProfileData::SAVE_NO_ROOM) {
            Fail("the save was refused: code %d", storage->GetLastResult().code);
            return false;
        }
        profile->Update();  // sees the write's outcome
        if (!profile->IsSavePending()) break;
        // Tested after the round's work, so up to 101 rounds run before giving up.
        if (round == kRounds) {
            Fail("the save failed: code %d", storage->GetLastSaveResult().code);
            return false;
        }
    }
    // Only a run that saved has a save outcome (a missing slot file is no failure).
    const EProfile::CProfileData::ESaveResult saved = profile->GetLastSaveResult();
    // The storage's result is consulted only after the profile says it stored something; otherwise
    // the run counts as successful.
    if (saved == EProfile::CProfileData::SAVE_STORED_ZLIB || saved == EProfile::CProfileData::SAVE_STORED_PLAIN) {
        const ProfileStorage::ProfileResult written = storage->GetLastSaveResult();
        if (ProfileStorage::CheckAndSetError(written) != 0) {
            Fail("the save failed: code %d", written.code);
            return false;
        }
    }
    return true;
}

// The flag is cleared first, so a second call, such as the destructor's after an explicit stop,
// does nothing. The provider manager stays installed until Exit has returned, so it is still there
// while the host shuts down.
void VeskDiscSession::StopHost() {
    if (!m_host) return;
    m_host = false;
    CVesk::CMain::Instance()->Exit();
    CVesk::CMain::Instance()->SetDataProviderMgr(nullptr);
}

}  // namespace halctool
