// Dynamic lightmaps: the sphere bump map, the indirect matrix and its
// exponent, the ambient clear word, how lights combine, and one light over
// a ramp linear in s worked texel by texel from the indirect matrix.
#include "effects/DynamicLightmap.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "base/files/FileSystem.h"
#include "base/image/Image.h"
#include "effects/DynamicLightmapDebugShader.h"
#include "effects/DynamicLightmapDebugShaderMaterial.h"
#include "effects/DynamicLightmapShader.h"
#include "effects/DynamicLightmapShaderMaterial.h"
#include "engine/device/RenderImmediate.h"
#include "engine/device/RenderStatesCache.h"
#include "engine/device/RenderStatesStack.h"
#include "engine/device/RenderTarget.h"
#include "engine/device/VertexDeclaration.h"
#include "engine/textures/TextureBase.h"
#include "engine/textures/TextureManager.h"
#include "platform/dvd/DVD.h"
#include "tests/engine/device/DeviceTestSupport.h"

namespace {

namespace fs = std::filesystem;

// A 24-bit TGA, rows from the top, grey value(x, y) in every channel.
std::vector<u8> LightmapTestTga(u32 w, u32 h, u8 (*value)(u32 x, u32 y)) {
    std::vector<u8> b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, u8(w), u8(w >> 8), u8(h), u8(h >> 8), 24, 0x20};
    for (u32 y = 0; y < h; ++y) {
        for (u32 x = 0; x < w; ++x) {
            const u8 v = value(x, y);
            b.insert(b.end(), {v, v, v});
        }
    }
    return b;
}

u8 LinearInS(u32 x, u32) { return u8(4 * x); }
u8 Flat64(u32, u32) { return 64; }

struct Rgba {
    int r, g, b, a;
};

class DynamicLightmapTest : public devicetest::OrthoScreenTest {
protected:
    void SetUp() override {
        OrthoScreenTest::SetUp();
        // The states cache outlives the device of the previous test: make it
        // program every state again (the stand-in was reset behind its back).
        for (s32 i = 0; i < kRenderStateCount; ++i) RenderStatesCache::states[i].appliedValue = INT32_MIN;
        RenderStatesCache::lastDirty = kRenderStateCount - 1;
        for (u8& dirty : RenderStatesCache::groupDirtyFlags) dirty = 1;
        RenderStatesCache::Flush();
        static std::atomic<int> counter{0};
        root = fs::temp_directory_path() /
               ("lightmap-ramps-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(root);
        DVDSetRoot(root.c_str());
        FileSystem::Instance()->Init();
        TextureManager::Instance()->Init();
        Write("linear.tga", LightmapTestTga(64, 4, &LinearInS));
        Write("flat.tga", LightmapTestTga(64, 4, &Flat64));
    }
    void TearDown() override {
        map.reset();
        TextureManager::Instance()->Exit();
        FileSystem::Instance()->Exit();
        fs::remove_all(root);
        OrthoScreenTest::TearDown();
    }
    void Write(const std::string& name, const std::vector<u8>& bytes) {
        std::ofstream(root / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    DynamicLightmap& Map() {
        if (!map) {
            map = std::make_unique<DynamicLightmap>();
            map->Init();
            map->color = Color(1.0f, 1.0f, 1.0f, 1.0f);
        }
        return *map;
    }
    void Light(unsigned i, const Vector3& direction, const char* ramp) {
        DynamicLightmapLight& light = Map().lights[i];
        light.direction = direction;
        light.color = Color(1.0f, 1.0f, 1.0f, 1.0f);
        if (ramp != nullptr) light.LoadLightRamp(String(ramp));
        light.active = true;
    }
    // Renders with the identity view into a frame buffer first filled with
    // a colour no light gives, and returns the target's picture.
    std::unique_ptr<Image> Render() {
        RenderDevice::Instance()->Clear(3, ColorRGBA(200, 10, 30, 255), 1.0f, 0);
        Map().Render(Matrix4::IDENTITY);
        return std::unique_ptr<Image>(Map().GetRenderTarget()->GetTexture()->ToImage(0));
    }
    static void ExpectTexel(const Image& image, int x, int y, Rgba want, int tolerance, const std::string& what) {
        const u32 c = image.GetPixelRGBA(x, y).value;
        const int got[4] = {int(c >> 24), int((c >> 16) & 255), int((c >> 8) & 255), int(c & 255)};
        const int expect[4] = {want.r, want.g, want.b, want.a};
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(expect[k], got[k], tolerance) << what << " texel (" << x << ", " << y << ") channel " << k;
        }
    }

    fs::path root;
    std::unique_ptr<DynamicLightmap> map;
};

TEST(DynamicLightmapBumpTest, SphereBumpTexelsHoldTheNormalAsRedNzNyRed) {
    struct Case {
        unsigned x, y;
        u8 want[4];
    };
    const Case cases[] = {
        {32, 32, {128, 255, 128, 128}},  // (0, 0, 1): min(256.5, 255)
        {0, 32, {0, 128, 128, 0}},       // (-1, 0, 0) on the rim
        {32, 0, {128, 128, 0, 128}},     // (0, -1, 0)
        // (0.96875, 0, 0.248039): 252.5 and 160.25 truncated
        {63, 32, {252, 160, 128, 252}},
        {32, 63, {128, 160, 252, 128}},
    };
    for (const Case& c : cases) {
        u8 got[4];
        DynamicLightmapShader::SphereBumpTexel(c.x, c.y, got);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(c.want[k], got[k]) << c.x << "," << c.y << " byte " << k;
    }
}

TEST(DynamicLightmapBumpTest, IndirectMatrixAndScaleExponent) {
    struct Case {
        Vector3 v;
        unsigned width;
        float row0[3], row1[3];
        int exponent;
    };
    // p = -v / 2, q = -h / 2 with h = normalise(v - (0, 0, 1)); y entries negated.
    const Case cases[] = {
        {{0.6f, 0.0f, -0.8f}, 64, {-0.3f, 0.0f, 0.4f}, {-0.158114f, 0.0f, 0.474342f}, 0},
        {{0.0f, 0.6f, -0.8f}, 256, {0.0f, 0.3f, 0.4f}, {0.0f, 0.158114f, 0.474342f}, 2},
        {{0.0f, 0.0f, 1.0f}, 128, {0.0f, 0.0f, -0.5f}, {0.0f, 0.0f, 0.0f}, 1},  // h = 0
        {{0.0f, 0.0f, -1.0f}, 32, {0.0f, 0.0f, 0.5f}, {0.0f, 0.0f, 0.5f}, -1},
    };
    for (const Case& c : cases) {
        float m[2][3];
        int e = 99;
        DynamicLightmapShader::IndirectMatrix(c.v, c.width, m, e);
        EXPECT_EQ(c.exponent, e) << c.width;
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(c.row0[k], m[0][k], 1e-5f) << c.width << " row 0, " << k;
            EXPECT_NEAR(c.row1[k], m[1][k], 1e-5f) << c.width << " row 1, " << k;
        }
    }
}

TEST(DynamicLightmapBumpTest, AmbientClearWordPacksSixBitsFromTheTop) {
    struct Case {
        Color ambient;
        u32 word;
    };
    const Case cases[] = {
        {Color(1.0f, 0.5f, 0.0f), 0xFDF00000u},   // 63, 31, 0
        {Color(0.25f, 0.5f, 1.0f), 0x3DFFC000u},  // 15, 31, 63
        {Color(0.0f, 0.0f, 0.0f), 0u},
    };
    for (const Case& c : cases) EXPECT_EQ(c.word, DynamicLightmap::AmbientClearWord(c.ambient));
}

TEST_F(DynamicLightmapTest, BumpMapTextureHoldsTheGeneratedTexels) {
    Map();
    auto* shader = static_cast<DynamicLightmapShader*>(ShaderManager::Instance()->CreateShader("DynamicLightmapShader"));
    std::unique_ptr<Image> bump(shader->GetSphereBumpMap()->ToImage(0));
    EXPECT_EQ(ColorRGBA(128, 255, 128, 128), bump->GetPixelRGBA(32, 32));
    EXPECT_EQ(ColorRGBA(252, 160, 128, 252), bump->GetPixelRGBA(63, 32));
    shader->RemoveReference();
}

// Ramp value 64 (65 in six bits). Without the ambient clear the first light
// replaces what the buffer held; with it the light adds to the clear word
// read as RGBA6: (255, 125, 0, 0) + 64.
TEST_F(DynamicLightmapTest, FirstLightReplacesAndAddsToTheAmbientClear) {
    Light(0, Vector3(0, 0, 1), "/flat.tga");
    const s32 depth = RenderStatesStack::GetDepth();
    std::unique_ptr<Image> replaced = Render();
    ExpectTexel(*replaced, 32, 32, {65, 65, 65, 255}, 2, "first light");
    ExpectTexel(*replaced, 3, 60, {65, 65, 65, 255}, 2, "first light");

    Map().clearWithAmbient = true;
    Map().ambientColor = Color(1.0f, 0.5f, 0.0f);
    std::unique_ptr<Image> added = Render();
    ExpectTexel(*added, 32, 32, {255, 190, 65, 255}, 2, "over the ambient");

    Map().clearWithAmbient = false;
    Light(1, Vector3(0, 1, 0), "/flat.tga");
    std::unique_ptr<Image> two = Render();
    ExpectTexel(*two, 32, 32, {130, 130, 130, 255}, 3, "second light adds");
    EXPECT_EQ(2u, Map().GetLightsDrawn());
    EXPECT_EQ(depth, RenderStatesStack::GetDepth());
}

// Light direction (0.6, 0, 0.8), identity view: v = (0.6, 0, -0.8); indirect
// row 0 = (-0.3, 0, 0.4) -> (-307, 0, 409) / 1024, exponent 0 (64 wide). The
// picture's row r shows bump row 63 - r (the camera's y points up). The ramp
// coordinate in texels is row 0 . (s, t, u) / 8 / 128 with (s, t, u) the bump
// texel's (alpha, blue, green) - 128, sampled bilinearly, kept in six bits:
//  (32, 32): bump (32, 31) = (0, -4, 127): 409 x 127 / 1024 = 50.72 -> 200.9 -> 203
//  (0, 32): (-128, -4, 0): 307 x 128 / 1024 = 38.38 -> 151.5 -> 150..154
//  (63, 32): (124, -4, 31): -3174 / 128 < 0 -> clamped to texel 0 -> 0
//  (32, 0): bump (32, 63) = (0, 124, 32): 409 x 32 / 1024 = 12.78 -> 49.1 -> 48
//  (32, 63): bump (32, 0) = (0, -128, 0): 0 -> texel 0 -> 0
// Alpha: ramp 255 x colour 255 everywhere.
TEST_F(DynamicLightmapTest, OneLightOverALinearRampGivesTheWorkedTexels) {
    Light(0, Vector3(0.6f, 0.0f, 0.8f), "/linear.tga");
    std::unique_ptr<Image> picture = Render();
    ExpectTexel(*picture, 32, 32, {203, 203, 203, 255}, 4, "centre");
    ExpectTexel(*picture, 0, 32, {152, 152, 152, 255}, 4, "left edge");
    ExpectTexel(*picture, 63, 32, {0, 0, 0, 255}, 2, "right edge");
    ExpectTexel(*picture, 32, 0, {48, 48, 48, 255}, 4, "top edge");
    ExpectTexel(*picture, 32, 63, {0, 0, 0, 255}, 2, "bottom edge");
}

// A first active light without a ramp is skipped; the next one with a ramp
// draws first (and replaces); a later light without one reuses that ramp.
TEST_F(DynamicLightmapTest, LightsWithoutARampSkipUntilOneComesThenReuseIt) {
    Light(0, Vector3(0, 0, 1), nullptr);
    Light(1, Vector3(0, 0, 1), "/flat.tga");
    Light(2, Vector3(0, 0, 1), nullptr);
    std::unique_ptr<Image> picture = Render();
    EXPECT_EQ(2u, Map().GetLightsDrawn());
    ExpectTexel(*picture, 32, 32, {130, 130, 130, 255}, 3, "two drawn");
}

// The quad winds counter-clockwise under the lightmap's y-up camera: the
// lightmap draws whatever culling the frame has set.
TEST_F(DynamicLightmapTest, DrawsUnderBackFaceCulling) {
    Light(0, Vector3(0, 0, 1), "/flat.tga");
    RenderStatesBuffer culling;
    culling.Set(RenderState::CullMode, s32(GX_CULL_BACK));
    std::unique_ptr<Image> picture = Render();
    culling.Reset();
    ExpectTexel(*picture, 32, 32, {65, 65, 65, 255}, 2, "culling back faces");
}

// The render leaves the frame buffer in RGB8 and the combiner direct.
TEST_F(DynamicLightmapTest, RenderRestoresThePixelFormatAndStates) {
    Light(0, Vector3(0, 0, 1), "/flat.tga");
    Render();
    RenderDevice::Instance()->Clear(3, ColorRGBA(0x12, 0x34, 0x56, 0x78), 1.0f, 0);
    const GXColor c = GXHostReadEfbColor(1, 1);
    EXPECT_EQ(0x12, c.r);
    EXPECT_EQ(0x34, c.g);
    EXPECT_EQ(0x56, c.b);
    EXPECT_EQ(255, c.a);  // RGB8 has no alpha
}

TEST_F(DynamicLightmapTest, DebugShaderShowsColourPlusAlpha) {
    auto* texture = new TextureBase<TextureImpl>(4, 4, TEXTURE_FORMAT_RGBA8, 1, 0);
    Image image(4, 4, 32);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) image.SetPixelRGBA(x, y, ColorRGBA(100, 20, 200, 50));
    }
    texture->FromImage(&image, 0);
    auto* material = new DynamicLightmapDebugShaderMaterial();
    material->SetTexture(texture, 0);
    texture->RemoveReference();
    Shader* shader = ShaderManager::Instance()->CreateShader("DynamicLightmapDebugShader");
    ASSERT_NE(nullptr, dynamic_cast<DynamicLightmapDebugShader*>(shader));
    const Vector3 corners[4] = {{10, 10, 0}, {30, 10, 0}, {30, 30, 0}, {10, 30, 0}};
    VertexDescription d;
    d.Add(AttributeDescription(AttributeDescription::USAGE_POSITION, AttributeDescription::TYPE_FLOAT32, 3, 0, 0));
    d.Add(AttributeDescription(AttributeDescription::USAGE_TEXCOORD, AttributeDescription::TYPE_FLOAT32, 2, 0, 0));
    VertexDeclaration declaration(d);
    RenderImmediate::Begin(shader, material, &declaration, PRIMITIVE_QUADS, 4, 1);
    ASSERT_TRUE(RenderImmediate::IsOpen());
    for (const Vector3& p : corners) {
        GXPosition3f32(p.x, p.y, p.z);
        GXTexCoord2f32(0.5f, 0.5f);
    }
    RenderImmediate::End();
    const GXColor c = GXHostReadEfbColor(20, 20);
    EXPECT_NEAR(150, c.r, 1);
    EXPECT_NEAR(70, c.g, 1);
    EXPECT_NEAR(250, c.b, 1);
    material->RemoveReference();
    shader->RemoveReference();
}

}  // namespace
