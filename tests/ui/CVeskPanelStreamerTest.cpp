// Panel loads on the streamer's worker, reported on the main thread.
#include "ui/CVeskPanelStreamer.h"

#include "tests/platform/swf/TestMovie.h"
#include "tests/ui/UiHostFixture.h"
#include "ui/CVeskPlayer.h"
#include "ui/CVeskTextureStreamer.h"
#include "ui/Evt_Vesk_PanelLoadCompleted.h"
#include "ui/ScriptInterface.h"
#include "ui_middleware/PlayerPrivate.h"
#include "workout/events/IEventListener.h"

namespace ui_test {
namespace {

using SI = CVesk::ScriptInterface;

bool StreamerContains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class LoadListener : public IEventListener {
public:
    bool HandleEvent(const IEvent& event) override {
        ids.push_back(static_cast<const CVesk::Evt_Vesk_PanelLoadCompleted&>(event).GetPanelID());
        return false;
    }
    std::vector<int> ids;
};

class StreamerTest : public UiHostTest {
protected:
    void SetUp() override {
        UiHostTest::SetUp();
        EventMgr::Instance()->RegisterListener(&listener, CVesk::Evt_Vesk_PanelLoadCompleted::ms_Type);
    }
    void TearDown() override {
        EventMgr::Instance()->UnRegisterListener(&listener, CVesk::Evt_Vesk_PanelLoadCompleted::ms_Type);
        UiHostTest::TearDown();
    }
    // Ticks until nothing is in flight, then delivers the events.
    void Settle() {
        for (int i = 0; i < 1000 && CVesk::CVeskPanelStreamer::Instance()->IsBusy(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        Host()->Update(0.0f);
        EventMgr::Instance()->Tick(EventMgr::ms_noTimeLimit);
    }
    LoadListener listener;
};

TEST_F(StreamerTest, TwoPanelsQueuedInOneFrameTakeOneJobAndReportInOrder) {
    Settings().initDelayMs = 20;
    const unsigned before = CVesk::CVeskPanelStreamer::Instance()->GetStartCount();
    const int a = SI::Create2DFlashPanel("menus", "a.zwk");
    const int b = SI::Create2DFlashPanel("menus", "b.zwk");
    SI::InitFlashPanelAsync(a);
    SI::InitFlashPanelAsync(b);
    Settle();
    EXPECT_EQ(before + 1, CVesk::CVeskPanelStreamer::Instance()->GetStartCount());
    EXPECT_EQ((std::vector<int>{a, b}), listener.ids);
    EXPECT_TRUE(SI::PanelReady(a));
    EXPECT_TRUE(SI::PanelReady(b));
    EXPECT_TRUE(StreamerContains(Log().Trace(), "panel load " + std::to_string(a) + " async"));
    EXPECT_TRUE(StreamerContains(Log().Trace(), "panel loaded " + std::to_string(b) + " 1"));
}

TEST_F(StreamerTest, ALoadDoneInInitIsReportedWithoutAPlayerTick) {
    Settings().initStatus = 0;
    const int a = SI::Create2DFlashPanel("menus", "a.zwk");
    SI::InitFlashPanelAsync(a);
    for (int i = 0; i < 1000 && CVesk::CVeskPanelStreamer::Instance()->IsBusy(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // No player at all: a tick would have failed the load.
    CVesk::CVeskPanelStreamer::Instance()->Tick(0);
    EXPECT_TRUE(SI::PanelReady(a));
    EXPECT_EQ(nullptr, Panel(a)->GetPlayer());
}

TEST_F(StreamerTest, AFailedLoadIsReportedNotLoadedAndMarkedForDeletion) {
    Settings().initStatus = -5;
    const int a = SI::Create2DFlashPanel("menus", "missing.zwk");
    SI::InitFlashPanelAsync(a);
    Settle();
    EXPECT_EQ(std::vector<int>{a}, listener.ids);
    EXPECT_FALSE(SI::PanelReady(a));
    EXPECT_TRUE(Panel(a)->IsMarkedForDeletion());
    EXPECT_NE(nullptr, Panel(a));  // stays registered until created again or the host exits
    EXPECT_TRUE(StreamerContains(Log().Trace(), "panel loaded " + std::to_string(a) + " 0"));
}

// A failed load leaves the panel registered; created again under its key
// and asked again, it loads, and the scripts hear of it a second time.
TEST_F(StreamerTest, AFailedLoadAskedAgainLoads) {
    Settings().initStatus = -5;
    Settings().realPlayer = true;
    const int a = SI::Create2DFlashPanel("menus", "retry.zwk");
    SI::InitFlashPanelAsync(a);
    Settle();
    ASSERT_FALSE(SI::PanelReady(a));
    Settings().initStatus = 0;
    EXPECT_EQ(a, SI::Create2DFlashPanel("menus", "retry.zwk"));
    EXPECT_FALSE(Panel(a)->IsMarkedForDeletion());
    SI::InitFlashPanelAsync(a);
    Settle();
    EXPECT_EQ((std::vector<int>{a, a}), listener.ids);
    EXPECT_TRUE(SI::PanelReady(a));
    EXPECT_EQ(2, Panel(a)->initCalls.load());
    // A loaded panel is not loaded again.
    SI::InitFlashPanelAsync(a);
    Settle();
    EXPECT_EQ(2, Panel(a)->initCalls.load());
}

// Frame 1 of the movie asks for a texture the texture streamer loads
// ("a_" names): the texture streamer is held, so the texture stays out
// until the test lets its load end.
class StreamedTextureTest : public StreamerTest {
protected:
    void SetUp() override {
        StreamerTest::SetUp();
        CVesk::CVeskTextureStreamer::Instance()->Exit();
        CVesk::CMain::panelMaker = &MakeTextureFirst;
    }
    void TearDown() override {
        // Whatever still waits ends failed; the streamer runs again for the host's exit.
        CVesk::CVeskTextureStreamer::Instance()->Exit();
        CVesk::CVeskTextureStreamer::Instance()->Init();
        StreamerTest::TearDown();
    }
    struct TextureFirst : StandInPanel {
        using StandInPanel::StandInPanel;
        int Init(const char* folder, const char* movie, Script* script) override {
            IVeskPanel::Init(folder, movie, script);
            const swftest::Bytes bytes =
                swftest::TestMovie(100, 100).Texture(1, 8, 8, "a_background.png").ShowFrame().End().Finish();
            return int(GetPlayer()->GetPrivate()->LoadMovie(bytes.data(), bytes.size(), true));
        }
    };
    static CVesk::IVeskPanel* MakeTextureFirst(CVesk::Types::EPanelType type, std::uint32_t id,
                                               const CData::LocaInfo* loca, CVesk::CBackBufferDuplicator* duplicator,
                                               CVesk::CBackBufferBlur*) {
        return new TextureFirst(type, id, loca, duplicator);
    }
    void Frame(float dt = 1.0f / 60.0f) {
        Host()->Update(dt);
        EventMgr::Instance()->Tick(EventMgr::ms_noTimeLimit);
    }
};

TEST_F(StreamedTextureTest, APanelIsReportedLoadedOnlyAfterItsFrameOneTextureIsIn) {
    const int a = SI::Create2DFlashPanel("menus/", "textured.zwk");  // names resolve as "menus/NAME"
    SI::InitFlashPanelAsync(a);
    for (int i = 0; i < 1000 && CVesk::CVeskPanelStreamer::Instance()->IsBusy(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(1u, CVesk::CVeskTextureStreamer::Instance()->GetQueuedCount());
    // Frames at 60 per second over a 30 per second movie: every other tick
    // has no frame due, and still the movie loads.
    for (int i = 0; i < 6; ++i) Frame();
    EXPECT_TRUE(listener.ids.empty());
    EXPECT_FALSE(SI::PanelReady(a));
    // The texture's load ends; the next update's tick plays frame 1 (a
    // frame's time passes), and the one after reports the panel.
    CVesk::CVeskTextureStreamer::Instance()->Exit();
    Frame(1.0f / 30.0f);
    EXPECT_FALSE(SI::PanelReady(a));
    Frame();
    EXPECT_EQ(std::vector<int>{a}, listener.ids);
    EXPECT_TRUE(SI::PanelReady(a));
}

// A movie whose frame 1 runs into damaged data answers 5 to every tick, as
// one whose frame 1 waits for a texture does; only the damaged one is given
// up: reported not loaded, marked for deletion, with a line naming it.
// Before, it stayed in the streamer for ever and nothing was printed.
class DamagedMovieTest : public StreamerTest {
protected:
    void SetUp() override {
        StreamerTest::SetUp();
        CVesk::CMain::panelMaker = &MakeDamaged;
    }
    struct Damaged : StandInPanel {
        using StandInPanel::StandInPanel;
        int Init(const char* folder, const char* movie, Script* script) override {
            IVeskPanel::Init(folder, movie, script);
            bytes = swftest::TestMovie(100, 100).Finish();
            // A tag that claims more bytes than the movie has, in frame 1.
            for (unsigned char b : {0x7F, 0x00, 0x40, 0x00, 0x00, 0x00}) bytes.push_back(b);
            const std::uint32_t size = std::uint32_t(bytes.size());
            for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<unsigned char>(size >> (8 * i));
            return int(GetPlayer()->GetPrivate()->LoadMovie(bytes.data(), bytes.size(), false));
        }
        swftest::Bytes bytes;
    };
    static CVesk::IVeskPanel* MakeDamaged(CVesk::Types::EPanelType type, std::uint32_t id, const CData::LocaInfo* loca,
                                          CVesk::CBackBufferDuplicator* duplicator, CVesk::CBackBufferBlur*) {
        return new Damaged(type, id, loca, duplicator);
    }
};

TEST_F(DamagedMovieTest, AMovieWhoseDataIsDamagedIsGivenUpWithALineNamingIt) {
    const int a = SI::Create2DFlashPanel("menus/", "damaged.zwk");
    SI::InitFlashPanelAsync(a);
    for (int i = 0; i < 1000 && CVesk::CVeskPanelStreamer::Instance()->IsBusy(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) {
        Host()->Update(1.0f / 30.0f);
        EventMgr::Instance()->Tick(EventMgr::ms_noTimeLimit);
    }
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::vector<int>{a}, listener.ids);
    EXPECT_FALSE(SI::PanelReady(a));
    EXPECT_TRUE(Panel(a)->IsMarkedForDeletion());
    EXPECT_FALSE(CVesk::CVeskPanelStreamer::Instance()->IsBusy());
    EXPECT_NE(std::string::npos, printed.find("the movie menus/damaged.zwk cannot be loaded")) << printed;
}

TEST_F(StreamerTest, RequestsKeepTheirOwnNames) {
    Settings().initDelayMs = 20;
    static std::string seenMovie;
    struct Recorder : StandInPanel {
        using StandInPanel::StandInPanel;
        int Init(const char* folder, const char* movie, Script* script) override {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            seenMovie = movie;
            return StandInPanel::Init(folder, movie, script);
        }
    };
    char movie[] = "b.zwk";
    Recorder panel(CVesk::Types::PANEL_TYPE_2D, 99, nullptr, nullptr);
    CVesk::CVeskPanelStreamer::Instance()->InitPanel("menus", movie, nullptr, &panel);
    std::strcpy(movie, "XXXXX");  // the caller's text changes while the load waits
    for (int i = 0; i < 1000 && CVesk::CVeskPanelStreamer::Instance()->IsBusy(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    CVesk::CVeskPanelStreamer::Instance()->Tick(0);
    EXPECT_EQ("b.zwk", seenMovie);
    EXPECT_TRUE(panel.IsLoaded());
}

}  // namespace
}  // namespace ui_test
