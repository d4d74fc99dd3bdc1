// Players and movies over the real core, the port's rows lying over the
// recording host.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/swf/PlatformPlayer.h"
#include "tests/ui_middleware/PlayerFixture.h"
#include "tests/ui_middleware/PortRowCheck.h"
#include "ui_middleware/NullObject.h"
#include "ui_middleware/Rect16.h"
#include "ui_middleware/SIFunctions.h"
#include "ui_middleware/SharedSound.h"
#include "ui_middleware/SharedTexture.h"

namespace {

using vesk::Player;
using vesk_test::Bytes;
using vesk_test::PlayerTest;
using vesk_test::RecordingPlayer;
using vesk_test::Script;
using vesk_test::TestMovie;

Bytes Plain(int width = 640, int height = 480) { return TestMovie(width, height).ShowFrame().Finish(); }

// Traces "frame" on every frame, and each key and pointer press.
Bytes Listening() {
    return TestMovie(640, 480, 0x1E00, 1)
        .Tag(12, Script("var k = new Object(); k.onKeyDown = function() { trace(\"key \" + Key.getCode()); };"
                        "Key.addListener(k);"
                        "var m = new Object(); m.onMouseDown = function() { trace(\"mouse \" + _xmouse + \" \" + _ymouse); };"
                        "Mouse.addListener(m);"
                        "onEnterFrame = function() { trace(\"frame\"); };"))
        .ShowFrame()
        .Finish();
}

TEST(PlayerWithoutState, AnswersMinus13NullAndFalse) {
    vesk_test::CountingHooks hooks;
    Player player;  // the engine is stopped
    ASSERT_EQ(player.GetPrivate(), nullptr);
    unsigned short w = 1, h = 1;
    short x = 1, y = 1;
    vesk::Color color;
    const vesk::Result answers[] = {
        player.LoadMovie("a.kwz"),
        player.UnloadMovie(),
        player.Tick(0, Player::kTickCatchUp, 5),
        player.Render(),
        player.SendEvent(u"e"),
        player.SendKeyEvent(65, Player::kKeyDown, 0),
        player.SendMouseEvent(1, 1, Player::kMouseDown, 0, 0, 0),
        player.SetActionScriptBridge(nullptr),
        player.SetRenderer(nullptr),
        player.SetLocalizer(nullptr),
        player.SetLanguage("en"),
        player.EnableBitmapListRendering(true),
        player.GetBackgroundColor(color),
        player.GetDimensions(w, h),
        player.GetViewportSize(w, h),
        player.GetViewportOrigin(x, y),
    };
    for (std::size_t i = 0; i < std::size(answers); ++i) EXPECT_EQ(answers[i], -13) << "call " << i;
    EXPECT_EQ(player.GetRenderer(), nullptr);
    EXPECT_EQ(player.GetLocalizer(), nullptr);
    EXPECT_EQ(player.GetSoundMixer(), nullptr);
    EXPECT_EQ(player.GetDescription(), nullptr);
    EXPECT_FALSE(player.IsVertexCacheEnabled());
    EXPECT_EQ(player.GetMinVertexCountPerCache(), 0u);
    EXPECT_EQ(player.GetPlayerController(), &vesk::PlayerPrivate::ms_uninitializedController);
    EXPECT_EQ(player.GetPlayerController()->GetOwner(), nullptr);
}

TEST_F(PlayerTest, WithoutAMovieCallsThatNeedOneAnswerMinus11) {
    Player player;
    unsigned short w = 7, h = 7;
    vesk::Color color;
    EXPECT_EQ(player.Tick(1000, Player::kTickCatchUp, 5), -11);
    EXPECT_EQ(player.Render(), -11);
    EXPECT_EQ(player.SendEvent(u"e"), -11);
    EXPECT_EQ(player.SendKeyEvent(65, Player::kKeyDown, 0), -11);
    EXPECT_EQ(player.SendMouseEvent(1, 1, Player::kMouseDown, 0, 0, 0), -11);
    EXPECT_EQ(player.GetBackgroundColor(color), -11);
    EXPECT_EQ(player.GetDimensions(w, h), -11);
    EXPECT_EQ(player.UnloadMovie(), 0);
    EXPECT_EQ(player.GetViewportSize(w, h), 0);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(player.GetRenderer(), &vesk::NullObject::GetInstance<vesk::Renderer>());
    EXPECT_EQ(player.LoadMovie("missing.kwz"), -1);  // the null factory reads no file
}

TEST_F(PlayerTest, LoadingTellsSizeAndIntervalAndLocksLanguageAndRenderer) {
    RecordingPlayer player;
    ASSERT_EQ(Load(player, TestMovie(640, 480).Background(0x10, 0x20, 0x30).ShowFrame().Finish()), 0);
    ASSERT_EQ(player.infos.size(), 1u);
    EXPECT_EQ(player.infos[0].width, 640);
    EXPECT_EQ(player.infos[0].height, 480);
    // 30 frames a second: the core's 33 ms, in microseconds.
    EXPECT_EQ(player.intervals, (std::vector<unsigned long long>{33000}));
    unsigned short w = 0, h = 0;
    EXPECT_EQ(player.GetViewportSize(w, h), 0);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    w = h = 0;
    EXPECT_EQ(player.GetDimensions(w, h), 0);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    short x = 7, y = 7;
    EXPECT_EQ(player.GetViewportOrigin(x, y), 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    ASSERT_NE(player.GetDescription(), nullptr);
    EXPECT_STREQ(player.GetDescription(), "");
    EXPECT_EQ(player.SetLanguage("de"), -19);
    EXPECT_EQ(player.SetRenderer(nullptr), -1);
    vesk::Color color;
    ASSERT_EQ(player.GetBackgroundColor(color), 0);
    // Stored alpha, blue, green, red.
    EXPECT_EQ(color.a, 255);
    EXPECT_EQ(color.b, 0x30);
    EXPECT_EQ(color.g, 0x20);
    EXPECT_EQ(color.r, 0x10);
    unsigned char bytes[4];
    std::memcpy(bytes, &color, 4);
    EXPECT_EQ(bytes[0], 255);
    EXPECT_EQ(bytes[1], 0x30);
    EXPECT_EQ(bytes[3], 0x10);
    EXPECT_EQ(player.UnloadMovie(), 0);
    EXPECT_EQ(player.SetLanguage("de"), 0);
    EXPECT_EQ(player.SetRenderer(nullptr), 0);
}

// The core takes the clip rectangle in quarter pixels; an empty one clips
// to the whole movie.
TEST_F(PlayerTest, AnEmptyClipRectangleClipsToTheWholeMovie) {
    RecordingPlayer player;
    ASSERT_EQ(Load(player, TestMovie(640, 480).ShowFrame().Finish()), 0);
    const struct {
        vesk::Rect16 rect;
        swf::Rect core;
    } cases[] = {
        {{10, 20, 300, 200}, {40, 1200, 80, 800}},
        {{5, 20, 5, 200}, {0, 2560, 0, 1920}},  // left equal to right
        {{5, 20, 300, 20}, {0, 2560, 0, 1920}},  // top equal to bottom
    };
    for (const auto& c : cases) {
        ASSERT_EQ(MovieOf(player)->SetClipping(c.rect), 0);
        const swf::Rect got = MovieOf(player)->GetCore()->player->clipRect;
        EXPECT_EQ(got.xMin, c.core.xMin) << c.rect.left;
        EXPECT_EQ(got.xMax, c.core.xMax) << c.rect.right;
        EXPECT_EQ(got.yMin, c.core.yMin) << c.rect.top;
        EXPECT_EQ(got.yMax, c.core.yMax) << c.rect.bottom;
    }
}

TEST_F(PlayerTest, LoadingByNameWaitsForNoBufferThatIsStillLoading) {
    RecordingPlayer player;
    Bytes movie = Plain();
    factory.reader.bytes.assign(movie.begin(), movie.end());
    EXPECT_EQ(player.LoadMovie("menu.kwz"), 0);
    EXPECT_NE(MovieOf(player), nullptr);
    // A file that loads in the background cannot be played yet.
    factory.reader.loadResult = 7;
    factory.reader.pollsUntilDone = -1;
    EXPECT_EQ(player.LoadMovie("other.kwz"), -1);
    EXPECT_EQ(MovieOf(player), nullptr);  // the old movie went first
    factory.readers.back()->Complete();  // the first reader went with its buffer
    player.GetPrivate()->resourceManager.Tick();
}

TEST_F(PlayerTest, FrameOneWaitsForATextureThatLoadsInTheBackground) {
    factory.texture.loadResult = 7;
    factory.texture.pollsUntilDone = -1;
    RecordingPlayer player;
    const Bytes movie = TestMovie()
                            .Texture(1, 8, 8, "tex.png")
                            .Tag(12, Script("trace(\"shown\");"))
                            .ShowFrame()
                            .Finish();
    // The movie still loads: the core answers 7 (its second load tick has no
    // frame due, and still tells so), which the load, the tick and the
    // redraw give as 5; the frame's script has not run.
    EXPECT_EQ(Load(player, movie), 5);
    EXPECT_EQ(player.GetPrivate()->resourceManager.GetWatchCount(), 1u);
    EXPECT_EQ(player.Tick(33000, Player::kTickCatchUp, 1), 5);
    EXPECT_EQ(player.Render(), 5);
    EXPECT_TRUE(TakeTraces().empty());
    factory.CompleteTextures();
    EXPECT_EQ(player.Tick(33000, Player::kTickCatchUp, 1), 0);
    EXPECT_EQ(TakeTraces(), (std::vector<std::string>{"shown"}));
    EXPECT_EQ(player.GetPrivate()->resourceManager.GetWatchCount(), 0u);
}

// A damaged root: the core answers 7 to plays and redraws, which Tick and
// Render give as 5; the player keeps running.
TEST_F(PlayerTest, DamagedRootDataTicksAndRendersAsFive) {
    RecordingPlayer player;
    Bytes movie = TestMovie().Tag(12, Script("trace(\"one\");")).ShowFrame().Finish();
    // A tag that claims more bytes than the movie has.
    for (unsigned char b : {0x7F, 0x00, 0x40, 0x00, 0x00, 0x00}) movie.push_back(b);
    swf::SwfWriter<Bytes>(movie).PatchU32(4, std::uint32_t(movie.size()));
    ASSERT_EQ(Load(player, movie), 0);
    EXPECT_EQ(TakeTraces(), (std::vector<std::string>{"one"}));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(player.Tick(33000, Player::kTickCatchUp, 1), 5);
        EXPECT_EQ(player.Render(), 5);
    }
    EXPECT_TRUE(player.GetPrivate()->running);
}

// The buffer holds the whole file: a movie shorter than the length its
// header declares (little-endian, bytes 4 to 7) is refused by both loads;
// before, it loaded as 5 and answered 5 to every tick, for ever.
TEST_F(PlayerTest, AMovieShorterThanItsDeclaredLengthIsRefused) {
    const Bytes whole = Plain();
    ASSERT_LT(whole.size(), 256u);
    const unsigned char size = static_cast<unsigned char>(whole.size());
    struct Row {
        const char* name;
        std::size_t keep;             // bytes of the file kept
        std::vector<unsigned char> length;  // bytes 4 to 7 written over, if any
        int expected;
    } rows[] = {
        {"the whole file", whole.size(), {}, 0},
        {"one byte short", whole.size() - 1, {}, -1},
        {"half of it", whole.size() / 2, {}, -1},
        {"the header alone", 8, {}, -1},
        {"length 00 00 00 01: 16 MiB", whole.size(), {0x00, 0x00, 0x00, 0x01}, -1},
        {"length SIZE 00 00 00: the file's own", whole.size(), {size, 0x00, 0x00, 0x00}, 0},
    };
    for (const Row& r : rows) {
        Bytes movie(whole.begin(), whole.begin() + std::ptrdiff_t(r.keep));
        if (!r.length.empty()) std::copy(r.length.begin(), r.length.end(), movie.begin() + 4);
        {
            RecordingPlayer player;
            EXPECT_EQ(int(Load(player, movie)), r.expected) << r.name;
            EXPECT_EQ(MovieOf(player) != nullptr, r.expected == 0) << r.name;
        }
        {
            RecordingPlayer player;
            factory.reader.bytes.assign(movie.begin(), movie.end());
            EXPECT_EQ(int(player.LoadMovie("menu.kwz")), r.expected) << r.name << " (by name)";
            EXPECT_EQ(MovieOf(player) != nullptr, r.expected == 0) << r.name << " (by name)";
        }
    }
}

TEST_F(PlayerTest, TickModesAndFrameAnswers) {
    RecordingPlayer player;
    ASSERT_EQ(Load(player, Listening()), 0);
    TakeTraces();
    // No time passed: no frame is due.
    EXPECT_EQ(player.Tick(0, Player::kTickCatchUp, 5), 6);
    EXPECT_TRUE(TakeTraces().empty());
    // One interval: one frame.
    EXPECT_EQ(player.Tick(33000, Player::kTickCatchUp, 5), 0);
    EXPECT_EQ(TakeTraces(), (std::vector<std::string>{"frame"}));
    // Three intervals at once: caught up to the limit...
    EXPECT_EQ(player.Tick(99000, Player::kTickCatchUp, 2), 0);
    EXPECT_EQ(TakeTraces().size(), 2u);
    // ...or one frame in the other modes; mode 2 does not wait for the time.
    EXPECT_EQ(player.Tick(99000, Player::kTickOne, 5), 0);
    EXPECT_EQ(TakeTraces().size(), 1u);
    EXPECT_EQ(player.Tick(0, Player::kTickUntimed, 5), 0);
    EXPECT_EQ(TakeTraces().size(), 1u);
    EXPECT_EQ(MovieOf(player)->GetClock(), 33000u + 99000u + 99000u);
    EXPECT_EQ(vesk::SIFunctions::SI_GetTickTime(MovieOf(player)->GetCore()), (33000u + 99000u + 99000u) / 1000);
}

TEST_F(PlayerTest, KeysAndPointerReachTheMovieAndTickOnce) {
    RecordingPlayer player;
    ASSERT_EQ(Load(player, Listening()), 0);
    TakeTraces();
    // The answer is the extra tick's: no time passed, no frame due.
    EXPECT_EQ(player.SendKeyEvent(65, Player::kKeyDown, 0), 6);
    EXPECT_EQ(TakeTraces(), (std::vector<std::string>{"key 65"}));
    EXPECT_EQ(player.SendKeyEvent(65, Player::kKeyUp, 0), 6);
    EXPECT_EQ(player.SendMouseEvent(12, 34, Player::kMouseDown, 0, 0, 0), 6);
    EXPECT_EQ(TakeTraces(), (std::vector<std::string>{"mouse 12 34"}));
    // Bad arguments reach nothing.
    struct Bad {
        vesk::Result answer;
        int expected;
    };
    const Bad bad[] = {
        {player.SendKeyEvent(0, Player::kKeyDown, 0), -12},
        {player.SendKeyEvent(256, Player::kKeyDown, 0), -12},
        {player.SendKeyEvent(65, Player::KeyState(7), 0), -1},  // the core refuses event 0
        {player.SendMouseEvent(640, 10, Player::kMouseDown, 0, 0, 0), -21},
        {player.SendMouseEvent(10, 480, Player::kMouseDown, 0, 0, 0), -21},
        {player.SendMouseEvent(10, 10, Player::kMouseDown, 0, 4, 0), -12},
        {player.SendMouseEvent(10, 10, Player::kMouseDown, 0, 0, 3), -12},
    };
    for (const Bad& b : bad) EXPECT_EQ(b.answer, b.expected);
    EXPECT_TRUE(TakeTraces().empty());
}

TEST_F(PlayerTest, EventArgumentsAreLimitedTo63) {
    RecordingPlayer player;
    ASSERT_EQ(Load(player, Plain()), 0);
    std::vector<const char16_t*> args(65535, u"a");
    struct Case {
        unsigned short argc;
        int expected;
    };
    // No listener takes it (the core answers 6 while extended events are
    // off): 1. The 16-bit count of 65,535 arguments plus the name wraps to 0.
    const Case cases[] = {{0, 1}, {63, 1}, {64, -12}, {65535, -12}};
    for (const Case& c : cases) EXPECT_EQ(player.SendEvent(u"go", c.argc, args.data()), c.expected) << c.argc;
    EXPECT_EQ(player.SendEvent(nullptr, 0, nullptr), -12);
}

TEST_F(PlayerTest, ErrorFourStopsThePlayerForGoodEvenAfterANewLoad) {
    RecordingPlayer player;
    ASSERT_EQ(Load(player, Listening()), 0);
    SwfTest_InjectError(MovieOf(player)->GetCore(), 4);
    EXPECT_EQ(player.Tick(33000, Player::kTickCatchUp, 5), -30);
    EXPECT_EQ(player.Tick(33000, Player::kTickCatchUp, 5), -31);
    EXPECT_EQ(player.Render(), -31);
    EXPECT_EQ(player.SendEvent(u"e"), -31);
    EXPECT_EQ(Load(player, Plain()), 0);
    EXPECT_EQ(player.Tick(33000, Player::kTickCatchUp, 5), -31);
    EXPECT_EQ(player.UnloadMovie(), 0);
}

// Core answers and call errors, reached through the port's error row.
TEST_F(PlayerTest, CountedCallsMapAnswersAndCallErrors) {
    struct Case {
        const char* what;
        int error;      // injected before the call (0: none)
        int expected;
    };
    // A tick with no time: answer 8 (no frame due) unless an error stands.
    const Case cases[] = {
        {"none", 0, 6},
        {"notice 254 does not override an answer", 254, 6},
        {"error 1", 1, -2},
        {"error 3 stops the core, its -8 stands", 3, -8},
        {"error 5 is -1", 5, -1},
        {"error 9", 9, -3},
        {"error 16", 16, -22},
    };
    for (const Case& c : cases) {
        RecordingPlayer player;
        ASSERT_EQ(Load(player, Plain()), 0);
        if (c.error != 0) SwfTest_InjectError(MovieOf(player)->GetCore(), c.error);
        EXPECT_EQ(player.Tick(0, Player::kTickCatchUp, 1), c.expected) << c.what;
        EXPECT_EQ(MovieOf(player)->GetCallError(), 0) << c.what;  // reset by the outermost call
        EXPECT_EQ(MovieOf(player)->GetCallDepth(), 0) << c.what;
    }
    // A core stopped by error 3 answers 1 (any other answer): -1, and the
    // player is not stopped by it.
    {
        RecordingPlayer stopped;
        ASSERT_EQ(Load(stopped, Plain()), 0);
        SwfTest_InjectError(MovieOf(stopped)->GetCore(), 3);
        EXPECT_EQ(stopped.Tick(0, Player::kTickCatchUp, 1), -8);
        EXPECT_EQ(stopped.Tick(0, Player::kTickCatchUp, 1), -1);
        EXPECT_EQ(stopped.Render(), -1);
        EXPECT_EQ(stopped.SendKeyEvent(65, Player::kKeyDown, 0), -1);
        EXPECT_TRUE(stopped.GetPrivate()->running);
    }
    // Answer 0 with notice 254: the notice is the result.
    RecordingPlayer player;
    ASSERT_EQ(Load(player, Listening()), 0);
    SwfTest_InjectError(MovieOf(player)->GetCore(), 254);
    EXPECT_EQ(player.Tick(33000, Player::kTickCatchUp, 1), 3);
}

TEST_F(PlayerTest, NestedCallsAreRefusedAndShareTheirError) {
    RecordingPlayer player;
    const Bytes clip = TestMovie().ShowFrame().End().Tags();
    ASSERT_EQ(Load(player, TestMovie()
                               .Sprite(5, 1, clip)
                               .Place(1, 5, 0, 0, "c")
                               .Tag(12, Script("onEnterFrame = function() { trace(\"frame\"); };"))
                               .ShowFrame()
                               .Finish()),
              0);
    vesk::Movie* movie = MovieOf(player);
    ScriptThread* c = SwfTest_FindClip(movie->GetCore(), "_root.c");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(SwfTest_FindClip(movie->GetCore(), "c/d"), nullptr);
    std::vector<int> inner;
    // Inside a frame's script the core refuses another frame (6 -> 4), a
    // redraw (6 -> -1) and an event (nobody took it); a property write
    // works, and error 4 raised by it stands for it and the tick around it.
    bool fired = false;
    onTrace = [&](const char*) {
        if (fired) return;
        fired = true;
        inner.push_back(movie->InternalTick(0, false, 1));
        inner.push_back(movie->Render());
        inner.push_back(player.SendEvent(u"x"));
        inner.push_back(movie->SetProperty(c, FI_PROPERTY_X, 10, 0));
        SwfTest_InjectError(movie->GetCore(), 4);
        inner.push_back(movie->SetProperty(c, FI_PROPERTY_X, 20, 0));
        inner.push_back(movie->SetProperty(nullptr, FI_PROPERTY_X, 20, 0));
        inner.push_back(movie->GetCallDepth());
    };
    EXPECT_EQ(player.Tick(33000, Player::kTickCatchUp, 1), -30);
    EXPECT_EQ(inner, (std::vector<int>{4, -1, 1, 0, -30, -12, 1}));
    EXPECT_EQ(player.Tick(33000, Player::kTickCatchUp, 1), -31);
}

TEST_F(PlayerTest, ResourcesGivenUpDuringATickLiveUntilRender) {
    RecordingPlayer player;
    ASSERT_EQ(Load(player, Listening()), 0);
    PC_Object* core = MovieOf(player)->GetCore();
    auto* textures = vesk::SharedTexture::Cache::GetInstance();
    auto* sounds = vesk::SharedSound::Cache::GetInstance();
    // The core's own references, as its tags would take them.
    void* texture = vesk::SIFunctions::SI_AcquireTexture(core, "a.png", nullptr);
    void* sound = nullptr;
    EXPECT_EQ(vesk::SIFunctions::SI_CacheSound(core, "s.wav", 0, sound, nullptr), 1);
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(vesk::SIFunctions::SI_IsResourceAvailable(texture), 2);
    bool fired = false;
    onTrace = [&](const char*) {
        if (fired) return;
        fired = true;
        vesk::SIFunctions::SI_ReleaseTexture(core, texture);
        vesk::SIFunctions::SI_FreeCachedSound(core, sound);
    };
    EXPECT_EQ(player.Tick(33000, Player::kTickCatchUp, 1), 0);
    EXPECT_EQ(textures->GetMap().Size(), 1u);  // given up, still alive
    EXPECT_EQ(sounds->GetMap().Size(), 1u);
    EXPECT_EQ(player.Render(), 0);
    EXPECT_EQ(textures->GetMap().Size(), 0u);
    EXPECT_EQ(sounds->GetMap().Size(), 0u);
    // Outside a guard, released while the movie goes.
    texture = vesk::SIFunctions::SI_AcquireTexture(core, "b.png", nullptr);
    MovieOf(player)->ReleaseTexture(static_cast<vesk::SharedTexture*>(static_cast<vesk::SharedResource*>(texture)));
    EXPECT_EQ(textures->GetMap().Size(), 1u);
    EXPECT_EQ(player.UnloadMovie(), 0);
    EXPECT_EQ(textures->GetMap().Size(), 0u);
}

TEST_F(PlayerTest, PortRowsAreInstalledByTheFirstStartAndRemovedByTheLast) {
    const SI_CalloutTable* port = SI_GetCalloutTable();
    ASSERT_NE(port, &host.Table());
    int rows = 0;
    EXPECT_EQ(vesk_test::RowsNotThePorts(*port, rows), std::vector<std::string>{});
    EXPECT_EQ(rows, 95);
    EXPECT_EQ(vesk::Engine::Start(), 0);
    EXPECT_EQ(SI_GetCalloutTable(), port);
    vesk::Engine::Shutdown();
    EXPECT_EQ(SI_GetCalloutTable(), port);
    vesk::Engine::Shutdown();
    EXPECT_EQ(SI_GetCalloutTable(), &host.Table());
    EXPECT_EQ(vesk::Engine::Start(), 0);  // for the fixture's shutdown
}

TEST_F(PlayerTest, ParametersHolderCountIsSixteenBits) {
    RecordingPlayer player;
    ASSERT_EQ(Load(player, Plain()), 0);
    PC_Object* core = MovieOf(player)->GetCore();
    // The core's own count is 32 bits wide.
    const std::uint32_t count = std::uint32_t(std::strtoul("65537", nullptr, 10));
    void* holder = PC_SI_CreateParametersHolder(core, std::uint16_t(count));
    ASSERT_NE(holder, nullptr);
    ASValuePrivate* value = FI_CreateASValuePrivate(core);
    FI_SetAtomDouble(value, 2.5);
    PC_SI_SetParameter(holder, 0, value);
    PC_SI_SetParameter(holder, 1, value);  // past the one parameter: nothing
    EXPECT_EQ(FI_GetType(PC_SI_GetReturnValue(holder)), 0);
    FI_ReleaseASValuePrivate(value);
    PC_SI_DestroyParametersHolder(holder);
}

// No core instance when its memory is refused; no movie without data.
TEST_F(PlayerTest, AMovieWithoutCoreMemoryOrDataIsRefused) {
    RecordingPlayer player;
    vesk::Movie movie(player.GetPrivate());
    vesk_test::CountingHooks::Refuse(1, -1);
    const vesk::Result initialized = movie.Initialize(0x511);
    vesk_test::CountingHooks::Refuse(0, 0);
    EXPECT_EQ(initialized, -1);
    EXPECT_EQ(movie.GetCore(), nullptr);
    EXPECT_EQ(movie.GetCallDepth(), 0);
    EXPECT_EQ(movie.Load(nullptr, 100, false), -12);
    EXPECT_EQ(movie.GetCallDepth(), 0);
}

using PlayerDeathTest = PlayerTest;

TEST_F(PlayerDeathTest, DestroyingAPlayerInsideItsOwnCoreCallIsFatal) {
    EXPECT_EXIT(
        {
            auto* player = new RecordingPlayer;
            if (Load(*player, Listening()) != 0) std::exit(1);
            onTrace = [&](const char*) { delete player; };
            player->Tick(33000, Player::kTickCatchUp, 1);
            std::exit(0);
        },
        ::testing::ExitedWithCode(226), "inside a call of its own movie");
}

}  // namespace

namespace {

TEST(MovieInfoTest, NullDataIsABadArgumentOfSizeZero) {
    vesk::MovieInfo info;
    info.width = info.height = 7;
    EXPECT_EQ(vesk::MovieInfo::GetMovieInfoFromBuffer(nullptr, 64, info), -12);
    EXPECT_EQ(info.width, 0);
    EXPECT_EQ(info.height, 0);
}

TEST(MovieInfoTest, SizesOutsideSixteenBitsAreRefusedNotWrapped) {
    const struct {
        int width, height;
        int result;
        unsigned expectWidth, expectHeight;
    } cases[] = {
        {640, 480, 0, 640, 480},
        {65535, 1, 0, 65535, 1},
        {65536, 10, -1, 0, 0},   // would wrap to 0
        {100, 70000, -1, 0, 0},  // would wrap to 4464
        {-5, 10, -1, 0, 0},
    };
    for (const auto& c : cases) {
        const Bytes movie = vesk_test::TestMovie(c.width, c.height).ShowFrame().Finish();
        vesk::MovieInfo info;
        info.width = info.height = 7;
        EXPECT_EQ(vesk::MovieInfo::GetMovieInfoFromBuffer(movie.data(), movie.size(), info), c.result) << c.width;
        EXPECT_EQ(info.width, c.expectWidth);
        EXPECT_EQ(info.height, c.expectHeight);
    }
}

}  // namespace
