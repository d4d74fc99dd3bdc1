// A panel's background: picture changes hidden and visible, fades with their
// events, the drift's window, the reset of the window and the drawn picture.
#include "ui/CVeskBackground.h"

#include <deque>
#include <vector>

#include "base/core/Random.h"
#include "base/files/FileSystem.h"
#include "tests/ui/UiSceneFixture.h"
#include "ui/Evt_Vesk_BackgroundFadeInCompleted.h"
#include "ui/Evt_Vesk_BackgroundFadeOutCompleted.h"
#include "workout/events/EventMgr.h"
#include "workout/events/IEventListener.h"

namespace {

using CVesk::CVeskBackground;

// Which fade events arrived, in order: +id for a fade-in, -id for a fade-out.
class BgFadeListener : public IEventListener {
public:
    // The queue is emptied before registering, so events still waiting from earlier tests are
    // delivered without this listener and cannot show up in seen.
    BgFadeListener() {
        EventMgr::Instance()->Tick(EventMgr::ms_noTimeLimit);  // events left by earlier tests
        EventMgr::Instance()->RegisterListener(this, CVesk::Evt_Vesk_BackgroundFadeInCompleted::ms_Type);
        EventMgr::Instance()->RegisterListener(this, CVesk::Evt_Vesk_BackgroundFadeOutCompleted::ms_Type);
    }
    ~BgFadeListener() override {
        EventMgr::Instance()->UnRegisterListener(this, CVesk::Evt_Vesk_BackgroundFadeInCompleted::ms_Type);
    }
    bool HandleEvent(const IEvent& event) override {
        // The two registered types are the two that can arrive, so the else branch may cast
        // straight to the fade-out event.
        if (event.GetType() == CVesk::Evt_Vesk_BackgroundFadeInCompleted::ms_Type) {
            seen.push_back(static_cast<const CVesk::Evt_Vesk_BackgroundFadeInCompleted&>(event).GetPanelID());
        } else {
            seen.push_back(-static_cast<const CVesk::Evt_Vesk_BackgroundFadeOutCompleted&>(event).GetPanelID());
        }
        return false;
    }
    // Delivers what is queued, then swaps seen with an empty vector. Each call therefore reports
    // the events since the call before it, and an empty result means that no fade has finished in
    // between.
    std::vector<int> Take() {
        EventMgr::Instance()->Tick(EventMgr::ms_noTimeLimit);
        std::vector<int> out;
        out.swap(seen);
        return out;
    }
    std::vector<int> seen;
};

// Answers Int(n) from a script (each value modulo n), then 0.
class BgScriptedRandom : public RandomGenerator {
public:
    explicit BgScriptedRandom(std::deque<int> values) : values(std::move(values)) {}
    void SetSeed(int) override {}
    float Float() override { return 0.0f; }
    float FloatSymmetric() override { return 0.0f; }
    int Int(int n) override {
        // A range without values returns before the script is read, so such a call uses up no
        // entry.
        if (n <= 0) return 0;
        int v = 0;
        if (!values.empty()) {
            v = values.front();
            values.pop_front();
        }
        // The modulo keeps a scripted value inside the asked range: 20 stays 20 for n = 21 but
        // would become 0 for n = 20. A script therefore has to match the ranges the background
        // asks for, in the order it asks.
        return v % n;
    }
    // Like the float draws, this leaves the script untouched; the scripted values feed Int(n)
    // alone.
    int Int(int low, int) override { return low; }
    std::deque<int> values;
};

// Owns one background per test. It is made together with the fixture object, before SetUp runs,
// and deleted in TearDown while the base fixture is still set up.
class BackgroundTest : public uiscene::UiSceneTest {
protected:
    void TearDown() override {
        delete background;
        // A test may have pointed the generator at an object on its own stack, which is gone by
        // now. Without this line the next test would draw from a destroyed object.
        Random::generator = &Random::defaultGenerator;
        UiSceneTest::TearDown();
    }
    // Runs the background for the given seconds in steps of dt.
    void Run(float seconds, float dt = 0.05f) {
        // The small slack keeps rounding in the summed t from adding a step: one second at 0.05
        // gives 20 updates, not 21.
        for (float t = 0.0f; t < seconds - 1e-4f; t += dt) background->Update(dt);
    }
    // A background already showing picture "a.tga" (loaded, faded in).
    void ShowFirstPicture() {
        background->SetTexture("a.tga");
        // The load has to finish before the fade-in, because the updates that follow are meant to
        // run the fade of a loaded picture to its end. A full fade takes one second.
        ASSERT_TRUE(uiscene::WaitStreamer());
        background->FadeIn();
        Run(1.0f);
        ASSERT_FALSE(background->IsHidden());
        ASSERT_FALSE(background->IsFadingIn());
    }

    // The 7 is the panel ID that the fade events carry, so the tests expect 7 for a fade-in and -7
    // for a fade-out.
    CVeskBackground* background = new CVeskBackground(7, false);
};

// A TEST_P suite runs only for the values it is instantiated with; here each test runs once, with
// the value 1.
INSTANTIATE_TEST_SUITE_P(Workers, BackgroundTest, ::testing::Values(1u), uidraw::WorkerName);

TEST_P(BackgroundTest, FadeInWithoutAPictureIsCompleteAtOnce) {
    BgFadeListener events;
    // No update runs in this test, so both events must be queued by the calls themselves.
    background->FadeIn();
    EXPECT_EQ(std::vector<int>{7}, events.Take());
    background->FadeOut();
    EXPECT_EQ(std::vector<int>{-7}, events.Take());
}

TEST_P(BackgroundTest, NamesLieInThePanelBackgroundFolderUnlessTheyArePaths) {
    FileSystem::Instance()->SetShortcut("[ZKPanelBG]", "bg");
    EXPECT_STREQ("[ZKPanelBG]/sky.tga", CVeskBackground::MakeTexturePath("sky.tga").c_str());
    // A leading slash or backslash marks a path: that one character is dropped and the folder
    // shortcut is not put in front.
    EXPECT_STREQ("abs/sky.tga", CVeskBackground::MakeTexturePath("/abs/sky.tga").c_str());
    EXPECT_STREQ("abs/sky.tga", CVeskBackground::MakeTexturePath("\\abs/sky.tga").c_str());
    // A folder that ends in a delimiter gets none added.
    FileSystem::Instance()->SetShortcut("[ZKPanelBG]", "bg/");
    EXPECT_STREQ("[ZKPanelBG]sky.tga", CVeskBackground::MakeTexturePath("sky.tga").c_str());
    // The file system object is shared by the whole process, so the shortcut would otherwise stay
    // for later tests.
    FileSystem::Instance()->RemoveShortcut("[ZKPanelBG]");
}

TEST_P(BackgroundTest, APictureSetWhileHiddenReplacesTheOldOneAtOnce) {
    background->SetTexture("a.tga");
    const CVeskBackground::Entry* first = background->GetCurrent();
    background->SetTexture(nullptr);  // ignored
    background->SetTexture("b.tga");
    const CVeskBackground::Entry* second = background->GetCurrent();
    EXPECT_NE(first, second);
    // The replaced entry is marked at first and freed in a later update, so first may still be
    // read here but not after the Update below.
    EXPECT_TRUE(first->markedForDeletion);
    ASSERT_TRUE(uiscene::WaitStreamer());
    background->Update(0.016f);
    // The old entry is gone after an update once the new picture loaded.
    ASSERT_EQ(1u, background->GetEntries().size());
    EXPECT_EQ(second, background->GetEntries().front());
    EXPECT_FALSE(background->IsSwitching());
}

TEST_P(BackgroundTest, APictureSetWhileVisibleCrossFadesOnceLoaded) {
    ShowFirstPicture();
    const CVeskBackground::Entry* first = background->GetCurrent();
    CVesk::CVeskTextureStreamer::Instance()->Exit();  // hold the load
    background->SetTexture("b.tga");
    // A new entry goes to the back of the list, which is how the tests get hold of a picture that
    // is not current yet.
    const CVeskBackground::Entry* second = background->GetEntries().back();
    EXPECT_EQ(first, background->GetCurrent());
    EXPECT_EQ(second, background->GetNext());
    Run(2.0f);
    // Still loading: the old picture stays, the cross-fade waits.
    EXPECT_EQ(first, background->GetCurrent());
    EXPECT_FLOAT_EQ(0.0f, background->GetSwitchTimer());
    CVesk::CVeskTextureStreamer::Instance()->Init();
    ASSERT_TRUE(uiscene::WaitStreamer());
    // The first update after the load already counts: 0.25 + 0.25 gives the 0.5 expected below,
    // and the two seconds spent waiting add nothing.
    background->Update(0.25f);
    background->Update(0.25f);
    EXPECT_TRUE(background->IsSwitching());
    EXPECT_FLOAT_EQ(0.5f, background->GetSwitchTimer());
    // Brings the timer to 1.0, which ends the cross-fade and makes the second picture current. One
    // more update then runs before the entries are counted, to give the old one time to go.
    background->Update(0.5f);
    EXPECT_EQ(second, background->GetCurrent());
    EXPECT_FALSE(background->IsSwitching());
    background->Update(0.1f);
    EXPECT_EQ(1u, background->GetEntries().size());
}

// Two pictures set while visible before an update: the first cross-fades,
// then the second; the background ends on the newest and keeps only it.
TEST_P(BackgroundTest, TwoPicturesSetWhileVisibleEndOnTheNewest) {
    ShowFirstPicture();
    background->SetTexture("b.tga");
    background->SetTexture("c.tga");
    const CVeskBackground::Entry* newest = background->GetEntries().back();
    ASSERT_TRUE(uiscene::WaitStreamer());
    // Long enough for two cross-fades of one second in a row, with a second to spare.
    Run(3.0f);
    EXPECT_EQ(newest, background->GetCurrent());
    EXPECT_EQ(1u, background->GetEntries().size());
    // And a later picture still follows.
    background->SetTexture("d.tga");
    const CVeskBackground::Entry* later = background->GetEntries().back();
    ASSERT_TRUE(uiscene::WaitStreamer());
    Run(2.0f);
    EXPECT_EQ(later, background->GetCurrent());
    EXPECT_EQ(1u, background->GetEntries().size());
}

TEST_P(BackgroundTest, FadesStepByStepAndQueueTheirEvents) {
    BgFadeListener events;
    background->SetTexture("a.tga");
    ASSERT_TRUE(uiscene::WaitStreamer());
    background->FadeIn();
    EXPECT_FLOAT_EQ(0.0f, background->GetFadeLevel());
    for (float level : {0.25f, 0.5f, 0.75f}) {
        background->Update(0.25f);
        EXPECT_FLOAT_EQ(level, background->GetFadeLevel());
    }
    // The event belongs to the end of the fade: at level 0.75 nothing has been queued.
    EXPECT_TRUE(events.Take().empty());
    background->Update(0.25f);
    EXPECT_FLOAT_EQ(1.0f, background->GetFadeLevel());
    EXPECT_EQ(std::vector<int>{7}, events.Take());
    // A second fade-in while shown only reports.
    background->FadeIn();
    EXPECT_EQ(std::vector<int>{7}, events.Take());
    background->FadeOut();
    Run(1.0f, 0.25f);
    EXPECT_TRUE(background->IsHidden());
    EXPECT_FLOAT_EQ(0.0f, background->GetFadeLevel());
    EXPECT_EQ(std::vector<int>{-7}, events.Take());
}

TEST_P(BackgroundTest, AReversedFadeRunsOnFromWhereItStood) {
    background->SetTexture("a.tga");
    ASSERT_TRUE(uiscene::WaitStreamer());
    background->FadeIn();
    background->Update(0.3f);
    ASSERT_FLOAT_EQ(0.3f, background->GetFadeLevel());
    background->FadeOut();
    // Turning round keeps the level, so there is no jump to 1 or 0. From 0.3, a fade-out of 0.1 s
    // leads to 0.2, and the fade-in after it climbs back to 0.3.
    EXPECT_NEAR(0.3f, background->GetFadeLevel(), 1e-6f);
    background->Update(0.1f);
    EXPECT_NEAR(0.2f, background->GetFadeLevel(), 1e-6f);
    background->FadeIn();
    EXPECT_NEAR(0.2f, background->GetFadeLevel(), 1e-6f);
    background->Update(0.1f);
    EXPECT_NEAR(0.3f, background->GetFadeLevel(), 1e-6f);
}

TEST_P(BackgroundTest, SeededDriftsStayOnThePicture) {
    background->driftingEnabled = true;
    ShowFirstPicture();
    for (int seed : {1, 2, 3, 17, 4242}) {
        // ShowFirstPicture leaves a drift running. It has to end before the reset, so that the
        // first seed also starts from the resting window with no drift under way.
        if (background->IsDrifting()) background->Update(CVeskBackground::s_AnimDuration);  // ends it
        Random::SetSeed(seed);
        background->ResetDefaultUVs();
        for (int drift = 0; drift < 60; ++drift) {
            // The time of this update already counts toward the drift, which is why 0.01 is taken
            // off the half-way step below and added to the last one.
            background->Update(0.01f);  // starts the next drift
            const FRect now = background->GetWindow();
            const FRect target = background->GetWindowTarget();
            ASSERT_TRUE(background->IsDrifting());
            // The zoom names run opposite to the widths: a smaller window shows the picture
            // larger, so the maximum zoom is the lower bound of the width.
            EXPECT_GE(target.width, CVeskBackground::s_MaxZoomLevel);
            EXPECT_LE(target.width, CVeskBackground::s_MinZoomLevel);
            EXPECT_EQ(target.width, target.height);
            EXPECT_GE(target.x, 0.0f);
            EXPECT_GE(target.y, 0.0f);
            // Keeps the right edge on the picture: a window 0.8 wide may start at 0.2 at most.
            EXPECT_LE(target.x, 1.0f - target.width + 1e-6f) << "seed " << seed << " drift " << drift;
            EXPECT_LE(target.y, 1.0f - target.height + 1e-6f) << "seed " << seed << " drift " << drift;
            // Height needs no comparison of its own, as it was just checked to equal the width.
            const bool moved = target.x != now.x || target.y != now.y || target.width != now.width;
            EXPECT_TRUE(moved) << "seed " << seed << " drift " << drift;
            // Half way the eased window lies half way.
            background->Update(CVeskBackground::s_AnimDuration * 0.5f - 0.01f);
            FRect eased;
            // GetUVs gives the window between start and target while the drift runs; GetWindow has
            // the target's position once the drift is over.
            background->GetUVs(eased);
            EXPECT_NEAR(0.5f * (now.x + target.x), eased.x, 1e-3f);
            background->Update(CVeskBackground::s_AnimDuration * 0.5f + 0.01f);
            EXPECT_FALSE(background->IsDrifting());
            EXPECT_EQ(target.x, background->GetWindow().x);
        }
    }
}

TEST_P(BackgroundTest, ADriftPansTowardTheDrawnCorner) {
    // Drift 1 from the rest window: the draws can only be 0; Int(3) = 0 zooms in.
    // Drift 2 from (0, 0, 0.8, 0.8): x draws 20 of 0-20, y 0, no zoom.
    BgScriptedRandom scripted({0, 0, 0, 20, 0, 1});
    // Must be in place before ShowFirstPicture, whose updates take the first three scripted values
    // for drift 1.
    Random::generator = &scripted;
    background->driftingEnabled = true;
    ShowFirstPicture();
    // ShowFirstPicture's second of updates started the first drift.
    ASSERT_TRUE(background->IsDrifting());
    EXPECT_FLOAT_EQ(0.8f, background->GetWindowTarget().width);
    // More than the time left, as part of the drift has already run. The surplus starts no new
    // drift; that takes the next update, which draws 20, 0 and 1.
    background->Update(CVeskBackground::s_AnimDuration);
    ASSERT_FALSE(background->IsDrifting());
    background->Update(0.01f);
    ASSERT_TRUE(background->IsDrifting());
    // The window then ends at 0.16 + 0.8 = 0.96, still on the picture.
    EXPECT_NEAR(0.16f, background->GetWindowTarget().x, 1e-6f);  // 0 + 0.8 x 0.2
    EXPECT_FLOAT_EQ(0.0f, background->GetWindowTarget().y);
    EXPECT_FLOAT_EQ(0.8f, background->GetWindowTarget().width);
}

TEST_P(BackgroundTest, AResetWhileVisibleWaitsForTheNextFadeOut) {
    background->driftingEnabled = true;
    ShowFirstPicture();
    background->Update(CVeskBackground::s_AnimDuration);  // a drift has ended: the window moved
    // With drifting off, no new drift can move the window, so a change seen below can come only
    // from the reset.
    background->driftingEnabled = false;
    const FRect drifted = background->GetWindow();
    // The full window has no room to pan, so the first drift has to zoom in. Were the width still
    // 1, the checks below could not tell a reset window from an untouched one.
    ASSERT_LT(drifted.width, 1.0f);
    // Unlike ResetDefaultUVs, this leaves a request pending while the picture shows. Half way
    // through the fade-out the window is still the drifted one; the update that completes the fade
    // applies the reset.
    background->ResetUVs();
    background->Update(0.5f);
    EXPECT_EQ(drifted.width, background->GetWindow().width);
    background->FadeOut();
    background->Update(0.5f);
    EXPECT_EQ(drifted.width, background->GetWindow().width);
    background->Update(0.5f);
    EXPECT_FLOAT_EQ(1.0f, background->GetWindow().width);
    EXPECT_FLOAT_EQ(0.0f, background->GetWindow().x);
    EXPECT_FALSE(background->IsResetPending());
}

// The picture over the whole viewport: a red picture on black at fade level 1
// and 0.5, and nothing while hidden.
TEST_P(BackgroundTest, DrawsThePictureOverTheViewportAtTheFadeLevel) {
    uiscene::Cache(uiscene::MakeFlat(GXColor{200, 40, 0, 255}), "bg/red.tga");
    // The leading slash is dropped, so the name matches the picture cached above as "bg/red.tga".
    background->SetTexture("/bg/red.tga");
    ASSERT_TRUE(uiscene::WaitStreamer());
    background->Render();  // hidden
    ExpectColor(0, 0, 0, GXHostReadEfbColor(320, 240));
    background->FadeIn();
    background->Update(0.5f);
    background->Render();
    // Half of (200, 40, 0) over black is (100, 20, 0). The pixels near two opposite corners show
    // that the picture reaches across the viewport; the tolerance of 1 allows for rounding.
    ExpectColor(100, 20, 0, GXHostReadEfbColor(1, 1), 1);
    ExpectColor(100, 20, 0, GXHostReadEfbColor(638, 454), 1);
    // Removes the half-faded picture, so the colours below come from the second Render alone.
    ClearTo(0, 0, 0);
    background->Update(0.5f);
    background->Render();
    ExpectColor(200, 40, 0, GXHostReadEfbColor(320, 240), 1);
    ExpectColor(200, 40, 0, GXHostReadEfbColor(639, 0), 1);
}

}  // namespace
