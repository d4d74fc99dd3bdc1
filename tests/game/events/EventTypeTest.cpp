// Event type ids: known answers worked out by hand from the hash's rules.
#include <gtest/gtest.h>

#include <string>

#include "game/events/EventType.h"

namespace {

TEST(EventTypeTest, HashKnownAnswers) {
    struct row {
        std::string Name;
        u32 Id;
    };
    const row rows[] = {
        {"abc", 0x024A0126u},
        {"ABC", 0x024A0126u},  // case-folded
        // Both ends of the folded range: 'Z' folds to 'z' (0x7A); '@' and '['
        // just outside it stay.
        {"Z", 0x007A007Au},
        {"z", 0x007A007Au},
        {"A", 0x00610061u},
        {"@", 0x00400040u},
        {"[", 0x005B005Bu},
        {"", 0u},
        // 0xE9 widens to -23: a = b = 0xFFFFFFE9, each mod 65521 = 0xCA.
        {"\xE9", 0x00CA00CAu},
        // 5553 x 'a' spans two blocks: the first reduction happens after 5552.
        {std::string(5553, 'a'), 0x6A0C3889u},
    };
    for (const row& r : rows) {
        EXPECT_EQ(EventType::CalculateHashValue(r.Name.c_str()), r.Id) << r.Name.size() << " bytes";
    }
}

TEST(EventTypeTest, TypesCompareByIdAndKeepTheirName) {
    EventType lower("pauseworkout");
    EventType mixed("PauseWorkout");
    EXPECT_TRUE(lower == mixed);
    EXPECT_STREQ(mixed.GetName().c_str(), "PauseWorkout");
    EXPECT_EQ(mixed.GetId(), EventType::CalculateHashValue("PAUSEWORKOUT"));
}

}  // namespace

#include "game/events/Evt_Pause_Workout.h"
#include "game/events/Evt_Sys_EndGame.h"
#include "game/events/Evt_Sys_MenuOpen.h"
#include "game/events/Evt_Sys_PlaylistAnalyzeComplete.h"
#include "game/events/Evt_Sys_SongChanged.h"

namespace {

// Scripts listen by these names: each type is the hash of its exact name.
TEST(EventTypeTest, SystemAndPauseTypesCarryTheirNames) {
    struct row {
        const EventType& Type;
        const char* Name;
    };
    const row rows[] = {
        {Evt_Sys_MenuOpen::ms_Type, "SystemMenuOpen"},
        {Evt_Sys_EndGame::ms_Type, "SystemRequestExitGame"},
        {Evt_Sys_PlaylistAnalyzeComplete::ms_Type, "SystemPlaylistAnalyzeComplete"},
        {Evt_Sys_SongChanged::ms_Type, "SystemSongChanged"},
        {Evt_Pause_Workout::ms_Type, "PauseWorkout"},
    };
    for (const row& r : rows) {
        EXPECT_STREQ(r.Type.GetName().c_str(), r.Name);
        EXPECT_EQ(r.Type.GetId(), EventType::CalculateHashValue(r.Name)) << r.Name;
    }
}

TEST(EventTypeTest, SongChangedKeepsCopiesAndReadsAbsentTextsAsEmpty) {
    char artist[] = "Artist";
    Evt_Sys_SongChanged song(artist, nullptr);
    artist[0] = 'X';
    EXPECT_STREQ(song.GetArtist().c_str(), "Artist");
    EXPECT_STREQ(song.GetTitle().c_str(), "");
    EXPECT_EQ(&song.GetType(), &Evt_Sys_SongChanged::ms_Type);
    Evt_Pause_Workout pause(true);
    EXPECT_TRUE(pause.IsPause());
}

}  // namespace
