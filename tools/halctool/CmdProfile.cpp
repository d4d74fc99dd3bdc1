// halctool profile: player profile files.
//
//   profile dump FILE   checks the save block as the program's loader does and
//                       prints "block MAGIC FLAGS CRC COMPUTED STATE"; for a
//                       sound block "payload zlib|plain STORED XML" and the
//                       tree as `bml dump` prints it. Exit 0 for ok and empty;
//                       1 with a line on stderr for a damaged block.
//   profile book DIR N WORKOUT [--slot S] [--today YYYYMMDD] [--seconds T]
//                [--aborted] [--rating R] [--value V] [--finish-goal]
//                       loads the slot (default the newest) of the flash
//                       folder N as the game switches to it, books as the
//                       results screen does (the goal, the workout, then the
//                       test value or a changed rating), saves and prints
//                       "booked SLOT NUMBER WORKOUT DATE FINISHED C F B U CO L
//                       GOAL P1 P2 R1 R2 R ACTION". A refused save exits 1.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/files/MemoryFile.h"
#include "base/serialization/BinXmlReader.h"
#include "profile/ProfileData.h"
#include "profile/ProfileSaveBlock.h"
#include "tools/halctool/BmlPrint.h"
#include "platform/os/OSThread.h"
#include "platform/os/OSTime.h"
#include "profile/PlayerProfile.h"
#include "profile/ProfileStorage.h"
#include "profile/WorkoutCatalogue.h"
#include "tools/halctool/HalcTool.h"
#include "tools/halctool/ProfileSession.h"

namespace {

int Dump(int argc, char** argv) {
    if (argc != 1) return halctool::Usage("profile");
    std::vector<u8> block;
    if (!halctool::ReadHostFile(argv[0], block)) return halctool::Fail("cannot read '%s'", argv[0]);
    if (block.size() != ProfileSaveBlock::kSize) {
        return halctool::Fail("'%s' has %zu bytes, not the block's %u", argv[0], block.size(), ProfileSaveBlock::kSize);
    }
    std::vector<u8> room(EProfile::CProfileData::kSerializationBufferSize);
    const ProfileSaveBlock::Info info = ProfileSaveBlock::Open(block.data(), room.data(), u32(room.size()));
    std::printf("block 0x%08X 0x%08X 0x%08X 0x%08X %s\n", info.magic, info.flags, info.crc, info.computed,
                ProfileSaveBlock::StateName(info.state));
    if (info.state == ProfileSaveBlock::STATE_EMPTY) return 0;
    if (info.state == ProfileSaveBlock::STATE_NO_ROOM) {
        std::fflush(stdout);
        return halctool::Fail("'%s': no memory to read the save block (%s)", argv[0],
                              ProfileSaveBlock::StateName(info.state));
    }
    if (info.state != ProfileSaveBlock::STATE_OK) {
        // The state line above stays on stdout for scripts; stderr says it too.
        std::fflush(stdout);
        return halctool::Fail("'%s': damaged save block (%s)", argv[0], ProfileSaveBlock::StateName(info.state));
    }
    std::printf("payload %s %u %u\n", info.zlib ? "zlib" : "plain", info.stored, info.xmlSize);
    MemoryFile file(const_cast<u8*>(info.xml), info.xmlSize, false);
    BinXmlReader reader(&file);
    file.Close();
    halctool::PrintBmlTree(reader);
    return 0;
}

// A whole decimal number; false for anything else.
bool Number(const char* text, long& out) {
    char* end = nullptr;
    out = std::strtol(text, &end, 10);
    return end != text && *end == '\0';
}

int Book(int argc, char** argv) {
    if (argc < 3) return halctool::Usage("profile");
    const char* disc = argv[0];
    const char* nand = argv[1];
    const String workoutId(argv[2]);
    long slot = -1, rating = -1, value = 0;
    long seconds = -1;
    bool aborted = false, finishGoal = false, rated = false;
    const char* today = nullptr;
    for (int i = 3; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--aborted") == 0) {
            aborted = true;
        } else if (std::strcmp(argv[i], "--finish-goal") == 0) {
            finishGoal = true;
        } else if (std::strcmp(argv[i], "--today") == 0 && hasValue) {
            today = argv[++i];
        } else if (std::strcmp(argv[i], "--slot") == 0 && hasValue) {
            if (!Number(argv[++i], slot) || slot < 0 || slot > 2) return halctool::Fail("bad slot '%s'", argv[i]);
        } else if (std::strcmp(argv[i], "--seconds") == 0 && hasValue) {
            if (!Number(argv[++i], seconds) || seconds < 0) return halctool::Fail("bad seconds '%s'", argv[i]);
        } else if (std::strcmp(argv[i], "--rating") == 0 && hasValue) {
            if (!Number(argv[++i], rating) || rating < 0 || rating > 5) return halctool::Fail("bad rating '%s'", argv[i]);
            rated = true;
        } else if (std::strcmp(argv[i], "--value") == 0 && hasValue) {
            if (!Number(argv[++i], value)) return halctool::Fail("bad value '%s'", argv[i]);
        } else {
            return halctool::Usage("profile");
        }
    }
    if (today != nullptr && !halctool::ProfileSession::SetToday(today)) return halctool::Fail("bad date '%s'", today);
    halctool::ProfileSession session;
    if (!session.Open(disc)) return 1;
    halctool::ProfileSession::SetFlash(nand);
    ProfileStorage* storage = ProfileStorage::Instance();
    const ProfileStorage::ProfileResult check = storage->Init();
    if (ProfileStorage::CheckAndSetError(check) != 0) return halctool::Fail("the flash folder fails its check: code %d", check.code);

    EProfile::CPlayerProfile* player = EProfile::CPlayerProfile::GetInstance();
    unsigned number = 0;
    int newest = player->GetNewestProfile(number);
    if (newest < 0) newest = 0;
    player->newestSequentialNumber = number;
    player->ChangeProfile(slot >= 0 ? int(slot) : newest);
    if (player->GetLastLoadResult() == EProfile::CProfileData::LOAD_DAMAGED) {
        // The game would play on a fresh profile over it; the tool leaves it to be looked at.
        return halctool::Fail("PROFILE%d is damaged; nothing booked", player->profileIndex);
    }
    if (player->GetLastLoadResult() == EProfile::CProfileData::LOAD_NO_ROOM) {
        // The save is good but could not be read: booking would write a fresh profile over it.
        return halctool::Fail("PROFILE%d could not be read for want of memory; nothing booked", player->profileIndex);
    }

    EProfile::SCatalogueWorkout workout;
    const bool known = EProfile::CWorkoutCatalogue::Find(workoutId, workout);
    const EProfile::SDate date = EProfile::SDate::GetCurrentDate();
    const EProfile::SFocusPoints before = player->GetFocusPoints();
    if (finishGoal) player->FinishGoal();
    const float duration = float(seconds >= 0 ? seconds : workout.timeframe);
    player->FinishWorkout(workoutId, date, duration, !aborted, false);
    if (known && workout.fitnessTest) {
        player->FinishFitnessTest(workoutId, int(value), false);
    } else if (rated && player->GetWorkout(workoutId).rating != int(rating)) {
        player->RateWorkout(workoutId, int(rating));
    }
    const EProfile::SFocusPoints after = player->GetFocusPoints();
    player->SaveToDisc();
    for (;;) {
        player->Update();
        while (!storage->IsDone()) OSSleepTicks(OSMillisecondsToTicks(1));
        if (player->GetLastSaveResult() == EProfile::CProfileData::SAVE_REFUSED ||
            player->GetLastSaveResult() == EProfile::CProfileData::SAVE_TOO_LARGE ||
            player->GetLastSaveResult() == EProfile::CProfileData::SAVE_KEEPS_UNREAD ||
            player->GetLastSaveResult() == EProfile::CProfileData::SAVE_NO_ROOM) {
            return halctool::Fail("the save was refused: code %d", storage->GetLastResult().code);
        }
        player->Update();  // sees the write's outcome; a failed write is pending again
        if (!player->IsSavePending()) break;
        const ProfileStorage::ProfileResult written = storage->GetLastSaveResult();
        if (written.code != 0) return halctool::Fail("the save failed: code %d", written.code);
    }
    const ProfileStorage::ProfileResult written = storage->GetLastSaveResult();
    if (written.code != 0) return halctool::Fail("the save failed: code %d", written.code);

    std::printf("booked %d %u %s %s %d", player->profileIndex, player->GetProfileData().sequentialNumber,
                workoutId.c_str(), date.ToString().c_str(), aborted ? 0 : 1);
    for (int category = 0; category < EProfile::FOCUS_CATEGORY_COUNT; ++category) {
        std::printf(" %d", int(unsigned(after.Get(category)) - unsigned(before.Get(category))));
    }
    const String goal = player->GetGoal().id;
    std::printf(" %s %d %d %d %d %d %d\n", goal.Length() == 0 ? "\"\"" : goal.c_str(), player->GetGoalProgress1(),
                player->GetGoalProgress2(), player->goalFocus1Reached ? 1 : 0, player->goalFocus2Reached ? 1 : 0,
                player->goalReached ? 1 : 0, player->lastTismoActionIndex);
    return 0;
}

int Run(int argc, char** argv) {
    if (argc >= 1 && std::strcmp(argv[0], "dump") == 0) return Dump(argc - 1, argv + 1);
    if (argc >= 1 && std::strcmp(argv[0], "book") == 0) return Book(argc - 1, argv + 1);
    return halctool::Usage("profile");
}

}  // namespace

HALCTOOL_COMMAND("profile",
                 "  profile dump FILE  checks a profile file as the program loads it: block MAGIC FLAGS CRC COMPUTED STATE,\n"
                 "                     the payload and its tree; exit 1 for a damaged block\n"
                 "  profile book DIR N WORKOUT [--slot S] [--today YYYYMMDD] [--seconds T] [--aborted]\n"
                 "    [--rating R] [--value V] [--finish-goal]\n"
                 "                     books a workout into a slot as the results screen does, saves it and prints the booking",
                 Run);
