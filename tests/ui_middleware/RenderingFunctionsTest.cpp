// The rendering rows on a recording renderer: matrices, conversions, vertex
// caches and the bitmap list, driven the way the core drives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/ui_middleware/PlayerFixture.h"
#include "platform/swf/PlatformPlayer.h"
#include "ui_middleware/MovieElement.h"
#include "ui_middleware/Renderer.h"
#include "ui_middleware/RendererPrivate.h"
#include "ui_middleware/SIFunctions.h"
#include "ui_middleware/SIHelper.h"
#include "ui_middleware/SIRenderingFunctions.h"

namespace {

using RfRows = vesk::SIRenderingFunctions;
using vesk::Renderer;
using vesk_test::PlayerTest;
using vesk_test::RecordingPlayer;

// Draws nothing; keeps every other base answer.
class RfBaseOnlyRenderer : public Renderer {
public:
    int RenderDirect(const void*, unsigned long, VertexFormat, PrimitiveType) override { return 0; }
    int SetColor(const vesk::Color&) override { return 0; }
};

// Logs every call; draws are kept with their vertices.
class RfRecordingRenderer : public Renderer {
public:
    struct Direct {
        std::vector<unsigned char> bytes;
        unsigned long count;
        VertexFormat format;
        PrimitiveType primitive;
    };
    struct List {
        const VertexXY32UV32C32* at;
        std::vector<VertexXY32UV32C32> records;
    };

    int BeginRendering(vesk::Player*) override {
        log.push_back("begin");
        GetWorldMatrix(worldAtBegin);
        return 0;
    }
    int EndRendering() override {
        log.push_back("end");
        return 0;
    }
    void* CreateVertexCache(unsigned long count, VertexFormat format, unsigned long& bytes) override {
        if (!makesCaches) return nullptr;
        bytes = cacheBytes;
        log.push_back("create " + std::to_string(count) + " " + std::to_string(format));
        return &caches[cacheCount++ % 8];
    }
    int DeleteVertexCache(void*) override {
        log.push_back("delete");
        return 0;
    }
    int FeedVertexCache(void*, const void* vertices, unsigned long first, unsigned long count,
                        VertexFormat format) override {
        log.push_back("feed " + std::to_string(first) + " " + std::to_string(count) + " " + std::to_string(format));
        fed.assign(static_cast<const unsigned char*>(vertices),
                   static_cast<const unsigned char*>(vertices) + count * VertexSize(format));
        return 0;
    }
    int RenderVertexCache(void*, unsigned long first, unsigned long count, VertexFormat format,
                          PrimitiveType primitive) override {
        log.push_back("cache " + std::to_string(first) + " " + std::to_string(count) + " " + std::to_string(format) +
                      " " + std::to_string(primitive));
        return 0;
    }
    int RenderDirect(const void* vertices, unsigned long count, VertexFormat format, PrimitiveType primitive) override {
        log.push_back("direct " + std::to_string(count));
        const auto* b = static_cast<const unsigned char*>(vertices);
        directs.push_back({std::vector<unsigned char>(b, b + count * VertexSize(format)), count, format, primitive});
        return 0;
    }
    VertexXY32UV32C32* GetBitmapListBuffer(unsigned long& capacity) override {
        ++bufferRequests;
        if (lend == 0) return Renderer::GetBitmapListBuffer(capacity);
        capacity = lend;
        return lent;
    }
    int RenderBitmapList(const VertexXY32UV32C32* vertices, unsigned long count) override {
        log.push_back("list " + std::to_string(count));
        lists.push_back({vertices, std::vector<VertexXY32UV32C32>(vertices, vertices + count)});
        return 0;
    }
    int SetColor(const vesk::Color& color) override {
        colors.push_back(color);
        return 0;
    }
    int ApplyTexture(vesk::Texture* texture, bool) override {
        log.push_back(texture != nullptr ? "texture" : "no texture");
        textures.push_back(texture);
        return 0;
    }
    int SetAddressingMode(AddressingMode u, AddressingMode v) override {
        log.push_back("address " + std::to_string(u) + " " + std::to_string(v));
        return 0;
    }
    int SetPixelHandling(const vesk::ColorTransform& t, BlendingMode mode) override {
        log.push_back("pixel " + std::to_string(mode));
        transforms.push_back(t);
        modes.push_back(mode);
        return 0;
    }
    int ApplyGradient(vesk::Gradient* gradient) override {
        log.push_back(gradient != nullptr ? "gradient" : "no gradient");
        return 0;
    }
    int StartMask() override { return Log("StartMask"); }
    int IncrementMask() override { return Log("IncrementMask"); }
    int EndMask() override { return Log("EndMask"); }
    int StartMasked() override { return Log("StartMasked"); }
    int EndMasked() override { return Log("EndMasked"); }
    bool IsVertexFormatSupported(VertexFormat) override { return allFormats; }
    unsigned GetXYVertexFormatThreshold() override { return threshold; }

    int Log(const char* what) {
        log.emplace_back(what);
        return 0;
    }
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }

    bool allFormats = true;
    unsigned threshold = 8;
    bool makesCaches = false;
    unsigned long cacheBytes = 100;
    int caches[8] = {};
    int cacheCount = 0;
    unsigned long lend = 0;
    VertexXY32UV32C32* lent = nullptr;
    int bufferRequests = 0;
    Matrix worldAtBegin{};
    std::vector<std::string> log;
    std::vector<Direct> directs;
    std::vector<List> lists;
    std::vector<vesk::Color> colors;
    std::vector<vesk::Texture*> textures;
    std::vector<vesk::ColorTransform> transforms;
    std::vector<BlendingMode> modes;
    std::vector<unsigned char> fed;
};

// A texture the renderer only compares by address.
class RfFlatTexture : public vesk::Texture {
public:
    bool HasAsyncLoadCompleted() const override { return true; }
    bool HasAsyncLoadFailed() const override { return false; }
    vesk::Result Load(const char*) override { return vesk::Result::kOk; }
    vesk::Result GetSize(unsigned long& w, unsigned long& h) const override {
        w = h = 1;
        return vesk::Result::kOk;
    }
};

Renderer::Matrix RfIdentity() {
    Renderer::Matrix m{};
    for (int i = 0; i < 16; i += 5) m.m[i] = 1;
    return m;
}

void RfExpectMatrix(const Renderer::Matrix& got, const Renderer::Matrix& want) {
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(got.m[i], want.m[i]) << "element " << i;
}

class RfRenderingRows : public PlayerTest {
protected:
    void SetUp() override {
        ASSERT_EQ(player.SetRenderer(&renderer), 0);
        ASSERT_EQ(Load(player, vesk_test::TestMovie().ShowFrame().Finish()), 0);
        State().viewportX = 100;
        State().viewportY = 50;
    }
    void TearDown() override { player.UnloadMovie(); }

    PC_Object* Core() { return MovieOf(player)->GetCore(); }
    vesk::PlayerPrivate& State() { return *player.GetPrivate(); }
    vesk::RendererPrivate& Rp() { return MovieOf(player)->GetRendererPrivate(); }

    // A cache of the given vertices (x, y pairs), fed.
    void* Cache(const std::vector<FI_Vertex>& vertices, bool* xyOnly = nullptr) {
        std::uint32_t bytes = 0;
        bool xy = false, rendererCache = false, memory = false;
        void* cache =
            RfRows::SI_CreateVertexCache(Core(), std::uint32_t(vertices.size()), bytes, false, xy, rendererCache, memory);
        if (xyOnly != nullptr) *xyOnly = xy;
        if (cache != nullptr) RfRows::SI_FeedVertexCache(Core(), cache, vertices.data(), std::uint32_t(vertices.size()), 0);
        return cache;
    }
    // One textured rectangle as the core sends it: six vertices, the fourth
    // and sixth never read.
    void Quad(float x, float y, float w, float h) {
        void* cache = Cache({{x, y}, {x + w, y}, {x + w, y + h}, {999, 999}, {x, y + h}, {777, 777}});
        ASSERT_NE(cache, nullptr);
        RfRows::SI_RenderVertexCache(Core(), cache, 6, FI_PRIMITIVE_TRIANGLES, 0, true);
        RfRows::SI_DeleteVertexCache(Core(), cache);
    }
    void BeginTextured() {
        RfRows::SI_BeginRendering(Core());
        RfRows::SI_ApplyTexture(Core(), &texture, true, false);
    }

    RfRecordingRenderer renderer;
    RecordingPlayer player;
    RfFlatTexture texture;
};

TEST(RendererBase, AnswersNotDoneExceptForIdentityAndNull) {
    RfBaseOnlyRenderer r;
    vesk::ColorTransform identity;
    EXPECT_EQ(r.SetPixelHandling(identity, Renderer::kNormal), 0);
    EXPECT_EQ(r.SetPixelHandling(identity, Renderer::kLayer), -1);
    struct Case {
        float* field;
        float value;
        int answer;
    };
    vesk::ColorTransform t;
    for (const Case c : {Case{&t.addRed, 0.0000015f, -1}, Case{&t.addAlpha, -0.0000015f, -1},
                         Case{&t.addGreen, 0.0000009f, 0}, Case{&t.mulRed, 1.0000015f, 0},
                         Case{&t.mulAlpha, 0.9999985f, 0}, Case{&t.mulBlue, 1.0000030f, -1}}) {
        t = identity;
        *c.field = c.value;
        EXPECT_EQ(r.SetPixelHandling(t, Renderer::kNormal), c.answer) << c.value;
    }
    RfFlatTexture texture;
    EXPECT_EQ(r.ApplyTexture(nullptr, false), 0);
    EXPECT_EQ(r.ApplyTexture(&texture, false), -1);
    EXPECT_EQ(r.ApplyGradient(nullptr), 0);
    unsigned long capacity = 0, bytes = 5;
    EXPECT_EQ(r.GetBitmapListBuffer(capacity), nullptr);
    EXPECT_EQ(capacity, 180u);
    EXPECT_EQ(r.CreateVertexCache(12, Renderer::VERTEX_XY32UV32, bytes), nullptr);
    for (int answer : {r.DeleteVertexCache(nullptr), r.RenderBitmapList(nullptr, 0), r.StartMask(), r.IncrementMask(),
                       r.EndMask(), r.StartMasked(), r.EndMasked(),
                       r.SetAddressingMode(Renderer::kAddress0, Renderer::kAddress0)}) {
        EXPECT_EQ(answer, -1);
    }
    EXPECT_TRUE(r.IsVertexFormatSupported(Renderer::VERTEX_XY32UV32));
    EXPECT_FALSE(r.IsVertexFormatSupported(Renderer::VERTEX_XY32));
    EXPECT_FALSE(r.IsVertexFormatSupported(Renderer::VERTEX_XY32UV32C32));
    EXPECT_EQ(r.GetXYVertexFormatThreshold(), 8u);
    Renderer::Matrix m{};
    r.GetWorldMatrix(m);
    RfExpectMatrix(m, RfIdentity());
    r.GetTextureMatrix(m);
    RfExpectMatrix(m, RfIdentity());
}

TEST_F(RfRenderingRows, BeginPutsTheViewportAtQuarterPixelsAndEndRestores) {
    const vesk::MatrixStack& world = Rp().GetWorldStack();
    ASSERT_EQ(world.Depth(), 1u);
    RfRows::SI_BeginRendering(Core());
    Renderer::Matrix want = RfIdentity();
    want.m[0] = want.m[5] = 0.25f;
    want.m[12] = 100;
    want.m[13] = 50;
    RfExpectMatrix(renderer.worldAtBegin, want);
    EXPECT_EQ(world.Depth(), 2u);

    // top := top x T: the translation is scaled by the quarter-pixel scale.
    RfRows::SI_TranslateMatrix(Core(), 8, 4, 3);
    Renderer::Matrix m{};
    renderer.GetWorldMatrix(m);
    want.m[12] = 102;
    want.m[13] = 51;
    want.m[14] = 3;
    RfExpectMatrix(m, want);

    RfRows::SI_EndRendering(Core());
    EXPECT_EQ(world.Depth(), 1u);
    renderer.GetWorldMatrix(m);
    RfExpectMatrix(m, RfIdentity());  // detached
    EXPECT_EQ(renderer.Take(), (std::vector<std::string>{"begin", "end"}));
}

TEST_F(RfRenderingRows, AffineMatricesAreTransposedAndApplyFirst) {
    RfRows::SI_BeginRendering(Core());
    RfRows::SI_SetMatrixMode(Core(), 0);
    RfRows::SI_LoadMatrixTransformation(Core(), 2, 3, 5, 7, 11, 13);
    Renderer::Matrix m{};
    renderer.GetWorldMatrix(m);
    Renderer::Matrix want = RfIdentity();
    want.m[0] = 2;
    want.m[1] = 3;
    want.m[4] = 5;
    want.m[5] = 7;
    want.m[12] = 11;
    want.m[13] = 13;
    RfExpectMatrix(m, want);

    // Texture stack: S(2, 2, 1) then x affine translation (1, 1): (2, 2).
    RfRows::SI_SetMatrixMode(Core(), 1);
    RfRows::SI_PushMatrix(Core());
    RfRows::SI_LoadScaleMatrix(Core(), 2, 2, 1);
    RfRows::SI_MultiplyMatrixTransformation(Core(), 1, 0, 0, 1, 1, 1);
    renderer.GetTextureMatrix(m);
    EXPECT_FLOAT_EQ(m.m[0], 2);
    EXPECT_FLOAT_EQ(m.m[12], 2);
    EXPECT_FLOAT_EQ(m.m[13], 2);
    RfRows::SI_PopMatrix(Core());
    renderer.GetTextureMatrix(m);
    RfExpectMatrix(m, RfIdentity());
    // The world stack was not touched by texture-mode calls.
    renderer.GetWorldMatrix(m);
    RfExpectMatrix(m, want);
    RfRows::SI_EndRendering(Core());
}

TEST_F(RfRenderingRows, PoppingTheLastEntryKeepsTheStackUsable) {
    RfRows::SI_SetMatrixMode(Core(), 1);
    RfRows::SI_PopMatrix(Core());
    RfRows::SI_PopMatrix(Core());
    EXPECT_EQ(Rp().GetTextureStack().Depth(), 1u);
    RfRows::SI_TranslateMatrix(Core(), 1, 2, 0);
    EXPECT_FLOAT_EQ(Rp().GetTextureStack().Top().m[1][3], 2);
}

TEST_F(RfRenderingRows, BlendModesMapAndUnknownIsFourteen) {
    const int want[] = {0, 1, 3, 5, 4, 2, 8, 9, 10, 11, 12, 13, 6, 7, 14, 14};
    for (int core = 0; core < 16; ++core) {
        RfRows::SI_SetPixelHandling(Core(), FI_ColorTransform{256, 0, 256, 0, 256, 0, 256, 0}, FI_BlendingMode(core));
    }
    RfRows::SI_SetPixelHandling(Core(), FI_ColorTransform{256, 0, 256, 0, 256, 0, 256, 0}, FI_BlendingMode(-1));
    ASSERT_EQ(renderer.modes.size(), 17u);
    for (int core = 0; core < 16; ++core) EXPECT_EQ(renderer.modes[core], want[core]) << core;
    EXPECT_EQ(renderer.modes[16], 14);
}

TEST_F(RfRenderingRows, ColourTransformScalesAndReordersChannels) {
    // Core order alpha, red, green, blue as (multiplier, offset).
    RfRows::SI_SetPixelHandling(Core(), FI_ColorTransform{64, 51, 128, 255, 512, -255, 256, 0}, FI_BLEND_NORMAL);
    ASSERT_EQ(renderer.transforms.size(), 1u);
    const vesk::ColorTransform& t = renderer.transforms[0];
    EXPECT_FLOAT_EQ(t.mulRed, 0.5f);
    EXPECT_FLOAT_EQ(t.mulGreen, 2.0f);
    EXPECT_FLOAT_EQ(t.mulBlue, 1.0f);
    EXPECT_FLOAT_EQ(t.mulAlpha, 0.25f);
    EXPECT_FLOAT_EQ(t.addRed, 1.0f);
    EXPECT_FLOAT_EQ(t.addGreen, -1.0f);
    EXPECT_FLOAT_EQ(t.addBlue, 0.0f);
    EXPECT_FLOAT_EQ(t.addAlpha, 0.2f);
    // Layout offsets then multipliers, red first.
    float raw[8];
    std::memcpy(raw, &t, sizeof raw);
    EXPECT_FLOAT_EQ(raw[0], 1.0f);
    EXPECT_FLOAT_EQ(raw[7], 0.25f);
}

TEST_F(RfRenderingRows, ColourGoesAsAlphaBlueGreenRedAndAddressingClamps) {
    RfRows::SI_SetColor(Core(), 1, 2, 3, 4);
    ASSERT_EQ(renderer.colors.size(), 1u);
    unsigned char bytes[4];
    std::memcpy(bytes, &renderer.colors[0], 4);
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 4), (std::vector<unsigned char>{4, 3, 2, 1}));

    RfRows::SI_SetAddressingMode(Core(), FI_AddressingMode(0), FI_AddressingMode(1));
    RfRows::SI_SetAddressingMode(Core(), FI_AddressingMode(2), FI_AddressingMode(7));
    RfRows::SI_SetAddressingMode(Core(), FI_AddressingMode(-3), FI_AddressingMode(1));
    EXPECT_EQ(renderer.Take(), (std::vector<std::string>{"address 0 1", "address 2 2", "address 2 1"}));
}

TEST_F(RfRenderingRows, ThresholdChoosesTheLayout) {
    struct Case {
        bool allFormats;
        std::uint32_t count;
        bool color;
        std::uint32_t bytes;
        bool xyOnly;
    };
    for (const Case c : {Case{true, 8, false, 8 * 16, false}, Case{true, 9, false, 9 * 8, true},
                         Case{true, 8, true, 8 * 20, false}, Case{true, 9, true, 9 * 12, true},
                         Case{false, 100, false, 100 * 16, false}, Case{false, 100, true, 100 * 20, false}}) {
        renderer.allFormats = c.allFormats;
        std::uint32_t bytes = 0;
        bool xy = true, rendererCache = true, memory = false;
        void* cache = RfRows::SI_CreateVertexCache(Core(), c.count, bytes, c.color, xy, rendererCache, memory);
        ASSERT_NE(cache, nullptr);
        EXPECT_EQ(bytes, c.bytes) << c.count << " " << c.color;
        EXPECT_EQ(xy, c.xyOnly) << c.count << " " << c.color;
        EXPECT_FALSE(rendererCache);
        EXPECT_TRUE(memory);
        RfRows::SI_DeleteVertexCache(Core(), cache);
    }
    EXPECT_EQ(State().clientCacheBytes, 0u);
}

TEST_F(RfRenderingRows, SixTexturedVerticesBecomeOneQuadThroughTheWorldTop) {
    State().bitmapListRendering = true;
    BeginTextured();
    RfRows::SI_SetColor(Core(), 0x10, 0x20, 0x30, 0x40);
    // u = x / 40, v = y / 20.
    RfRows::SI_SetMatrixMode(Core(), 1);
    RfRows::SI_LoadMatrixTransformation(Core(), 1.0f / 40, 0, 0, 1.0f / 20, 0, 0);
    RfRows::SI_SetMatrixMode(Core(), 0);
    Quad(0, 0, 40, 20);
    EXPECT_TRUE(renderer.lists.empty());
    RfRows::SI_FlushBitmapList(Core());
    ASSERT_EQ(renderer.lists.size(), 1u);
    const auto& got = renderer.lists[0].records;
    ASSERT_EQ(got.size(), 6u);
    // Corners 1, 2, 3, 3, 5, 1 at origin (100, 50) + quarter pixels.
    const float want[6][4] = {{100, 50, 0, 0}, {110, 50, 1, 0}, {110, 55, 1, 1},
                              {110, 55, 1, 1}, {100, 55, 0, 1}, {100, 50, 0, 0}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(got[i].x, want[i][0]) << i;
        EXPECT_FLOAT_EQ(got[i].y, want[i][1]) << i;
        EXPECT_FLOAT_EQ(got[i].u, want[i][2]) << i;
        EXPECT_FLOAT_EQ(got[i].v, want[i][3]) << i;
        EXPECT_EQ(got[i].color.a, 0x40);
        EXPECT_EQ(got[i].color.b, 0x30);
        EXPECT_EQ(got[i].color.r, 0x10);
    }
    EXPECT_TRUE(renderer.directs.empty());
    RfRows::SI_EndRendering(Core());
}

}  // namespace

namespace vesk {
struct MovieElementPrivateTestAccess {
    static void Set(MovieElementPrivate* element, int type, MovieElementPrivate::CallBack callBack) {
        element->m_callBacks[type] = callBack;
    }
};
}  // namespace vesk

namespace {

std::size_t g_listsSeenByCallBack = 0;
RfRecordingRenderer* g_callBackRenderer = nullptr;

// A render callback draws for itself: the quads collected before it must
// reach the renderer first, or they land on top of what it draws.
TEST_F(RfRenderingRows, RenderCallbacksFlushTheCollectedQuadsFirst) {
    State().bitmapListRendering = true;
    vesk::MovieElementPrivate* element = vesk::MovieElementPrivate::Get(&State(), u"panel");
    ASSERT_NE(element, nullptr);
    element->CppAddRef();
    g_callBackRenderer = &renderer;
    auto seen = [](vesk::MovieElement&) { g_listsSeenByCallBack = g_callBackRenderer->lists.size(); };
    vesk::MovieElementPrivateTestAccess::Set(element, 0, seen);
    BeginTextured();
    Quad(0, 0, 40, 20);
    ASSERT_TRUE(renderer.lists.empty());
    g_listsSeenByCallBack = 99;
    vesk::SIFunctions::SI_ExecuteMovieElementCallback(Core(), element, FI_MovieElementCallbackType(0));
    EXPECT_EQ(g_listsSeenByCallBack, 1u) << "the quad was drawn before the callback ran";
    // Without a callback of that type nothing is flushed.
    Quad(1, 0, 40, 20);
    vesk::SIFunctions::SI_ExecuteMovieElementCallback(Core(), element, FI_MovieElementCallbackType(1));
    EXPECT_EQ(renderer.lists.size(), 1u);
    RfRows::SI_EndRendering(Core());
    EXPECT_EQ(renderer.lists.size(), 2u);
    element->CppRelease();
}

// The player's clip rectangle is (left, top, right, bottom) in pixels; the
// core keeps it as x range then y range in quarter pixels.
TEST_F(PlayerTest, ClipRectangleReachesTheCoreAsItsFieldsInQuarterPixels) {
    RecordingPlayer player;
    vesk::PlayerPrivate& state = *player.GetPrivate();
    state.clipLeft = 2;
    state.clipTop = 3;
    state.clipRight = 35;
    state.clipBottom = 50;
    ASSERT_EQ(Load(player, vesk_test::TestMovie().ShowFrame().Finish()), 0);
    const swf::Rect& clip = MovieOf(player)->GetCore()->player->clipRect;
    EXPECT_EQ(clip.xMin, 8);
    EXPECT_EQ(clip.xMax, 140);
    EXPECT_EQ(clip.yMin, 12);
    EXPECT_EQ(clip.yMax, 200);
    player.UnloadMovie();
}

// The movie keeps last frame's texture applied (a text's glyph page) while
// the game's renderer starts each frame untextured: a solid rectangle drawn
// first in the next frame must go out as itself, not be collected as a quad
// of that page with coordinates nobody wrote (it showed nothing).
TEST_F(RfRenderingRows, ASolidRectangleFirstInAFrameAfterATexturedFrameIsDrawnDirect) {
    player.UnloadMovie();
    ASSERT_EQ(Load(player, vesk_test::TestMovie(100, 100).Rectangle(1, 20, 10, 0x202830FF).Place(1, 1).ShowFrame()
                               .Finish()),
              0);
    State().bitmapListRendering = true;
    ASSERT_GE(int(player.Tick(0, vesk::Player::kTickCatchUp, 5)), 0);
    ASSERT_GE(int(player.Render()), 0);
    // A text drawn last in the frame applies its glyph page through the core.
    FI_SetRenderStateTexture(Core(), &texture);
    FI_ApplyRenderState(Core());
    ASSERT_TRUE(Rp().textureApplied);
    renderer.directs.clear();
    renderer.lists.clear();
    renderer.Take();
    ASSERT_GE(int(player.Render()), 0);
    EXPECT_TRUE(renderer.lists.empty());
    ASSERT_EQ(renderer.directs.size(), 1u);
    EXPECT_EQ(renderer.directs[0].count, 6u);
    const auto log = renderer.Take();
    const auto untextured = std::find(log.begin(), log.end(), "no texture");
    const auto drawn = std::find(log.begin(), log.end(), "direct 6");
    EXPECT_LT(untextured, drawn);
}

TEST_F(RfRenderingRows, WithoutBitmapListsTheQuadGoesDirect) {
    BeginTextured();
    RfRows::SI_SetMatrixMode(Core(), 1);
    RfRows::SI_LoadMatrixTransformation(Core(), 0.5f, 0, 0, 0.25f, 1, 0);
    RfRows::SI_SetMatrixMode(Core(), 0);
    Quad(0, 0, 40, 20);
    RfRows::SI_EndRendering(Core());
    EXPECT_TRUE(renderer.lists.empty());
    ASSERT_EQ(renderer.directs.size(), 1u);
    const auto& d = renderer.directs[0];
    EXPECT_EQ(d.count, 6u);
    EXPECT_EQ(d.format, Renderer::VERTEX_XY32UV32);
    EXPECT_EQ(d.primitive, Renderer::kTriangleList);
    // Untransformed positions; coordinates from the texture matrix.
    Renderer::VertexXY32UV32 v[6];
    std::memcpy(v, d.bytes.data(), sizeof v);
    EXPECT_FLOAT_EQ(v[2].x, 40);
    EXPECT_FLOAT_EQ(v[2].u, 21);
    EXPECT_FLOAT_EQ(v[2].v, 5);
    EXPECT_FLOAT_EQ(v[3].u, 500.5f);  // every vertex is rewritten
}

TEST_F(RfRenderingRows, ThirtyFirstQuadFlushesOneHundredEighty) {
    State().bitmapListRendering = true;
    BeginTextured();
    for (int i = 0; i < 30; ++i) Quad(float(i), 0, 1, 1);
    EXPECT_TRUE(renderer.lists.empty());
    Quad(30, 0, 1, 1);
    ASSERT_EQ(renderer.lists.size(), 1u);
    EXPECT_EQ(renderer.lists[0].records.size(), 180u);
    EXPECT_FLOAT_EQ(renderer.lists[0].records[174].x, 100 + 29 * 0.25f);
    RfRows::SI_EndRendering(Core());
    ASSERT_EQ(renderer.lists.size(), 2u);
    EXPECT_EQ(renderer.lists[1].records.size(), 6u);
    // The port's own buffer is reused from its start.
    EXPECT_EQ(renderer.lists[0].at, renderer.lists[1].at);
    EXPECT_EQ(renderer.bufferRequests, 2);
    EXPECT_EQ(renderer.log.back(), "end");
}

TEST_F(RfRenderingRows, ALentBufferIsUsedFrontToBack) {
    State().bitmapListRendering = true;
    Renderer::VertexXY32UV32C32 buffer[24] = {};
    renderer.lend = 24;
    renderer.lent = buffer;
    BeginTextured();
    Quad(0, 0, 1, 1);
    Quad(1, 0, 1, 1);
    RfRows::SI_FlushBitmapList(Core());
    Quad(2, 0, 1, 1);
    Quad(3, 0, 1, 1);
    RfRows::SI_FlushBitmapList(Core());
    // Used up: the next quad asks again and starts over.
    Quad(4, 0, 1, 1);
    RfRows::SI_EndRendering(Core());
    ASSERT_EQ(renderer.lists.size(), 3u);
    EXPECT_EQ(renderer.lists[0].at, buffer);
    EXPECT_EQ(renderer.lists[1].at, buffer + 12);
    EXPECT_EQ(renderer.lists[2].at, buffer);
    EXPECT_FLOAT_EQ(buffer[12].x, 100.5f);  // the third quad, not overwritten by the fourth
    EXPECT_EQ(renderer.bufferRequests, 2);
}

// No bitmap-list buffer to be had: the quad still reaches the screen.
TEST_F(RfRenderingRows, NoBufferSendsTheQuadDirect) {
    State().bitmapListRendering = true;
    Renderer::VertexXY32UV32C32 buffer[4] = {};
    renderer.lend = 4;  // too small for a quad
    renderer.lent = buffer;
    BeginTextured();
    Quad(0, 0, 1, 1);
    RfRows::SI_EndRendering(Core());
    EXPECT_TRUE(renderer.lists.empty());
    ASSERT_EQ(renderer.directs.size(), 1u);
    EXPECT_EQ(renderer.directs[0].count, 6u);
}

TEST_F(RfRenderingRows, MasksFlushExceptIncrementAndMaskedStart) {
    State().bitmapListRendering = true;
    struct Case {
        void (*row)(PC_Object*);
        const char* call;
        bool flushes;
    };
    for (const Case c : {Case{RfRows::SI_MaskDrawStart, "StartMask", true}, Case{RfRows::SI_MaskDrawIncrement, "IncrementMask", false},
                         Case{RfRows::SI_MaskDrawEnd, "EndMask", true}, Case{RfRows::SI_MaskedStart, "StartMasked", false},
                         Case{RfRows::SI_MaskedEnd, "EndMasked", true}}) {
        BeginTextured();
        Quad(0, 0, 1, 1);
        renderer.Take();
        c.row(Core());
        std::vector<std::string> want;
        if (c.flushes) want.push_back("list 6");
        want.push_back(c.call);
        EXPECT_EQ(renderer.Take(), want) << c.call;
        RfRows::SI_EndRendering(Core());
        EXPECT_EQ(renderer.Take().front(), c.flushes ? "end" : "list 6") << c.call;
    }
}

// The renderer draws a list with the state current at the flush: quads
// collected under one texture or transform go before it changes.
TEST_F(RfRenderingRows, AStateChangeFlushesTheQuadsDrawnBeforeIt) {
    State().bitmapListRendering = true;
    RfFlatTexture other;
    BeginTextured();
    RfRows::SI_SetPixelHandling(Core(), FI_ColorTransform{256, 0, 256, 0, 256, 0, 256, 0}, FI_BLEND_NORMAL);
    Quad(0, 0, 1, 1);
    // The same state again changes nothing.
    RfRows::SI_ApplyTexture(Core(), &texture, true, false);
    RfRows::SI_SetPixelHandling(Core(), FI_ColorTransform{256, 0, 256, 0, 256, 0, 256, 0}, FI_BLEND_NORMAL);
    Quad(1, 0, 1, 1);
    renderer.Take();
    RfRows::SI_ApplyTexture(Core(), &other, true, false);
    Quad(2, 0, 1, 1);
    RfRows::SI_SetPixelHandling(Core(), FI_ColorTransform{128, 0, 256, 0, 256, 0, 256, 0}, FI_BLEND_NORMAL);
    Quad(3, 0, 1, 1);
    RfRows::SI_SetAddressingMode(Core(), FI_ADDRESS_REPEAT, FI_ADDRESS_REPEAT);
    EXPECT_EQ(renderer.Take(), (std::vector<std::string>{"list 12", "texture", "list 6", "pixel 0", "list 6",
                                                         "address 1 1"}));
    RfRows::SI_EndRendering(Core());
}

TEST_F(RfRenderingRows, RendererCachesAreFedThePortLayoutAndCountersReturnToZero) {
    State().vertexCachesEnabled = true;
    State().minVertexCountPerCache = 12;
    renderer.allFormats = false;  // textured layouts only
    renderer.makesCaches = true;
    renderer.cacheBytes = 100;
    std::vector<FI_Vertex> twelve(12, FI_Vertex{3, 4});
    std::uint32_t bytes = 0;
    bool xy = false, rendererCache = false, memory = false;
    void* cache = RfRows::SI_CreateVertexCache(Core(), 12, bytes, false, xy, rendererCache, memory);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(bytes, 100u);
    EXPECT_TRUE(rendererCache);
    EXPECT_TRUE(memory);
    EXPECT_EQ(State().clientCacheBytes, 12u * 16);
    EXPECT_EQ(State().rendererCacheBytes, 100u);
    // Below the minimum: port memory only.
    void* small = Cache(std::vector<FI_Vertex>(6, FI_Vertex{1, 1}));
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(State().clientCacheBytes, 12u * 16 + 6 * 16);

    RfRows::SI_FeedVertexCache(Core(), cache, twelve.data(), 12, 0);
    ASSERT_EQ(renderer.fed.size(), 12u * 16);
    float first[2];
    std::memcpy(first, renderer.fed.data() + 16, 8);
    EXPECT_FLOAT_EQ(first[0], 3);
    EXPECT_FLOAT_EQ(first[1], 4);

    RfRows::SI_BeginRendering(Core());
    RfRows::SI_ApplyTexture(Core(), &texture, false, false);
    renderer.Take();
    RfRows::SI_RenderVertexCache(Core(), cache, 12, FI_PrimitiveType(1), 0, true);
    EXPECT_EQ(renderer.Take(), (std::vector<std::string>{"feed 0 12 1", "cache 0 12 1 2"}));
    RfRows::SI_EndRendering(Core());

    State().rendererCacheBudget = 99;
    State().clientCacheBudget = 12 * 16 + 6 * 16;
    bool rendererOver = false, memoryOver = true;
    RfRows::SI_IsVertexCacheCleanupRequired(Core(), rendererOver, memoryOver);
    EXPECT_TRUE(rendererOver);
    EXPECT_FALSE(memoryOver);  // equal is not over

    RfRows::SI_DeleteVertexCache(Core(), cache);
    RfRows::SI_DeleteVertexCache(Core(), small);
    EXPECT_EQ(State().clientCacheBytes, 0u);
    {
        vesk::Movie::SafeToReleaseResourceGuard release(*MovieOf(player));
    }
    EXPECT_EQ(State().rendererCacheBytes, 0u);
    EXPECT_EQ(renderer.Take(), (std::vector<std::string>{"end", "delete"}));
}

// The middleware names no source place to the allocation hook: port-only
// caches, caches with a renderer side, texts and the own bitmap-list buffer.
TEST_F(RfRenderingRows, PortBlocksNameNoSourcePlaceToTheHook) {
    vesk_test::CountingHooks::ResetPlaced();
    State().bitmapListRendering = true;
    BeginTextured();  // prepares the own list buffer: the renderer lends none
    Quad(0, 0, 1, 1);  // a port-only cache
    RfRows::SI_EndRendering(Core());
    State().vertexCachesEnabled = true;
    State().minVertexCountPerCache = 12;
    renderer.makesCaches = true;
    void* cache = Cache(std::vector<FI_Vertex>(12, FI_Vertex{1, 1}));
    ASSERT_NE(cache, nullptr);
    void* text = RfRows::SI_CreateText(Core());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(vesk_test::CountingHooks::Placed(), 0);
    RfRows::SI_DeleteText(Core(), text);
    RfRows::SI_DeleteVertexCache(Core(), cache);
}

// A counter that lost track (here reset behind the port's back) stops at 0
// instead of wrapping to a huge figure that would ask for clean-ups forever.
TEST_F(RfRenderingRows, UncountingNeverGoesBelowZero) {
    void* cache = Cache(std::vector<FI_Vertex>(6, FI_Vertex{1, 1}));
    ASSERT_NE(cache, nullptr);
    ASSERT_EQ(State().clientCacheBytes, 96u);
    State().clientCacheBytes = 10;
#ifdef NDEBUG
    RfRows::SI_DeleteVertexCache(Core(), cache);
    EXPECT_EQ(State().clientCacheBytes, 0u);
#else
    EXPECT_DEATH(RfRows::SI_DeleteVertexCache(Core(), cache), "uncounted");
    State().clientCacheBytes = 96;
    RfRows::SI_DeleteVertexCache(Core(), cache);
    EXPECT_EQ(State().clientCacheBytes, 0u);
#endif
}

TEST_F(RfRenderingRows, ColouredVerticesKeepTheirBytesInTheColourSlot) {
    // x, y, then colour bytes a, b, g, r as the core hands them.
    struct CoreColored {
        float x, y;
        unsigned char c[4];
    } in[3] = {{1, 2, {9, 8, 7, 6}}, {3, 4, {5, 4, 3, 2}}, {5, 6, {1, 1, 1, 1}}};
    std::uint32_t bytes = 0;
    bool xy = false, rendererCache = false, memory = false;
    void* cache = RfRows::SI_CreateVertexCache(Core(), 3, bytes, true, xy, rendererCache, memory);
    ASSERT_NE(cache, nullptr);
    RfRows::SI_FeedVertexCache(Core(), cache, reinterpret_cast<const FI_Vertex*>(in), 3, 0);
    RfRows::SI_RenderVertexCache(Core(), cache, 3, FI_PRIMITIVE_TRIANGLES, 0, false);
    ASSERT_EQ(renderer.directs.size(), 1u);
    const auto& d = renderer.directs[0];
    EXPECT_EQ(d.format, Renderer::VERTEX_XY32UV32C32);
    ASSERT_EQ(d.bytes.size(), 60u);
    EXPECT_EQ(std::vector<unsigned char>(d.bytes.begin() + 36, d.bytes.begin() + 40),
              (std::vector<unsigned char>{5, 4, 3, 2}));
    float x;
    std::memcpy(&x, d.bytes.data() + 20, 4);
    EXPECT_FLOAT_EQ(x, 3);
    RfRows::SI_DeleteVertexCache(Core(), cache);
}

TEST_F(RfRenderingRows, TextRowsNeedAFontAndDrawAfterTheList) {
    void* text = RfRows::SI_CreateText(Core());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(RfRows::SI_CreateTextBuffer(Core(), text, nullptr, 12, 1, 2, 3, 4, 5), nullptr);
    State().bitmapListRendering = true;
    BeginTextured();
    Quad(0, 0, 1, 1);
    renderer.Take();
    RfRows::SI_DrawText(Core(), text);
    EXPECT_EQ(renderer.Take(), std::vector<std::string>{"list 6"});
    RfRows::SI_EndRendering(Core());
    RfRows::SI_DeleteText(Core(), text);
    RfRows::SI_DeleteText(Core(), nullptr);
}

TEST_F(RfRenderingRows, SwfTextureRefusedGoesBackToTheFactory) {
    std::uint32_t bytes = 7;
    EXPECT_EQ(RfRows::SI_CreateSwfTexture(Core(), 8, 8, bytes), nullptr);  // the double refuses CreateForSwf
    EXPECT_EQ(bytes, 0u);
    EXPECT_EQ(factory.TexturesMade(), 1u);
}

// A cache whose memory cannot be had is no cache, and whatever was made for
// it goes back: the port's memory, or the renderer's cache.
TEST_F(RfRenderingRows, AVertexCacheThatCannotBeAllocatedIsNone) {
    const struct {
        const char* what;
        bool rendererCaches;
        long refused;  // the allocation refused, from 1
        std::vector<std::string> log;
    } cases[] = {
        {"the port's memory", false, 1, {}},
        {"the record, after the port's memory", false, 2, {}},
        {"the record, after the renderer's cache", true, 2, {"create 12 1", "delete"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        State().vertexCachesEnabled = c.rendererCaches;
        renderer.makesCaches = c.rendererCaches;
        renderer.allFormats = false;  // textured vertices: the port keeps memory too
        renderer.Take();
        const long live = vesk_test::CountingHooks::Live();
        std::uint32_t bytes = 7;
        bool xy = true, rendererCache = true, memory = true;
        vesk_test::CountingHooks::Refuse(c.refused);
        void* cache = RfRows::SI_CreateVertexCache(Core(), 12, bytes, false, xy, rendererCache, memory);
        vesk_test::CountingHooks::Refuse(0, 0);
        EXPECT_EQ(cache, nullptr);
        EXPECT_EQ(bytes, 0u);
        EXPECT_FALSE(rendererCache);
        EXPECT_FALSE(memory);
        EXPECT_EQ(vesk_test::CountingHooks::Live(), live);
        EXPECT_EQ(State().clientCacheBytes, 0u);
        EXPECT_EQ(State().rendererCacheBytes, 0u);
        EXPECT_EQ(renderer.Take(), c.log);
    }
}

// With the null factory there is nothing to make a texture with.
TEST(RfSwfTexture, WithoutAFactoryThereIsNoTexture) {
    vesk_test::RunningEngine engine;
    std::uint32_t bytes = 7;
    EXPECT_EQ(RfRows::SI_CreateSwfTexture(nullptr, 8, 8, bytes), nullptr);
    EXPECT_EQ(bytes, 0u);
}

TEST_F(RfRenderingRows, SwfTextureIsMadeFilledAndDeletedThroughTheFactory) {
    factory.texture.swfAnswer = 0;
    factory.texture.swfBytes = 256;
    std::uint32_t bytes = 7;
    void* made = RfRows::SI_CreateSwfTexture(Core(), 8, 4, bytes);
    ASSERT_EQ(factory.TexturesMade(), 1u);
    vesk_test::TestTexture* texture = factory.textures[0];
    EXPECT_EQ(made, static_cast<vesk::Texture*>(texture));
    EXPECT_EQ(bytes, 256u);
    EXPECT_EQ(texture->swfWidth, 8u);
    EXPECT_EQ(texture->swfHeight, 4u);
    // The core's formats: its three own ones, everything else "other".
    const unsigned char data[4] = {};
    const struct {
        int core;
        vesk::Texture::ColorFormat filled;
    } rows[] = {{0, vesk::Texture::kRGBA8}, {1, vesk::Texture::kRGBA8Tiled}, {2, vesk::Texture::kARGB8},
                {3, vesk::Texture::kOther}, {9, vesk::Texture::kOther},      {-1, vesk::Texture::kOther}};
    for (const auto& row : rows) RfRows::SI_FillTexture(Core(), made, 16, 2, 64, FI_TextureFormat(row.core), data);
    RfRows::SI_FillTexture(Core(), nullptr, 16, 2, 64, FI_TEXTURE_RGBA8, data);  // no texture: nothing
    ASSERT_EQ(texture->fills.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& fill = texture->fills[i];
        EXPECT_EQ(fill.format, rows[i].filled) << "core format " << rows[i].core;
        EXPECT_EQ(fill.a, 16u);
        EXPECT_EQ(fill.b, 2u);
        EXPECT_EQ(fill.c, 64u);
        EXPECT_EQ(fill.data, data);
    }
    RfRows::SI_DeleteSwfTexture(Core(), made);
    EXPECT_EQ(factory.Live(), 0);
}

// A core bitmap's handle is the shared texture it acquired: the renderer
// gets the game's texture inside it, never the handle itself.
TEST_F(RfRenderingRows, ACoreBitmapAppliesTheTextureItWraps) {
    void* bitmap = vesk::SIFunctions::SI_AcquireTexture(Core(), "a.png", nullptr);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_EQ(factory.TexturesMade(), 1u);
    RfRows::SI_ApplyTexture(Core(), bitmap, true, true);
    RfRows::SI_ApplyTexture(Core(), &texture, true, false);
    ASSERT_EQ(renderer.textures.size(), 2u);
    EXPECT_EQ(renderer.textures[0], static_cast<vesk::Texture*>(factory.textures[0]));
    EXPECT_EQ(renderer.textures[1], &texture);
    EXPECT_TRUE(Rp().textureApplied);
    RfRows::SI_ApplyTexture(Core(), nullptr, true, true);
    EXPECT_EQ(renderer.textures.back(), nullptr);
    EXPECT_FALSE(Rp().textureApplied);
    vesk::SIFunctions::SI_ReleaseTexture(Core(), bitmap);
    vesk::Movie::SafeToReleaseResourceGuard release(*MovieOf(player));
}

TEST_F(RfRenderingRows, GradientsAreSharedPerDescriptionAndApplyTheirGame) {
    FI_GradientDescriptor descriptor{};
    descriptor.count = 2;
    descriptor.ratios[1] = 255;
    descriptor.colors[1][0] = 255;
    std::uint32_t bytes = 9;
    void* a = RfRows::SI_CreateGradient(Core(), descriptor, bytes, nullptr);
    EXPECT_EQ(bytes, 0u);
    void* b = RfRows::SI_CreateGradient(Core(), descriptor, bytes, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    ASSERT_EQ(factory.gradients.size(), 1u);
    RfRows::SI_ApplyGradient(Core(), a);
    EXPECT_TRUE(Rp().gradientApplied);
    RfRows::SI_ApplyGradient(Core(), nullptr);
    EXPECT_FALSE(Rp().gradientApplied);
    EXPECT_EQ(renderer.Take(), (std::vector<std::string>{"gradient", "no gradient"}));
    RfRows::SI_DeleteGradient(Core(), a);
    RfRows::SI_DeleteGradient(Core(), b);
    vesk::Movie::SafeToReleaseResourceGuard release(*MovieOf(player));
}

TEST(SIHelperAddressing, CoreModesMap) {
    EXPECT_EQ(vesk::SIHelper::ConvertFI_AddressingModeToVeskAddressingMode(FI_AddressingMode(0)), 0);
    EXPECT_EQ(vesk::SIHelper::ConvertFI_AddressingModeToVeskAddressingMode(FI_AddressingMode(1)), 1);
    EXPECT_EQ(vesk::SIHelper::ConvertFI_AddressingModeToVeskAddressingMode(FI_AddressingMode(2)), 2);
    EXPECT_EQ(vesk::SIHelper::ConvertFI_AddressingModeToVeskAddressingMode(FI_AddressingMode(9)), 2);
}

}  // namespace
