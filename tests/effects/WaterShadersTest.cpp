// Water and ocean shaders on the 8 x 8 quad. The frame buffer keeps no alpha:
// with a white reflection, drawn blended by its alpha over black, the grey
// level is the surface's alpha.
#include <gtest/gtest.h>

#include <cmath>

#include "base/math/Math.h"
#include "effects/OceanShader.h"
#include "effects/WaterShader.h"
#include "effects/WaterShaderMaterial.h"
#include "engine/render/PerspectiveCamera.h"
#include "platform/gx/GXGlobal.h"
#include "tests/effects/WaterSurfaceFixture.h"

namespace {

using namespace watertest;

// A camera looking level along (cos h, 0, sin h): its heading is h.
Matrix4 WaterLevelLook(float h) {
    const float c = std::cos(h), s = std::sin(h);
    return Matrix4(s, 0, c, 0, 0, 1, 0, 0, -c, 0, s, 0, 0, 0, 0, 1);
}
// Straight down, exactly: forward (0, -1, 0).
const Matrix4 kWaterStraightDown(0, 1, 0, 0, 0, 0, -1, 0, -1, 0, 0, 0, 0, 0, 0, 1);
// Looking down by `pitch` along +x: forward (cos p, -sin p, 0).
Matrix4 WaterPitchedLook(float pitch) {
    const float c = std::cos(pitch), s = std::sin(pitch);
    return Matrix4(0, s, c, 0, 0, c, -s, 0, -1, 0, 0, 0, 0, 0, 0, 1);
}

// The turn between two rotations, in (-pi, pi].
float WaterTurnBetween(float from, float to) {
    float d = std::fmod(to - from, Math::TWO_PI);
    if (d > Math::PI) d -= Math::TWO_PI;
    if (d <= -Math::PI) d += Math::TWO_PI;
    return d;
}

class WaterShadersTest : public WaterSurfaceTest {
protected:
    void SetUp() override {
        WaterSurfaceTest::SetUp();
        camera3d.aspectRatio = 4.0f / 3.0f;
        camera3d.GetTransformation().SetMatrix(WaterLevelLook(0.0f));
        WaterShader::SetPerspectiveCamera(&camera3d);
        OceanShader::SetPerspectiveCamera(&camera3d);
        WaterShader::SetReflection(Uniform(255, 255, 255));
        OceanShader::SetReflection(Uniform(255, 255, 255));
        neutral = Uniform(0, 128, 128, 128);
        WaterShader::SetNormal(neutral);
        OceanShader::SetNormal(neutral);
        WaterShader::SetFresnel(Uniform(200, 0, 0, 50));
        OceanShader::SetFresnel(Uniform(200, 0, 0, 50));
        material = new WaterShaderMaterial();
    }
    void TearDown() override {
        for (auto set : {&WaterShader::SetReflection, &WaterShader::SetNormal, &WaterShader::SetFresnel,
                         &OceanShader::SetReflection, &OceanShader::SetNormal, &OceanShader::SetFresnel})
            set(nullptr);
        WaterShader::SetPerspectiveCamera(nullptr);
        OceanShader::SetPerspectiveCamera(nullptr);
        material->RemoveReference();
        WaterSurfaceTest::TearDown();
    }
    // One batch's set-up and clean-up without drawing.
    void Batch(const char* name) {
        Shader* shader = ShaderManager::Instance()->CreateShader(name);
        shader->PreRender(material);
        shader->PostRender(material);
        shader->RemoveReference();
    }
    // Turns the camera until the water's rotation is back at 0 (it moves by
    // a quarter of each turn, at most a quarter of pi per batch).
    void TurnWaterRotationToZero() {
        for (int i = 0; i < 64; ++i) {
            const float rotation = WaterShader::GetMotion().GetZAxisRotation();
            float step = rotation > Math::PI ? rotation - Math::TWO_PI : rotation;
            if (std::fabs(step) < 1e-6f) return;
            step = std::fmax(-0.7f, std::fmin(0.7f, step));
            camera3d.GetTransformation().SetMatrix(
                WaterLevelLook(WaterShader::GetMotion().GetLastAngleY() - 4.0f * step));
            Batch("WaterShader");
        }
        FAIL() << "the rotation did not come back to 0";
    }

    PerspectiveCamera camera3d;
    WaterShaderMaterial* material = nullptr;
    Texture* neutral = nullptr;
};

// Alpha = (1 - Z) x fresnel alpha (50) + Z x fresnel red (200), Z = 1 - |the
// camera's forward . up|.
TEST_F(WaterShadersTest, FresnelAlphaFollowsThePitch) {
    const struct {
        const char* what;
        Matrix4 look;
        int alpha;
    } cases[] = {
        {"level", WaterLevelLook(0.3f), 200},
        // Z = 0.5 -> k = 127: 50 x 128 / 255 + 200 x 127 / 255.
        {"30 degrees down", WaterPitchedLook(Math::PI / 6), 125},
        {"straight down", kWaterStraightDown, 50},
    };
    for (const auto& c : cases) {
        camera3d.GetTransformation().SetMatrix(c.look);
        ExpectWaterRgb(c.alpha, c.alpha, c.alpha, DrawAlphaBlended("WaterShader", material), c.what);
    }
    // Without a camera: Z = 1, the rotation stays.
    WaterShader::SetPerspectiveCamera(nullptr);
    const float rotation = WaterShader::GetMotion().GetZAxisRotation();
    ExpectWaterRgb(200, 200, 200, DrawAlphaBlended("WaterShader", material), "no camera");
    EXPECT_EQ(rotation, WaterShader::GetMotion().GetZAxisRotation());
}

// The reflection (the ramp) is read at B x R x T(0, 3Z, 0) x S(0.5 aspect,
// Z + 0.5, 1) x clip. Rotation 0, Z = 1, aspect 4/3, pixel (104.5, 104.5) of
// 640 x 456: clip (-0.67344, 0.54167); s = 0.5 + 0.25 x 4/3 x -0.67344 =
// 0.27552 (texel 17.63); t = 0.5 - 0.5 x (1.5 x 0.54167 + 3) = -1.40625,
// repeating 0.59375 (texel 38.0). The normal map shifts that by matrix entry
// (in 1/1024, truncated) x offset / 1024 x 2 texels. Filtered, texel
// coordinate u reads 4 (u - 0.5).
TEST_F(WaterShadersTest, NormalMapShiftsTheReflectionSample) {
    ASSERT_EQ(456u, RenderDevice::Instance()->GetBackBuffer()->GetHeight());
    WaterShader::SetReflection(Ramp());
    TurnWaterRotationToZero();
    const struct {
        const char* what;
        float refraction;
        u8 s, t;  // normal-map alpha and blue (128: no offset)
        int r, g;
    } cases[] = {
        {"no offset", 0.155f, 128, 128, 69, 150},
        // 256 x 40 / 1024 x 2 = 20 texels: 37.63.
        {"refraction 0.25, s + 40", 0.25f, 168, 128, 149, 150},
        // 158 x 100 / 1024 x 2 = 30.86 texels: 48.49.
        {"default refraction, s + 100", 0.155f, 228, 128, 192, 150},
        // t: 38.0 - 20 = 18.0.
        {"refraction 0.25, t - 40", 0.25f, 128, 88, 69, 70},
        {"refraction 0 keeps the sample", 0.0f, 228, 88, 69, 150},
    };
    for (const auto& c : cases) {
        material->refractionScale.x = c.refraction;
        WaterShader::SetNormal(Uniform(0, 128, c.t, c.s));
        ExpectWaterRgb(c.r, c.g, 0, Draw("WaterShader", material), c.what);
    }
}

// GetAngleDifference(new, last) = last - new: the water turns its
// reflection by a quarter of the heading's change, the ocean by all of it,
// kept within 0 to 2 pi.
TEST_F(WaterShadersTest, HeadingTurnsTheReflection) {
    const struct {
        const char* what;
        const char* shader;
        const WaterSurfaceMotion& motion;
        float from, to, turn;
    } cases[] = {
        {"water +0.4", "WaterShader", WaterShader::GetMotion(), 0.2f, 0.6f, 0.1f},
        {"water across pi", "WaterShader", WaterShader::GetMotion(), 3.0f, 3.4f, 0.1f},
        {"water -0.4", "WaterShader", WaterShader::GetMotion(), 0.6f, 0.2f, -0.1f},
        {"ocean +0.4", "OceanShader", OceanShader::GetMotion(), 0.2f, 0.6f, 0.4f},
        {"ocean across pi", "OceanShader", OceanShader::GetMotion(), 3.0f, 3.4f, 0.4f},
    };
    for (const auto& c : cases) {
        camera3d.GetTransformation().SetMatrix(WaterLevelLook(c.from));
        Batch(c.shader);
        const float before = c.motion.GetZAxisRotation();
        camera3d.GetTransformation().SetMatrix(WaterLevelLook(c.to));
        Batch(c.shader);
        const float after = c.motion.GetZAxisRotation();
        EXPECT_NEAR(c.turn, WaterTurnBetween(before, after), 1e-4f) << c.what;
        EXPECT_GE(after, 0.0f) << c.what;
        EXPECT_LE(after, Math::TWO_PI) << c.what;
    }
}

// The offsets advance per batch drawn: two batches in one frame, twice.
TEST_F(WaterShadersTest, TwoBatchesAdvanceTheScrollTwice) {
    TimeInfo::Instance()->timeStep = 0.5f;
    for (const char* name : {"WaterShader", "OceanShader"}) {
        const WaterSurfaceMotion& motion =
            std::string(name) == "WaterShader" ? WaterShader::GetMotion() : OceanShader::GetMotion();
        Vector3 start[WaterSurfaceMotion::kWaves];
        for (unsigned i = 0; i < WaterSurfaceMotion::kWaves; ++i) start[i] = motion.GetWave(i);
        Batch(name);
        Vector3 once[WaterSurfaceMotion::kWaves];
        for (unsigned i = 0; i < WaterSurfaceMotion::kWaves; ++i) once[i] = motion.GetWave(i) - start[i];
        Batch(name);
        for (unsigned i = 0; i < WaterSurfaceMotion::kWaves; ++i) {
            const Vector3 twice = motion.GetWave(i) - start[i];
            for (int k = 0; k < 3; ++k) {
                const float a = (&once[i].x)[k], b = (&twice.x)[k];
                EXPECT_GE(a, 0.0f) << name << " wave " << i;
                EXPECT_NEAR(2.0f * a, b, 1e-4f) << name << " wave " << i;
            }
        }
        // Some direction is drawn above 0 (all twelve at 0 is not a draw).
        float moved = 0.0f;
        for (const Vector3& v : once) moved += v.x + v.y + v.z;
        EXPECT_GT(moved, 0.0f) << name;
    }
}

TEST_F(WaterShadersTest, SwapTableAndDirectStageRestoredAfterTheBatch) {
    for (const char* name : {"WaterShader", "OceanShader"}) {
        Draw(name, material);
        const gxi::RasterState& rs = gxi::Ctx().rs;
        EXPECT_EQ(u8(GX_CH_RED), rs.swap[1][0]) << name;
        EXPECT_EQ(u8(GX_CH_RED), rs.swap[1][1]) << name;
        EXPECT_EQ(u8(GX_CH_RED), rs.swap[1][2]) << name;
        EXPECT_EQ(u8(GX_CH_ALPHA), rs.swap[1][3]) << name;
        EXPECT_EQ(0, rs.stages[0].rasSwap) << name;
        EXPECT_EQ(0, rs.stages[0].texSwap) << name;
        EXPECT_EQ(u8(GX_ITM_OFF), rs.stages[2].indMtx) << name;
        EXPECT_EQ(0, rs.stages[2].indBias) << name;
        EXPECT_EQ(TextureUnit::GetEmptyTexture(), TextureUnit::GetBound(1)) << name;
    }
    EXPECT_EQ(0u, GXHostGetError()) << GXHostGetErrorText();
}

// The ocean leaves constant colour 0 as the water last set it (255 x Z).
TEST_F(WaterShadersTest, OceanReadsTheConstantAnEarlierBatchLeft) {
    const struct {
        const char* what;
        Matrix4 waterLook;
        int alpha;
    } cases[] = {
        {"after water looking down", kWaterStraightDown, 50},
        {"after water looking level", WaterLevelLook(0.0f), 200},
    };
    for (const auto& c : cases) {
        camera3d.GetTransformation().SetMatrix(c.waterLook);
        Batch("WaterShader");
        camera3d.GetTransformation().SetMatrix(WaterLevelLook(1.0f));
        ExpectWaterRgb(c.alpha, c.alpha, c.alpha, DrawAlphaBlended("OceanShader", material), c.what);
    }
}

// Straight down the ocean's flattened forward is zero: it keeps the last one
// and its rotation, and draws finite coordinates.
TEST_F(WaterShadersTest, OceanLookingStraightDownKeepsItsHeading) {
    camera3d.GetTransformation().SetMatrix(WaterLevelLook(0.7f));
    Batch("OceanShader");
    const float rotation = OceanShader::GetMotion().GetZAxisRotation();
    const Vector3 forward = OceanShader::GetMotion().lastForward;
    EXPECT_NEAR(std::cos(0.7f), forward.x, 1e-5f);
    EXPECT_NEAR(std::sin(0.7f), forward.z, 1e-5f);
    camera3d.GetTransformation().SetMatrix(kWaterStraightDown);
    Batch("OceanShader");
    EXPECT_EQ(rotation, OceanShader::GetMotion().GetZAxisRotation());
    EXPECT_EQ(forward, OceanShader::GetMotion().lastForward);
    WaterShader::SetPerspectiveCamera(nullptr);
    Batch("WaterShader");
    Batch("WaterShader");
    Batch("WaterShader");
    OceanShader::SetPerspectiveCamera(nullptr);
    Batch("OceanShader");
    EXPECT_EQ(rotation, OceanShader::GetMotion().GetZAxisRotation());
}

// Its fresnel picture repeats across: a lasting change of the texture.
TEST_F(WaterShadersTest, OceanSetsItsFresnelToRepeatAcross) {
    Texture* fresnel = Uniform(200, 0, 0, 50);
    fresnel->GetImpl()->SetAddressMode(TEXTURE_ADDRESS_S, TEXTURE_ADDRESS_CLAMP);
    fresnel->GetImpl()->SetAddressMode(TEXTURE_ADDRESS_T, TEXTURE_ADDRESS_CLAMP);
    OceanShader::SetFresnel(fresnel);
    Batch("OceanShader");
    EXPECT_EQ(TEXTURE_ADDRESS_REPEAT, fresnel->GetImpl()->GetAddressMode(TEXTURE_ADDRESS_S));
    EXPECT_EQ(TEXTURE_ADDRESS_CLAMP, fresnel->GetImpl()->GetAddressMode(TEXTURE_ADDRESS_T));
}

// Maps the level has not set bind the empty texture, not the previous batch's.
TEST_F(WaterShadersTest, MissingMapsBindTheEmptyTexture) {
    Texture* stale = Uniform(9, 9, 9);
    for (const char* name : {"WaterShader", "OceanShader"}) {
        for (auto set : {&WaterShader::SetReflection, &WaterShader::SetNormal, &WaterShader::SetFresnel,
                         &OceanShader::SetReflection, &OceanShader::SetNormal, &OceanShader::SetFresnel})
            set(nullptr);
        for (unsigned unit = 0; unit < 3; ++unit)
            TextureUnit::Bind(unit, stale->GetImpl()->GetTexObj(), stale->GetImpl());
        Shader* shader = ShaderManager::Instance()->CreateShader(name);
        shader->PreRender(material);
        for (unsigned unit = 0; unit < 3; ++unit)
            EXPECT_EQ(TextureUnit::GetEmptyTexture(), TextureUnit::GetBound(unit)) << name << " unit " << unit;
        shader->PostRender(material);
        shader->RemoveReference();
    }
}

}  // namespace
