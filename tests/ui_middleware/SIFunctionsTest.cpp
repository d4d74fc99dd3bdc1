// Every row of the core's call-out table has a member of the port with
// exactly its type, so the table takes its address uncast.
#include <gtest/gtest.h>

#include <type_traits>

#include "tests/ui_middleware/PortRowCheck.h"
#include "ui_middleware/SIFunctions.h"

namespace {

// Holds for the identical type alone. A differing parameter, reference or noexcept makes it false
// even where a call would still convert, and so does a member that is not static, whose address is
// a pointer to member.
template <typename Row, typename Member>
constexpr bool kSameType = std::is_same_v<Row, Member>;

// Expanded once for each row of the included list, using nothing but the row's entry name. The
// templated lambda is needed because a requires-expression on an absent member is simply false
// inside a template but an error outside one. The port class is looked at first, then the
// rendering class; a row found in neither gives false, and the message names it.
#define SWF_SI(form, result, callout, entry, params, args)                                                 \
    static_assert(                                                                                         \
        []<typename Port, typename Rendering>() {                                                          \
            if constexpr (requires { &Port::entry; }) {                                                    \
                return kSameType<decltype(SI_CalloutTable::entry), decltype(&Port::entry)>;                \
            } else if constexpr (requires { &Rendering::entry; }) {                                        \
                return kSameType<decltype(SI_CalloutTable::entry), decltype(&Rendering::entry)>;           \
            } else {                                                                                       \
                return false;                                                                              \
            }                                                                                              \
        }.template operator()<vesk::SIFunctions, vesk::SIRenderingFunctions>(),                           \
        #entry " is not declared with the row's type");
#include "platform/swf/SICallouts.def"
#undef SWF_SI

// 87 forwarding rows and 8 the core calls directly: none is left to the
// table found.
TEST(SIFunctions, EveryRowWrittenIsThePorts) {
    // The table starts zeroed, so a row that WritePortRows leaves out stays null and cannot pass
    // for the port's.
    SI_CalloutTable table{};
    vesk::SIFunctions::WritePortRows(table);
    int rows = 0;
    EXPECT_EQ(vesk_test::RowsNotThePorts(table, rows), std::vector<std::string>{});
    // The count guards the check itself: an empty list of names would also come from a walk over
    // no rows.
    EXPECT_EQ(rows, 95);
}

}  // namespace

#include "tests/ui_middleware/PlayerFixture.h"
#include "ui_middleware/DefaultBasicString.h"
#include "ui_middleware/ReturnStringWrapper.h"
#include "ui_middleware/SharedSound.h"

namespace {

using vesk::SIFunctions;
using vesk_test::PlayerTest;
using vesk_test::RecordingPlayer;

// Loads a movie of one frame for each test, so the call-outs are given the core of a real movie,
// and unloads it afterwards.
class PortRows : public PlayerTest {
protected:
    // A fatal failure here makes the test body be skipped, so Core() is not reached without a
    // movie.
    void SetUp() override { ASSERT_EQ(Load(player, vesk_test::TestMovie().ShowFrame().Finish()), 0); }
    void TearDown() override { player.UnloadMovie(); }
    PC_Object* Core() { return MovieOf(player)->GetCore(); }
    RecordingPlayer player;
};

TEST_F(PortRows, ErrorsMapToResultsAndZeroChangesNothing) {
    struct Case {
        int error;
        int result;
    };
    // Codes 15 and 16 share -22, and 254 is the one error with a positive result. The rows giving
    // -1 (5, 10, 12, 14, 255) are codes without a result of their own.
    const Case cases[] = {{1, -2}, {2, -7},   {3, -8},   {4, -30}, {6, -10}, {7, -32}, {8, -11},
                          {9, -3}, {11, -4},  {13, -29}, {15, -22}, {16, -22}, {254, 3}, {5, -1},
                          {10, -1}, {12, -1}, {14, -1},  {255, -1}};
    vesk::Movie* movie = MovieOf(player);
    for (const Case& c : cases) {
        // Cleared for each row, since neighbours with equal results, such as 15 and 16, would
        // otherwise pass on the value left before.
        movie->SetCallError(0);
        SIFunctions::SI_NotifyError(Core(), c.error);
        EXPECT_EQ(movie->GetCallError(), c.result) << c.error;
        // A later success must not wipe out the error already noted.
        SIFunctions::SI_NotifyError(Core(), 0);
        EXPECT_EQ(movie->GetCallError(), c.result) << c.error;
    }
    movie->SetCallError(0);
}

// Loading has already reported one interval. The value 33 matches it and is not passed on, while
// 50 reaches the player and the movie as 50000, a thousand times the core's number.
TEST_F(PortRows, IntervalIsToldOnlyWhenItChanges) {
    ASSERT_EQ(player.intervals.size(), 1u);
    SIFunctions::SI_UpdateFrameInterval(Core(), 33);
    EXPECT_EQ(player.intervals.size(), 1u);
    SIFunctions::SI_UpdateFrameInterval(Core(), 50);
    EXPECT_EQ(player.intervals.back(), 50000u);
    EXPECT_EQ(MovieOf(player)->GetFrameInterval(), 50000u);
}

TEST_F(PortRows, ListenerNamesArriveAsUTF16Texts) {
    // Six units against a stated length of 5: the conversion must go by the length and not by the
    // terminator.
    const char16_t wide[] = u"onKeyX";
    const FI_Text utf16{wide, 2, 5};  // the length leaves out the X
    const FI_Text narrow{"onTick", 1, 6};
    EXPECT_EQ(SIFunctions::SI_RegisterForEvent(Core(), &utf16), 1);
    EXPECT_EQ(SIFunctions::SI_UnregisterEvent(Core(), &narrow), 1);
    // A null text is accepted and arrives as an empty name.
    EXPECT_EQ(SIFunctions::SI_RegisterForEvent(Core(), nullptr), 1);
    EXPECT_EQ(player.listens, (std::vector<std::u16string>{u"onKey", u""}));
    EXPECT_EQ(player.unlistens, (std::vector<std::u16string>{u"onTick"}));
}

TEST_F(PortRows, LocalizedTextsComeFromThePlayersLocalizer) {
    vesk::DefaultBasicString<char16_t> text;
    // The wrapper writes into the string above, which must therefore outlive it.
    vesk::ReturnStringWrapper out(text);
    EXPECT_EQ(SIFunctions::SI_GetLocalizedText(Core(), u"MENU", 0, nullptr, &out), 1);
    EXPECT_EQ(std::u16string(text.CStr()), u"{VESKLOC:MENU}");
    // A setter that refuses: 0.
    FI_ReturnString refusing{nullptr, [](FI_ReturnString*, const char16_t*) { return 0; }, nullptr};
    EXPECT_EQ(SIFunctions::SI_GetLocalizedText(Core(), u"MENU", 0, nullptr, &refusing), 0);
}

TEST_F(PortRows, CachedSoundsPlayOnlyOnceLoaded) {
    factory.sound.loadResult = 7;
    factory.sound.pollsUntilDone = -1;
    void* sound = nullptr;
    // Caching succeeds while the load is still going on; the handle is given at once and its
    // availability is 1 until the load ends.
    EXPECT_EQ(SIFunctions::SI_CacheSound(Core(), "late.wav", 0, sound, nullptr), 1);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(SIFunctions::SI_IsResourceAvailable(sound), 1);
    // Playing too early is refused with 0. The sound has to be played again once it is loaded.
    EXPECT_EQ(SIFunctions::SI_PlayCachedSound(Core(), sound, 1, 0), 0);
    factory.sounds.back()->Complete();
    // The player's own manager has to tick before the finished load shows as 2.
    player.GetPrivate()->resourceManager.Tick();
    EXPECT_EQ(SIFunctions::SI_IsResourceAvailable(sound), 2);
    // Played through the null mixer, whose -18 the core does not see.
    EXPECT_EQ(SIFunctions::SI_PlayCachedSound(Core(), sound, 0x7FFF, 0), 1);
    EXPECT_EQ(SIFunctions::SI_PlayCachedSound(Core(), nullptr, 1, 0), 0);
    // A name that cannot be had gives the invalid sound, which frees as nothing.
    factory.makeNothing = true;
    // Starts as a non-null address, so the null found afterwards must have been written by the
    // call.
    void* missing = &sound;
    EXPECT_EQ(SIFunctions::SI_CacheSound(Core(), "none.wav", 0, missing, nullptr), 1);
    EXPECT_EQ(missing, nullptr);
    SIFunctions::SI_FreeCachedSound(Core(), missing);
    SIFunctions::SI_FreeCachedSound(Core(), sound);
    EXPECT_GE(player.Render(), 0);  // releases what the core gave up
    // Freeing the handle is not the end of it: the cache is checked after Render, which lets go of
    // the last hold on the sound.
    EXPECT_EQ(vesk::SharedSound::Cache::GetInstance()->GetMap().Size(), 0u);
}

}  // namespace
