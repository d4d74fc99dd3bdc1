// Tweens of a player: the eases worked by hand at 0, d/4, d/2, 3d/4 and d,
// the names, the one-shot and looping runs on a bound clip (values read back
// from the core), replacing, removing, lost elements and the errors.
#include <cmath>
#include <string>
#include <vector>

#include "platform/swf/PlatformPlayer.h"
#include "platform/swf/SObject.h"
#include "platform/swf/ScriptThread.h"
#include "platform/swf/SwfTestHooks.h"
#include "tests/ui_middleware/PlayerFixture.h"
#include "ui_middleware/MovieElement.h"
#include "ui_middleware/MovieElementPrivate.h"
#include "ui_middleware/PlayerController.h"
#include "ui_middleware/SIFunctions.h"
#include "ui_middleware/Tween.h"
#include "ui_middleware/TweenEase.h"
#include "ui_middleware/Tweener.h"

namespace {

using vesk::TweenEase;
using vesk::TweenInfo;
using vesk_test::Bytes;
using vesk_test::RecordingPlayer;
using vesk_test::TestMovie;

TEST(TweenEaseTest, EasesAtTheQuartersOfTheDuration) {
    // From 0 by 1 over 1; values worked by hand with the single-precision
    // constants (the bounce's breakpoints in single precision leave its ends
    // a hair off 0 and 1).
    const struct {
        TweenInfo::EaseType type;
        // Expected results at t = 0, 0.25, 0.5, 0.75 and 1, indexed by q below.
        double at[5];
    } cases[] = {
        {TweenInfo::kEaseNone, {0, 0.25, 0.5, 0.75, 1}},
        {TweenInfo::kEaseRegularIn, {0, 0.0625, 0.25, 0.5625, 1}},
        {TweenInfo::kEaseRegularOut, {0, 0.4375, 0.75, 0.9375, 1}},
        {TweenInfo::kEaseRegularInOut, {0, 0.125, 0.5, 0.875, 1}},
        {TweenInfo::kEaseStrongIn, {0, 0.0009765625, 0.03125, 0.2373046875, 1}},
        {TweenInfo::kEaseStrongOut, {0, 0.7626953125, 0.96875, 0.9990234375, 1}},
        {TweenInfo::kEaseStrongInOut, {0, 0.015625, 0.5, 0.984375, 1}},
        {TweenInfo::kEaseBackIn, {0, -0.0641365647315979, -0.0876975059509277, 0.1825903058052063, 1}},
        {TweenInfo::kEaseBackOut, {0, 0.8174096941947937, 1.0876975059509277, 1.0641365647315979, 1}},
        {TweenInfo::kEaseBackInOut, {0, -0.0996818393468857, 0.5, 1.0996818393468857, 1}},
        {TweenInfo::kEaseBounceOut, {0, 0.47265625, 0.7656250111758729, 0.9726562444120648, 1.0000000111758729}},
        {TweenInfo::kEaseBounceIn, {-1.1175872893787187e-08, 0.0273437555879352, 0.2343749888241271, 0.52734375, 1}},
        {TweenInfo::kEaseBounceInOut, {-5.5879364468935933e-09, 0.1171874944120636, 0.5, 0.8828125055879365, 1.0000000055879363}},
    };
    for (const auto& c : cases) {
        const TweenEase::Function ease = TweenEase::Get(c.type);
        for (int q = 0; q < 5; ++q) {
            // The tolerance allows a few rounding steps of a double near 1, and no more.
            // Recomputing the constants in double precision would shift some values by around
            // 1e-8, which fails here, so the expected numbers pin the single-precision constants
            // too.
            EXPECT_NEAR(ease(q * 0.25, 0, 1, 1, 0, 0), c.at[q], 1e-15) << "ease " << int(c.type) << " at " << q;
        }
    }
    // The Bezier's controls are absolute points; at the middle of 0 -> 1
    // with controls 0 and 1 it is half way.
    EXPECT_DOUBLE_EQ(TweenEase::EaseBezier(0.5, 0, 1, 1, 0, 1), 0.5);
    // The third argument is the change, not the end value: starting at 2 and changing by 4 ends at
    // 6. At the end of the run the controls carry no weight, which the far-off 9s show.
    EXPECT_DOUBLE_EQ(TweenEase::EaseBezier(1, 2, 4, 1, 9, 9), 6);
    // Unknown types run linearly.
    EXPECT_EQ(TweenEase::Get(TweenInfo::kUnknownEase), &TweenEase::EaseNone);
}

// Lookup is by whole name and by case: "_X" and "_xs" both miss although "_x" is known. Null is
// accepted and gives the same invalid value as an unknown name, so a caller needs only one check.
TEST(TweenInfoTest, NamesAreExact) {
    EXPECT_EQ(TweenInfo::GetPropertyFromString(u"_x"), TweenInfo::kX);
    EXPECT_EQ(TweenInfo::GetPropertyFromString(u"_rotation"), TweenInfo::kRotation);
    EXPECT_EQ(TweenInfo::GetPropertyFromString(u"_X"), TweenInfo::kInvalidProperty);
    EXPECT_EQ(TweenInfo::GetPropertyFromString(u"_xs"), TweenInfo::kInvalidProperty);
    EXPECT_EQ(TweenInfo::GetPropertyFromString(nullptr), TweenInfo::kInvalidProperty);
    EXPECT_EQ(TweenInfo::GetEaseTypeFromString(u"EaseBezier"), TweenInfo::kEaseBezier);
    EXPECT_EQ(TweenInfo::GetEaseTypeFromString(u"easenone"), TweenInfo::kUnknownEase);
    EXPECT_EQ(TweenInfo::GetEaseTypeFromString(nullptr), TweenInfo::kUnknownEase);
}

// Most tests here step the tweener directly rather than through the player. That moves clips
// without running the movie, so an end event stays queued until player.Tick runs. The clip
// pointers are raw ones into the loaded movie: they are set by LoadBox and mean nothing once that
// movie is unloaded.
class TweenTest : public vesk_test::PlayerTest {
protected:
    // Clip "c" bound to the element "box"; the movie listens for "done".
    // Both clips hold a 20 x 10 rectangle.
    void LoadBox(RecordingPlayer& player) {
        // One frame that places character 7, the rectangle, so that each clip has a size for the
        // _width and _height tweens to work on.
        const Bytes clip = TestMovie().Place(1, 7).ShowFrame().End().Tags();
        // Characters are defined before they are used: rectangle 7 before sprite 5 whose frame
        // places it, and sprite 5 before the two Place tags. The script shares the frame with
        // those tags, so c exists when it is given its name. The listener's trace is how tests
        // observe the end event through TakeTraces.
        ASSERT_EQ(Load(player, TestMovie(200, 200, 0x0400)
                                   .Rectangle(7, 20, 10, 0xFF0000FF)
                                   .Sprite(5, 1, clip)
                                   .Place(1, 5, 0, 0, "c")
                                   .Place(2, 5, 0, 0, "d")
                                   .Tag(12, vesk_test::Script(
                                                "c._veskDPSId = \"box\";"
                                                "var l = new Object(); l.onEvent = function() { trace(\"done\"); };"
                                                "ExtendedEvents.done.addListener(l);"))
                                   .ShowFrame()
                                   .Finish()),
                  0);
        // The core and the clips can be looked up only after Load has built the movie and run its
        // first frame.
        core = MovieOf(player)->GetCore();
        c = SwfTest_FindClip(core, "_root.c");
        d = SwfTest_FindClip(core, "_root.d");
        ASSERT_NE(c, nullptr);
        ASSERT_NE(d, nullptr);
    }
    // Describes a linear tween of "box". The property goes through the name lookup, so an unknown
    // name such as "_q" reaches CreateTween as kInvalidProperty. Here from and to are both
    // absolute values, unlike the start and change an ease takes, and duration is in seconds while
    // Tick counts microseconds. The default event is the one LoadBox's movie listens for; nullptr
    // asks for none.
    TweenInfo Info(const char16_t* property, double from, double to, double duration, bool loop,
                   const char16_t* end = u"done") {
        TweenInfo info;
        info.elementName = u"box";
        info.property = TweenInfo::GetPropertyFromString(property);
        info.ease = TweenInfo::kEaseNone;
        info.from = from;
        info.to = to;
        info.duration = duration;
        info.loop = loop;
        info.endEvent = end;
        return info;
    }
    // Gives direct access to the tweener, so a test can advance tweens by an exact time and read
    // its result code without the movie's frames running in between.
    vesk::Tweener& TweenerOf(RecordingPlayer& player) { return player.GetPrivate()->tweener; }
    PC_Object* core = nullptr;
    ScriptThread* c = nullptr;
    ScriptThread* d = nullptr;  // bound to nothing
};

// A clip property read back from the core's display object, in the units a
// script sees.
double Prop(ScriptThread* clip, FI_PropertyId property) {
    const SObject* object = clip->Owner();
    const auto& m = object->matrix;
    switch (property) {
        // Positions are kept in twips, 20 to the pixel: a tx of 500 reads as 25.
        case FI_PROPERTY_X: return m.tx / 20.0;
        case FI_PROPERTY_Y: return m.ty / 20.0;
        // The scale is the length of the matrix's first column, so rotation doesn't disturb it.
        // Turned by 45 degrees at full size, a and b are both about 0.7071 and the result is still
        // 100.
        case FI_PROPERTY_XSCALE: return std::hypot(m.a, m.b) * 100;
        case FI_PROPERTY_YSCALE: return std::hypot(m.c, m.d) * 100;
        // The alpha multiplier is full at 256, which reads as 100.
        case FI_PROPERTY_ALPHA: return object->cxform.mul[3] * 100.0 / 256;
        // Unturned, LoadBox's 20 x 10 rectangle.
        case FI_PROPERTY_WIDTH: return std::hypot(m.a, m.b) * 20;
        case FI_PROPERTY_HEIGHT: return std::hypot(m.c, m.d) * 10;
        case FI_PROPERTY_ROTATION: return std::atan2(m.b, m.a) * 180 / M_PI;
        // NaN compares unequal to everything, itself included, so a property not handled here
        // fails the check instead of passing by accident.
        default: return NAN;
    }
}
double X(ScriptThread* clip) { return Prop(clip, FI_PROPERTY_X); }

TEST_F(TweenTest, AOneShotSetsEachQuarterSendsItsEventBeforeTheLastAndGoes) {
    RecordingPlayer player;
    LoadBox(player);
    vesk::PlayerController* controller = player.GetPlayerController();
    ASSERT_EQ(controller->CreateTween(Info(u"_x", 0, 100, 1, false)), 0);
    std::vector<double> xs;
    // Each tick is a quarter of the one-second duration, so elapsed goes 0.25, 0.5, 0.75, 1 and _x
    // goes 25, 50, 75, 100. The positions are whole twips, which is why they can be compared
    // exactly.
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(TweenerOf(player).Tick(250000, player.GetPrivate()), 0);
        xs.push_back(X(c));
    }
    EXPECT_EQ(xs, (std::vector<double>{25, 50, 75, 100}));
    // The tween is removed within the tick that reaches its end, after the final value has been
    // written, not on the tick after.
    EXPECT_EQ(TweenerOf(player).GetCount(), 0u);
    // The event was queued in the fourth tick and is heard on the next run.
    EXPECT_TRUE(TakeTraces().empty());
    // Only the player's own tick runs the movie's scripts, and with them the listener that traces.
    player.Tick(250000, vesk::Player::kTickCatchUp, 1);
    EXPECT_EQ(TakeTraces(), (std::vector<std::string>{"done"}));
}

TEST_F(TweenTest, AZeroTickChangesNothing) {
    RecordingPlayer player;
    LoadBox(player);
    ASSERT_EQ(player.GetPlayerController()->CreateTween(Info(u"_x", 10, 20, 1, false)), 0);
    // Read after CreateTween, so the comparison covers the tick alone. The tween starts at 10, and
    // a zero tick must not write even that start value.
    const double before = X(c);
    EXPECT_EQ(TweenerOf(player).Tick(0, player.GetPrivate()), 0);
    EXPECT_EQ(X(c), before);
    EXPECT_EQ(TweenerOf(player).GetTween(0)->elapsed, 0);
}

TEST_F(TweenTest, ALoopTurnsAtItsEndAndDropsTheTimeBeyond) {
    RecordingPlayer player;
    LoadBox(player);
    ASSERT_EQ(player.GetPlayerController()->CreateTween(Info(u"_x", 0, 10, 1, true)), 0);
    // The tick of 1.5 s overshoots the one-second run: the value stops at 10, elapsed returns to 0
    // and the extra 0.5 s is discarded.
    EXPECT_EQ(TweenerOf(player).Tick(1500000, player.GetPrivate()), 0);
    EXPECT_EQ(X(c), 10);
    EXPECT_EQ(TweenerOf(player).GetTween(0)->elapsed, 0);
    EXPECT_EQ(TweenerOf(player).Tick(250000, player.GetPrivate()), 0);
    // The loop now runs back from 10 to 0, and a quarter of the way is 7.5. Had the extra half
    // second been carried over, the clip would stand at 2.5.
    EXPECT_EQ(X(c), 7.5);
    EXPECT_EQ(TweenerOf(player).GetCount(), 1u);
    // An untimed tick lets the queued event be heard without advancing the tweens. One turn gives
    // exactly one event.
    player.Tick(0, vesk::Player::kTickUntimed, 1);
    EXPECT_EQ(TakeTraces(), (std::vector<std::string>{"done"}));
}

TEST_F(TweenTest, PropertiesWriteTheirCoreUnits) {
    RecordingPlayer player;
    LoadBox(player);
    // value is in the tween's units and written in a script's. Alpha and scale run from 0 to 1 for
    // a tween but to 100 for a script, so _xscale 0.5 reads back as 50, and alpha is held within
    // its range: 1.2 gives 100 and -0.5 gives 0. The rows share one clip and run in order, so the
    // size rows must stay ahead of the _rotation row.
    const struct {
        const char16_t* property;
        double value;
        FI_PropertyId core;
        double written;
    } cases[] = {
        {u"_width", 40, FI_PROPERTY_WIDTH, 40},  // while the clip is unturned
        {u"_height", 5, FI_PROPERTY_HEIGHT, 5},
        {u"_alpha", 1.2, FI_PROPERTY_ALPHA, 100},
        {u"_alpha", -0.5, FI_PROPERTY_ALPHA, 0},
        {u"_xscale", 0.5, FI_PROPERTY_XSCALE, 50},
        {u"_yscale", 2, FI_PROPERTY_YSCALE, 200},
        {u"_rotation", 45, FI_PROPERTY_ROTATION, 45},
        {u"_y", 12, FI_PROPERTY_Y, 12},
    };
    for (const auto& k : cases) {
        // With from equal to to, any elapsed time gives the same value, so the tick's length
        // doesn't matter. Looping keeps the tween alive until it is removed below.
        ASSERT_EQ(player.GetPlayerController()->CreateTween(Info(k.property, k.value, k.value, 1, true, nullptr)), 0);
        TweenerOf(player).Tick(100000, player.GetPrivate());
        // Scale and rotation are rebuilt from the matrix with hypot and atan2, so they come back
        // close to the value written rather than exact.
        EXPECT_NEAR(Prop(c, k.core), k.written, 1e-4) << int(k.core);
        // Without this, a finished row's tween would keep writing during later rows; a leftover
        // _width tween, for one, would fight with _xscale over the same matrix.
        player.GetPlayerController()->RemoveTween(u"box", TweenInfo::GetPropertyFromString(k.property));
    }
}

// Each kind of refusal has its own code: -12 for a property or duration that can't run, -28 for a
// null player, -13 for a controller without private state and -1 for removing a tween that isn't
// there. No refused tween may remain in the list.
TEST_F(TweenTest, BadPropertiesDurationsAndPlayersAreRefused) {
    RecordingPlayer player;
    LoadBox(player);
    vesk::PlayerController* controller = player.GetPlayerController();
    EXPECT_EQ(controller->CreateTween(Info(u"_q", 0, 1, 1, false)), -12);
    EXPECT_EQ(controller->CreateTween(Info(u"_x", 0, 1, 0, false)), -12);
    EXPECT_EQ(controller->CreateTween(Info(u"_x", 0, 1, -1, false)), -12);
    EXPECT_EQ(TweenerOf(player).CreateTween(nullptr, Info(u"_x", 0, 1, 1, false)), -28);
    EXPECT_EQ(TweenerOf(player).GetCount(), 0u);
    // An unknown ease runs linearly.
    TweenInfo odd = Info(u"_x", 0, 100, 1, false);
    // A value outside the named eases. The real controller accepts this info, so the -13 further
    // down can come only from the controller it is passed to.
    odd.ease = TweenInfo::EaseType(40);
    ASSERT_EQ(controller->CreateTween(odd), 0);
    TweenerOf(player).Tick(500000, player.GetPrivate());
    EXPECT_EQ(X(c), 50);
    // Without private state.
    EXPECT_EQ(vesk::PlayerPrivate::ms_uninitializedController.CreateTween(odd), -13);
    EXPECT_EQ(controller->RemoveTween(u"none", TweenInfo::kX), -1);
}

TEST_F(TweenTest, AnElementHandleWithoutMemoryIsMinus27) {
    RecordingPlayer player;
    LoadBox(player);
    // The tween's own block comes first, its element handle's second.
    vesk_test::CountingHooks::Refuse(2);
    // The result is kept and checked only after the refusal is lifted, so that the checks
    // themselves don't run under it.
    const vesk::Result created = TweenerOf(player).CreateTween(&player, Info(u"_x", 0, 1, 1, false));
    vesk_test::CountingHooks::Refuse(0, 0);
    EXPECT_EQ(created, -27);
    EXPECT_EQ(TweenerOf(player).GetCount(), 0u);
    // The same request succeeds once memory is available, and the count of 1 shows that the failed
    // attempt left no entry behind.
    EXPECT_EQ(TweenerOf(player).CreateTween(&player, Info(u"_x", 0, 1, 1, false)), 0);
    EXPECT_EQ(TweenerOf(player).GetCount(), 1u);
}

TEST_F(TweenTest, TheSameElementAndPropertyKeepsOneTween) {
    RecordingPlayer player;
    LoadBox(player);
    vesk::PlayerController* controller = player.GetPlayerController();
    // Looping: two uses; one removal leaves it running.
    ASSERT_EQ(controller->CreateTween(Info(u"_x", 0, 10, 1, true)), 0);
    // A second looping request for the same element and property doesn't add a tween; it raises
    // the use count of the one already there. Each use then needs its own RemoveTween, and the
    // last one takes the tween out.
    ASSERT_EQ(controller->CreateTween(Info(u"_x", 0, 20, 1, true)), 0);
    ASSERT_EQ(TweenerOf(player).GetCount(), 1u);
    EXPECT_EQ(TweenerOf(player).GetTween(0)->useCount, 2u);
    EXPECT_EQ(controller->RemoveTween(u"box", TweenInfo::kX), 0);
    EXPECT_EQ(TweenerOf(player).GetCount(), 1u);
    EXPECT_EQ(controller->RemoveTween(u"box", TweenInfo::kX), 0);
    EXPECT_EQ(TweenerOf(player).GetCount(), 0u);
    // One-shot: the replaced run gives its use back, and runs from the start.
    ASSERT_EQ(controller->CreateTween(Info(u"_y", 0, 10, 1, false)), 0);
    // Brings the first run to its middle, so that a replacement which kept the old elapsed time
    // would show.
    TweenerOf(player).Tick(500000, player.GetPrivate());
    ASSERT_EQ(controller->CreateTween(Info(u"_y", 100, 200, 1, false)), 0);
    EXPECT_EQ(TweenerOf(player).GetTween(0)->useCount, 1u);
    TweenerOf(player).Tick(250000, player.GetPrivate());
    // A quarter of the way from 100 to 200. Had the 0.5 s of the replaced run counted, this would
    // be 175.
    EXPECT_EQ(Prop(c, FI_PROPERTY_Y), 125);
    // A failing rebuild drops the tween.
    EXPECT_EQ(controller->CreateTween(Info(u"_y", 0, 1, 0, false)), -12);
    EXPECT_EQ(TweenerOf(player).GetCount(), 0u);
}

TEST_F(TweenTest, ALostElementEndsAOneShotQuietlyAndKeepsALoop) {
    RecordingPlayer player;
    LoadBox(player);
    vesk::PlayerController* controller = player.GetPlayerController();
    // No clip is bound to "nothing" yet. CreateTween accepts the name all the same; the missing
    // element matters only when the tween is ticked, and even then Tick returns 0.
    TweenInfo gone = Info(u"_x", 0, 10, 1, false);
    gone.elementName = u"nothing";
    ASSERT_EQ(controller->CreateTween(gone), 0);
    TweenInfo looping = Info(u"_y", 0, 10, 1, true);
    looping.elementName = u"nothing";
    ASSERT_EQ(controller->CreateTween(looping), 0);
    EXPECT_EQ(TweenerOf(player).Tick(100000, player.GetPrivate()), 0);
    // The one-shot has gone after a tenth of its run, and the loop remains, marked as having lost
    // its element.
    ASSERT_EQ(TweenerOf(player).GetCount(), 1u);
    EXPECT_TRUE(TweenerOf(player).GetTween(0)->elementLost);
    // The clip comes: the loop moves it.
    vesk::SIFunctions::SI_RegisterMovieElement(core, d, u"nothing");
    EXPECT_EQ(TweenerOf(player).Tick(400000, player.GetPrivate()), 0);
    // Time went on while the element was missing: 0.1 s before the binding and 0.4 s after it make
    // 0.5 s, which is 5. Counting only from the binding would give 4.
    EXPECT_EQ(Prop(d, FI_PROPERTY_Y), 5);
}

TEST_F(TweenTest, UnloadingKeepsOnlyTheLoopsUntilTheMovieGoes) {
    RecordingPlayer player;
    LoadBox(player);
    vesk::PlayerController* controller = player.GetPlayerController();
    // The two tweens use different properties, since a second one on the same property would
    // replace the first instead of standing beside it.
    ASSERT_EQ(controller->CreateTween(Info(u"_x", 0, 10, 1, false)), 0);
    ASSERT_EQ(controller->CreateTween(Info(u"_y", 0, 10, 1, true)), 0);
    EXPECT_EQ(player.UnloadMovie(), 0);
    EXPECT_EQ(TweenerOf(player).GetCount(), 0u);
}

TEST_F(TweenTest, ErrorMinus30FromASetterStopsThePlayer) {
    RecordingPlayer player;
    LoadBox(player);
    ASSERT_EQ(player.GetPlayerController()->CreateTween(Info(u"_x", 0, 10, 1, false)), 0);
    // Makes the tween's next write to the core fail.
    SwfTest_InjectError(core, 4);
    // The tween is only a tenth of the way through, so its removal comes from the error and not
    // from reaching its end. The error is passed on to the caller, and the player stops running.
    EXPECT_EQ(TweenerOf(player).Tick(100000, player.GetPrivate()), -30);
    EXPECT_FALSE(player.GetPrivate()->running);
    EXPECT_EQ(TweenerOf(player).GetCount(), 0u);
}

}  // namespace

namespace {

// These tweens are created by the movie's own script, so their lives depend on script objects and
// clips as well as on the tweener.
class ScriptTweenTest : public vesk_test::PlayerTest {};

TEST_F(ScriptTweenTest, AScriptLoopEndsWithItsObjectAndAOneShotRunsOn) {
    RecordingPlayer player;
    // The clips are empty, as only their positions are read.
    const Bytes clip = TestMovie().ShowFrame().End().Tags();
    // Both tweens differ in their loop flag, the argument before the event name. once is set to
    // null at once, while swing is held until the second onEnterFrame, so the two ways of losing
    // an object can be told apart.
    ASSERT_EQ(Load(player, TestMovie(200, 200, 0x0400)
                               .Sprite(5, 1, clip)
                               .Place(1, 5, 0, 0, "c")
                               .Place(2, 5, 0, 0, "d")
                               .Tag(12, vesk_test::Script(
                                            "var swing = new vesk.utils.Tween(c, \"_x\", \"EaseNone\", 0, 10, 1, 0, 0, "
                                            "true, \"\");"
                                            "var once = new vesk.utils.Tween(d, \"_y\", \"EaseNone\", 0, 10, 1, 0, 0, "
                                            "false, \"\");"
                                            "once = null;"
                                            "var frames = 0;"
                                            "this.onEnterFrame = function() { frames++; if (frames == 2) swing = null; };"))
                               .ShowFrame()
                               .Finish()),
              0);
    vesk::Tweener& tweener = player.GetPrivate()->tweener;
    // The one-shot's object is gone already; its tween runs on.
    ASSERT_EQ(tweener.GetCount(), 2u);
    ScriptThread* d = SwfTest_FindClip(MovieOf(player)->GetCore(), "_root.d");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(player.Tick(250000, vesk::Player::kTickCatchUp, 1), 0);
    // A quarter of a second into the one-second run from 0 to 10.
    EXPECT_EQ(Prop(d, FI_PROPERTY_Y), 2.5);
    // Frame 2 drops the looping tween's object, which ends its tween.
    EXPECT_EQ(player.Tick(250000, vesk::Player::kTickCatchUp, 1), 0);
    ASSERT_EQ(tweener.GetCount(), 1u);
    // The one left is the one-shot on _y, so it was the loop that ended.
    EXPECT_EQ(tweener.GetTween(0)->property, TweenInfo::kY);
    // Two more quarters complete the one-shot's second, which writes its final 10 and removes it.
    for (int i = 0; i < 2; ++i) player.Tick(250000, vesk::Player::kTickCatchUp, 1);
    EXPECT_EQ(Prop(d, FI_PROPERTY_Y), 10);
    EXPECT_EQ(tweener.GetCount(), 0u);
    // The hidden elements went with their tweens: every slot is free.
    for (const auto& slot : player.GetPrivate()->movieElementSlots) EXPECT_EQ(slot.element, nullptr);
}

// A movie whose first tick fails goes as UnloadMovie takes it: a one-shot
// tween its script started (one that outlives its object) goes with it.
TEST_F(ScriptTweenTest, AFailedFirstTickUnloadsTheMovieAndItsTweens) {
    RecordingPlayer player;
    const Bytes clip = TestMovie().ShowFrame().End().Tags();
    // The script traces only after it has started the tween and dropped its object, so the error
    // strikes during the first tick with a live one-shot in the list. The lambda looks up the core
    // when called, because no movie exists yet when it is set.
    onTrace = [&](const char*) { SwfTest_InjectError(MovieOf(player)->GetCore(), 1); };
    EXPECT_EQ(Load(player, TestMovie(200, 200, 0x0400)
                               .Sprite(5, 1, clip)
                               .Place(1, 5, 0, 0, "d")
                               .Tag(12, vesk_test::Script(
                                            "var once = new vesk.utils.Tween(d, \"_y\", \"EaseNone\", 0, 10, 1, 0, 0, "
                                            "false, \"\");"
                                            "once = null; trace(\"fail\");"))
                               .ShowFrame()
                               .Finish()),
              -2);
    // Load reports the failure and leaves the player without a movie, just as after an unload, so
    // nothing remains for the caller to clean up.
    EXPECT_EQ(MovieOf(player), nullptr);
    EXPECT_EQ(player.GetPrivate()->tweener.GetCount(), 0u);
}

// Every clip pointer to an element is a binding the element knows of.
void ExpectBindingsAgree(ScriptThread* clip, const char* what) {
    // A clip can hold two bindings: one to an element it was named for and one to a hidden element
    // made for a tween. The hidden count tells the roles apart, 0 for the first and above 0 for
    // the second, so one element can't pass as both. Comparing GetClip with the clip catches a
    // pointer left behind after the element moved to another clip.
    if (clip->movieElement != nullptr) {
        auto* element = static_cast<vesk::MovieElementPrivate*>(clip->movieElement);
        EXPECT_EQ(element->GetClip(), clip) << what;
        EXPECT_EQ(element->GetHiddenCount(), 0) << what;
    }
    if (clip->hiddenElement != nullptr) {
        auto* element = static_cast<vesk::MovieElementPrivate*>(clip->hiddenElement);
        EXPECT_EQ(element->GetClip(), clip) << what;
        EXPECT_GT(element->GetHiddenCount(), 0) << what;
    }
}

// A movie may name a clip like another clip's hidden element, or start a
// tween the middleware refuses: whichever binding the element keeps, no clip
// is left pointing at it once it goes, and it is freed once.
TEST_F(ScriptTweenTest, AnElementNamedTwiceOrRefusedLeavesNoClipPointingAtIt) {
    // Left open after the end value, so that each row adds its own duration, loop flag and event.
    const std::string tween = "new vesk.utils.Tween(c, \"_x\", \"EaseNone\", 0, 10, ";
    // The rows vary which comes first, the name or the tween, whether the name goes to the tween's
    // own clip or another, and whether the tween loops. The looping rows hold the object in t, as
    // the tween would otherwise end with it. The last three are tweens that are refused.
    for (const auto& [what, part] : std::vector<std::pair<std::string, std::string>>{
             {"named after a one-shot tween", tween + "1, 0, 0, false, \"\"); d._veskDPSId = NAME;"},
             {"named after a looping tween", "var t = " + tween + "1, 0, 0, true, \"\"); d._veskDPSId = NAME;"},
             {"named before a one-shot tween", "d._veskDPSId = NAME; " + tween + "1, 0, 0, false, \"\");"},
             {"named before a looping tween", "d._veskDPSId = NAME; var t = " + tween + "1, 0, 0, true, \"\");"},
             {"the clip's own name before its tween", "c._veskDPSId = NAME; " + tween + "1, 0, 0, false, \"\");"},
             {"the clip's own name after its tween", tween + "1, 0, 0, false, \"\"); c._veskDPSId = NAME;"},
             {"zero duration", tween + "0, 0, 0, false, \"\");"},
             {"unknown property", "new vesk.utils.Tween(c, \"_z\", \"EaseNone\", 0, 10, 1, 0, 0, false, \"\");"},
             {"zero duration, looping", "var t = " + tween + "0, 0, 0, true, \"\");"},
         }) {
        // Adds the row's description to any failure below, as all rows share the same checks.
        SCOPED_TRACE(what);
        // The next tween of a clip without a hidden element takes the next number.
        const std::string name = "\"Vesk" + std::to_string(PlatformPlayer::NextHiddenName() + 1) + "\"";
        std::string script = part;
        // Replaces one NAME, which is as many as any row has; the refused rows have none and run
        // as they stand. The name already carries its script quotes.
        if (const std::size_t at = script.find("NAME"); at != std::string::npos) script.replace(at, 4, name);
        RecordingPlayer player;
        const Bytes clip = TestMovie().ShowFrame().End().Tags();
        // Load must succeed in every row: a tween that is refused doesn't make the movie fail.
        ASSERT_EQ(Load(player, TestMovie(200, 200, 0x0400)
                                   .Sprite(5, 1, clip)
                                   .Place(1, 5, 0, 0, "c")
                                   .Place(2, 5, 0, 0, "d")
                                   .Tag(12, vesk_test::Script(script))
                                   .ShowFrame()
                                   .Finish()),
                  0);
        PC_Object* core = MovieOf(player)->GetCore();
        ScriptThread* c = SwfTest_FindClip(core, "_root.c");
        ScriptThread* d = SwfTest_FindClip(core, "_root.d");
        ASSERT_NE(c, nullptr);
        ASSERT_NE(d, nullptr);
        ExpectBindingsAgree(c, "c at the start");
        ExpectBindingsAgree(d, "d at the start");
        // Past the end of every one-shot tween.
        for (int i = 0; i < 5; ++i) player.Tick(250000, vesk::Player::kTickCatchUp, 1);
        ExpectBindingsAgree(c, "c at the end");
        ExpectBindingsAgree(d, "d at the end");
        ASSERT_EQ(player.UnloadMovie(), 0);
        // Every slot must be empty after the unload, whichever binding the element kept.
        for (const auto& slot : player.GetPrivate()->movieElementSlots) EXPECT_EQ(slot.element, nullptr);
    }
}

// A looping tween whose clip goes has nothing left to move: it ends there,
// though the movie still holds its object, and sends no more events.
TEST_F(ScriptTweenTest, ALoopEndsWithItsClip) {
    RecordingPlayer player;
    const Bytes clip = TestMovie().ShowFrame().End().Tags();
    // Frame 2 removes c by its depth, 1, and then stops. Without the stop the movie would return
    // to frame 1, which places c and starts a tween again. swing stays set throughout, so only the
    // clip's removal can end the loop.
    ASSERT_EQ(Load(player, TestMovie(200, 200, 0x0400, 2)
                               .Sprite(5, 1, clip)
                               .Place(1, 5, 0, 0, "c")
                               .Tag(12, vesk_test::Script(
                                            "var l = new Object(); l.onEvent = function() { trace(\"done\"); };"
                                            "ExtendedEvents.done.addListener(l);"
                                            "var swing = new vesk.utils.Tween(c, \"_x\", \"EaseNone\", 0, 10, 0.25, "
                                            "0, 0, true, \"done\");"))
                               .ShowFrame()
                               .Remove(1)
                               .Tag(12, vesk_test::Script("stop();"))
                               .ShowFrame()
                               .Finish()),
              0);
    vesk::Tweener& tweener = player.GetPrivate()->tweener;
    // Shows that the loop was running, so that the 0 after the tick means it ended rather than
    // never began.
    ASSERT_EQ(tweener.GetCount(), 1u);
    player.Tick(250000, vesk::Player::kTickCatchUp, 1);
    ASSERT_EQ(SwfTest_FindClip(MovieOf(player)->GetCore(), "_root.c"), nullptr);
    EXPECT_EQ(tweener.GetCount(), 0u);
    // Discards any event sent before the clip went; only what comes later counts.
    TakeTraces();
    // The loop's duration is 0.25 s, so if it were still alive each of these four ticks would
    // reach an end and send "done".
    for (int i = 0; i < 4; ++i) player.Tick(250000, vesk::Player::kTickCatchUp, 1);
    EXPECT_EQ(TakeTraces(), std::vector<std::string>{});
}

}  // namespace
