// The lighting and utility shaders drawn through the graphics stand-in: an
// 8 x 8 quad with the normal (0, 0, -1), a texture of (200, 100, 40) and the
// vertex colour (200, 100, 50, 128); the light's direction decides the
// angle. Lit colours are texture x (ambient + max(0, n.(-d)) x light colour).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/core/GenericFactory.h"
#include "base/files/MemoryFile.h"
#include "base/math/Matrix4Util.h"
#include "base/serialization/Serializer.h"
#include "base/serialization/XmlSerializerToObject.h"
#include "effects/AmbientCubeShader.h"
#include "effects/AmbientCubeShaderMaterial.h"
#include "effects/BlurHorizontalShader.h"
#include "effects/BlurVerticalShader.h"
#include "effects/DirectionalLight.h"
#include "effects/DirectionalLightShader.h"
#include "effects/DirectionalLightShaderMaterial.h"
#include "effects/ShadowCasterShader.h"
#include "effects/ShowMipMapShader.h"
#include "effects/TextureScatteringShader.h"
#include "engine/device/IndexBuffer.h"
#include "engine/device/VertexBuffer.h"
#include "engine/shaders/MaterialDescription.h"
#include "engine/shaders/TextureUnit.h"
#include "engine/textures/TextureBase.h"
#include "platform/gx/GXGlobal.h"
#include "tests/engine/device/DeviceTestSupport.h"

namespace {

using Usage = AttributeDescription::Usage;

constexpr float kQuadLeft = 100.0f;
constexpr float kQuadTop = 100.0f;
// The quad spans 100 to 108 on both axes, so the probe at 104 = 100 + 8 / 2 is its centre. Moving
// or resizing the quad means moving the probe too.
constexpr float kQuadSize = 8.0f;
constexpr u32 kProbeX = 104;
constexpr u32 kProbeY = 104;

// A stage like the terrain mix's that reads the rasterised alpha: it shows
// channel 0's alpha as a grey level, programming no channel of its own.
class RasterAlphaShader : public Shader {
public:
    // With a, b and c at zero, the stage's sum leaves just d, the rasterised alpha. As a colour
    // input it fills red, green and blue alike, so a vertex alpha of 128 comes out as the grey
    // (128, 128, 128). Nothing here sets up the channel, so the result depends on what the
    // previous batch left in it.
    void CachedPreRender() const override {
        GXSetNumIndStages(0);
        GXSetTevDirect(GX_TEVSTAGE0);
        GXSetNumTexGens(0);
        GXSetNumTevStages(1);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
        GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASA);
        GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
        GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
        GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    }
};
// The lambda registers the class during static initialisation, before a test can ask for it by
// name. The flag exists to give that call a place to run, and the test that draws with the shader
// asserts it.
const bool kRasterAlphaRegistered = [] {
    FactoryRegister<Shader, RasterAlphaShader, String>::Register(String("RasterAlphaShader"));
    return true;
}();

class LightShadersTest : public devicetest::DeviceTest {
protected:
    // The order matters: the base fixture first, then the shader manager, then the buffers,
    // texture and camera that Draw uses. TearDown undoes this largely in reverse.
    void SetUp() override {
        DeviceTest::SetUp();
        TextureUnit::GetEmptyTexture();  // set up on first use: not inside a test's recording
        ShaderManager::Instance()->Init();
        VertexDescription d;
        d.Add(AttributeDescription(Usage::USAGE_POSITION, AttributeDescription::TYPE_FLOAT32, 3, 0, 0));
        d.Add(AttributeDescription(Usage::USAGE_NORMAL, AttributeDescription::TYPE_FLOAT32, 3, 0, 0));
        d.Add(AttributeDescription(Usage::USAGE_COLOR, AttributeDescription::TYPE_UINT8, 4, 0, 0));
        d.Add(AttributeDescription(Usage::USAGE_TEXCOORD, AttributeDescription::TYPE_FLOAT32, 2, 0, 0));
        vb = new VertexBuffer(d, 4, VERTEX_BUFFER_USAGE_STATIC, false);
        vb->Lock(0, 0, VERTEX_BUFFER_LOCK_WRITE);
        AttributeStream<Vector3> pos = vb->GetAttributeStream<Vector3>(Usage::USAGE_POSITION, 0);
        AttributeStream<Vector3> normal = vb->GetAttributeStream<Vector3>(Usage::USAGE_NORMAL, 0);
        AttributeStream<u32> color = vb->GetAttributeStream<u32>(Usage::USAGE_COLOR, 0);
        AttributeStream<Vector2> tex = vb->GetAttributeStream<Vector2>(Usage::USAGE_TEXCOORD, 0);
        for (u32 i = 0; i < 4; ++i) {
            // The corners go round the quad: 0 is (100, 100), 1 is (108, 100), 2 is (108, 108) and
            // 3 is (100, 108). The same two factors serve as texture coordinates, from 0 to 1.
            const float right = float(i == 1 || i == 2);
            const float down = float(i >= 2);
            pos.Set(i, Vector3(kQuadLeft + kQuadSize * right, kQuadTop + kQuadSize * down, 0.5f));
            normal.Set(i, Vector3(0, 0, -1));
            // Read from the high byte down: C8 = 200 red, 64 = 100 green, 32 = 50 blue, 80 = 128
            // alpha. The blue differs from the texture's 40, so the two sources can be told apart.
            color.Set(i, 0xC8643280u);
            tex.Set(i, Vector2(right, down));
        }
        vb->Unlock();
        ib = new IndexBuffer(0, 6);
        ib->Lock(0, 0, INDEX_BUFFER_LOCK_WRITE);
        // The triangles 0-1-2 and 0-2-3 share the diagonal from corner 0 to corner 2, which runs
        // through the probe. Either triangle may supply the pixel, since the normal, colour and
        // texture are uniform over the quad.
        for (u32 i = 0; i < 6; ++i) ib->SetIndex(i, (const u32[]){0, 1, 2, 0, 2, 3}[i]);
        ib->Unlock();
        texture = MakeTexture(200, 100, 40);
        material = new DirectionalLightShaderMaterial();
        material->SetTexture(texture, 0);
        camera = new OrthogonalCamera();
        camera->Update(0.0f);
        // This pointer stays on the engine's camera stack for the whole test, so TearDown pops it
        // before deleting the camera.
        RenderEngine::Instance()->PushCamera(camera);
        states.Set(RenderState::CullMode, 0);
        // The state cache outlives the stand-in's reset between tests: a
        // mirroring camera must not meet a stale back-face cull.
        GXSetCullMode(GX_CULL_NONE);
        RenderDevice::Instance()->GetBackBuffer()->BeginRender();
    }
    void TearDown() override {
        // The render states and the camera stack are put back while the device still exists. The
        // managers exit after the material is released and before the base fixture goes down.
        states.Reset();
        RenderEngine::Instance()->PopCamera();
        delete camera;
        material->RemoveReference();
        texture->RemoveReference();
        delete ib;
        vb->RemoveReference();
        ShaderManager::Instance()->Exit();
        MaterialDescriptionRegistry::Instance()->Exit();
        DeviceTest::TearDown();
    }
    // A 4 x 4 opaque RGBA8 texture of one colour (tiles: AR plane, GB plane).
    static TextureBase<TextureImpl>* MakeTexture(u8 r, u8 g, u8 b) {
        // The caller owns the returned texture and must release it.
        auto* t = new TextureBase<TextureImpl>(4, 4, TEXTURE_FORMAT_RGBA8, 1, 0);
        t->GetImpl()->Lock(IRect(), TEXTURE_LOCK_WRITE, 0);
        // Sixteen texels take 64 bytes: 32 of alpha and red pairs, then 32 of green and blue
        // pairs. Texel 5, for example, has its alpha at byte 10, red at 11, green at 42 and blue
        // at 43.
        u8* tile = t->GetImpl()->GetLockedData();
        for (int i = 0; i < 16; ++i) {
            tile[i * 2] = 255;
            tile[i * 2 + 1] = r;
            tile[32 + i * 2] = g;
            tile[32 + i * 2 + 1] = b;
        }
        t->GetImpl()->Unlock(0);
        return t;
    }
    // One complete batch: clear to black, draw the quad with the named shader, read the centre
    // pixel back. The clear keeps an earlier draw's colour out of the result, but GX state set by
    // earlier batches carries over, which some tests rely on. `with` may be null for shaders that
    // can do without a material.
    GXColor Draw(const char* name, const ShaderMaterial* with) {
        RenderDevice::Instance()->Clear(3, ColorRGBA::BLACK, 1.0f, 0);
        Shader* shader = ShaderManager::Instance()->CreateShader(name);
        IndexedBufferDrawCall call;
        call.vertexBuffer = vb;
        call.indexBuffer = ib;
        call.primitiveType = GX_TRIANGLES;
        // Counted in triangles, not indices: 2 triangles use the 6 indices of the buffer.
        call.primitiveCount = 2;
        shader->RenderPrimitives(with, call);
        shader->RemoveReference();
        return GXHostReadEfbColor(kProbeX, kProbeY);
    }
    GXColor Draw(const char* name) { return Draw(name, material); }
    // The placement of a camera turned by `turn` about the quad's centre.
    static Matrix4 TurnedAboutTheQuad(const Matrix4& turn) {
        const Vector3 centre(kQuadLeft + kQuadSize / 2, kQuadTop + kQuadSize / 2, 0.5f);
        // Applied from right to left: move the centre to the origin, turn, move it back. The point
        // (104, 104, 0.5) becomes 0, stays 0 through the turn and returns to itself, so the probe
        // still hits the quad whatever the angle.
        return Matrix4Util::CreateTranslation(centre) * turn * Matrix4Util::CreateTranslation(-centre);
    }

    VertexBuffer* vb = nullptr;
    IndexBuffer* ib = nullptr;
    TextureBase<TextureImpl>* texture = nullptr;
    ShaderMaterial* material = nullptr;
    OrthogonalCamera* camera = nullptr;
    RenderStatesBuffer states;
};

// A difference of up to 2 per channel passes, which leaves room for fixed-point rounding. Alpha is
// not compared.
void ExpectColor(int r, int g, int b, const GXColor& got, const std::string& what) {
    EXPECT_NEAR(r, got.r, 2) << what;
    EXPECT_NEAR(g, got.g, 2) << what;
    EXPECT_NEAR(b, got.b, 2) << what;
}

struct LitCase {
    const char* what;
    Vector3 direction;  // the way the light shines
    // For the 60 degree case, n.(-d) = (0, 0, -1).(0.866, 0, -0.5) = 0.5, and with the ambient 0.2
    // the factor is 0.7: 200, 100 and 40 become 140, 70 and 28. Facing the light gives 1.2, which
    // is clamped to 1.
    int r, g, b;
};

// Ambient 0.2, white light: facing the light the texture is clamped at full,
// facing away it is 0.2 of it, at 60 degrees 0.2 + 0.5 of it.
const LitCase kLitCases[] = {
    {"facing", {0, 0, 1}, 200, 100, 40},
    {"away", {0, 0, -1}, 40, 20, 8},
    {"60 degrees", {-0.8660254f, 0, 0.5f}, 140, 70, 28},
    {"grazing", {1, 0, 0}, 40, 20, 8},
};

TEST_F(LightShadersTest, DirectionalLightTimesTheTexture) {
    // The light is not handed to Draw: while this object exists the shader finds it by itself, so
    // its scope decides which draws are lit by it.
    DirectionalLight light;
    light.ambientColor = Color(0.2f, 0.2f, 0.2f, 1.0f);
    for (const LitCase& c : kLitCases) {
        light.SetDirection(c.direction);
        ExpectColor(c.r, c.g, c.b, Draw("DirectionalLightShader"), c.what);
        // The texture it bound is unbound after the batch.
        EXPECT_EQ(TextureUnit::GetEmptyTexture(), TextureUnit::GetBound(0)) << c.what;
    }
    // Checked once after the loop, so an error raised by one of the four cases is reported here
    // without its name.
    EXPECT_EQ(0u, GXHostGetError()) << GXHostGetErrorText();
}

// The light stays put in the world while the camera turns: the same colours.
TEST_F(LightShadersTest, TurnedCamerasSeeTheSameColours) {
    DirectionalLight light;
    light.ambientColor = Color(0.2f, 0.2f, 0.2f, 1.0f);
    const struct {
        const char* what;
        Matrix4 turn;
    } cameras[] = {
        {"quarter turn about z", Matrix4Util::CreateRotation(Vector3(0, 0, 1), 1.5707964f)},
        {"half turn about y", Matrix4Util::CreateRotation(Vector3(0, 1, 0), 3.1415927f)},
        // Not symmetric and mixing z with x and y: a light turned with the
        // view's transpose, or not at all, shows here.
        {"tilted", Matrix4Util::CreateRotation(Vector3(1, 0, 0), 0.6f) *
                       Matrix4Util::CreateRotation(Vector3(0, 0, 1), 1.2f)},
    };
    for (const auto& view : cameras) {
        OrthogonalCamera turned;
        turned.Update(0.0f);
        // The placement replaces the matrix of the camera's own transformation, so the quad's
        // vertices and normals stay as they are and just the view changes.
        turned.GetTransformation().SetMatrix(TurnedAboutTheQuad(view.turn));
        RenderEngine::Instance()->PushCamera(&turned);
        for (const LitCase& c : kLitCases) {
            // The direction is given in world space and is the same for all the cameras, so the
            // expected colours from the table hold unchanged.
            light.SetDirection(c.direction);
            ExpectColor(c.r, c.g, c.b, Draw("DirectionalLightShader"), std::string(view.what) + ", " + c.what);
        }
        // `turned` is a local of the loop body, so it has to leave the camera stack before the
        // iteration ends.
        RenderEngine::Instance()->PopCamera();
    }
}

TEST_F(LightShadersTest, UserDirectionSwitchesTheNextBatch) {
    DirectionalLight light;
    light.ambientColor = Color(0.2f, 0.2f, 0.2f, 1.0f);
    // The scene direction shines away from the quad, leaving just the ambient: 0.2 x (200, 100,
    // 40) = (40, 20, 8). The user direction faces it, so the two are easy to tell apart.
    light.SetDirection(Vector3(0, 0, -1));
    light.userDirection = Vector3(0, 0, 3);
    // The length of 3 is deliberate input for the normalisation, which turns (0, 0, 3) into (0, 0,
    // 1) and writes it to the second argument. Setting userDirection alone does not fill the
    // normalised field, so it is done by hand here.
    DirectionalLight::NormalizeDirection(light.userDirection, light.normalizedUserDirection);
    ExpectColor(40, 20, 8, Draw("DirectionalLightShader"), "scene direction");
    // A plain field write with no setter call: the next batch has to pick the switch up when it is
    // drawn, not when the light was made.
    light.useUserDirection = true;
    ExpectColor(200, 100, 40, Draw("DirectionalLightShader"), "user direction");
    // Switching back shows that the scene direction was kept while the user direction was in
    // force.
    light.useUserDirection = false;
    ExpectColor(40, 20, 8, Draw("DirectionalLightShader"), "scene direction again");
}

// Light colour and ambient per channel, clamped at full.
TEST_F(LightShadersTest, ColouredLightAndAmbient) {
    DirectionalLight light;
    // The light meets the quad head on, so n.(-d) is 1 and the factor for a channel is simply
    // ambient plus light colour.
    light.SetDirection(Vector3(0, 0, 1));
    light.color = Color(0.5f, 1.0f, 0.0f, 1.0f);
    light.ambientColor = Color(0.0f, 0.5f, 0.2f, 1.0f);
    // (200 x 0.5, 100 x min(1, 1.5), 40 x 0.2).
    ExpectColor(100, 100, 8, Draw("DirectionalLightShader"), "coloured");
}

// With no level there is no light: a new light's values are used (white
// along +x, black ambient) and none is made.
TEST_F(LightShadersTest, WithoutALightTheDefaultsLight) {
    // The test means nothing if a light is still registered, so it stops here in that case.
    ASSERT_EQ(nullptr, DirectionalLight::Get());
    // The default light runs along +x, at right angles to the normal (0, 0, -1). The dot product
    // is 0 and the ambient is black, so the quad comes out black.
    ExpectColor(0, 0, 0, Draw("DirectionalLightShader"), "side-on");
    vb->Lock(0, 0, VERTEX_BUFFER_LOCK_WRITE);
    AttributeStream<Vector3> normal = vb->GetAttributeStream<Vector3>(Usage::USAGE_NORMAL, 0);
    // With the normals turned to (-1, 0, 0), n.(-d) = 1 and the texture shows at full strength.
    // The buffer is made anew in SetUp, so the change does not reach other tests.
    for (u32 i = 0; i < 4; ++i) normal.Set(i, Vector3(-1, 0, 0));
    vb->Unlock();
    ExpectColor(200, 100, 40, Draw("DirectionalLightShader"), "facing +x light");
    // 51 is 0.2 x 255, the default shadow colour.
    ExpectColor(51, 51, 51, Draw("ShadowCasterShader"), "default shadow");
    EXPECT_EQ(nullptr, DirectionalLight::Get());
}

// After a lit batch the channels carry plain vertex colours again: a
// following batch that reads the rasterised colour sees the vertex's.
TEST_F(LightShadersTest, AfterTheLitBatchStagesSeeTheVertexColour) {
    DirectionalLight light;
    light.SetDirection(Vector3(0, 0, -1));
    // The pixel is of no interest here; the batch is drawn for the channel state it leaves behind.
    Draw("DirectionalLightShader");
    // GX has two colour and two alpha channels. All four must have lighting off and take both
    // ambient and material from the vertex, or a later stage would read a register's colour or a
    // lit one.
    for (int ch = 0; ch < 4; ++ch) {
        EXPECT_EQ(0, gxi::Ctx().chan[ch].enable) << ch;
        EXPECT_EQ(u8(GX_SRC_VTX), gxi::Ctx().chan[ch].ambSrc) << ch;
        EXPECT_EQ(u8(GX_SRC_VTX), gxi::Ctx().chan[ch].matSrc) << ch;
    }
    ExpectColor(200, 100, 50, Draw("ColorShader"), "vertex colour");
    ASSERT_TRUE(kRasterAlphaRegistered);
    // The lit batch is drawn again so that the alpha check follows it directly; otherwise the
    // ColorShader batch in between could have been what restored the channel.
    Draw("DirectionalLightShader");
    ExpectColor(128, 128, 128, Draw("RasterAlphaShader"), "vertex alpha");
}

TEST_F(LightShadersTest, ShadowPassPaintsTheShadowColour) {
    // A second texture, far from the first in all three channels, shows that the shadow pass takes
    // nothing from the texture.
    TextureBase<TextureImpl>* other = MakeTexture(10, 250, 90);
    const struct {
        const char* what;
        TextureBase<TextureImpl>* tex;
    } textures[] = {{"first texture", texture}, {"second texture", other}};
    // A new light has the same shadow colour that is used when there is no light, so the expected
    // value is again 51.
    DirectionalLight light;
    for (const auto& t : textures) {
        material->SetTexture(t.tex, 0);
        ExpectColor(51, 51, 51, Draw("ShadowCasterShader"), t.what);
        ExpectColor(51, 51, 51, Draw("ShadowCasterShader", nullptr), std::string(t.what) + ", no material");
    }
    other->RemoveReference();
    // Register colours from floats saturate rather than wrap.
    light.shadowColor = Color(1.5f, -0.25f, 0.5f, 1.0f);
    // 1.5 stops at 255 and -0.25 at 0. The 0.5 gives 127.5, and the tolerance covers rounding
    // either way.
    ExpectColor(255, 0, 127, Draw("ShadowCasterShader"), "saturated");
}

TEST_F(LightShadersTest, ShowMipMapDrawsTheTextureAndBindsNothingWithoutOne) {
    ExpectColor(200, 100, 40, Draw("ShowMipMapShader"), "texture");
    EXPECT_EQ(TextureUnit::GetEmptyTexture(), TextureUnit::GetBound(0));

    Shader* shader = ShaderManager::Instance()->CreateShader("ShowMipMapShader");
    // A material that does not use slot 0 is not shown either.
    AmbientCubeShaderMaterial* unused = new AmbientCubeShaderMaterial();
    // This material has a texture in slot 0 but declares no use of it, as NeedsTexture reports.
    // The shader must go by that declaration and not by the mere presence of a texture.
    unused->SetTexture(texture, 0);
    for (const ShaderMaterial* m : {static_cast<const ShaderMaterial*>(nullptr),
                                    static_cast<const ShaderMaterial*>(unused)}) {
        // The binding is noted before PreRender and compared after PreRender and again after
        // PostRender, since a shader that bound nothing has nothing to unbind.
        const GXTexObj* before = TextureUnit::GetBound(0);
        GXHostStartRecording();
        shader->PreRender(m);
        GXHostStopRecording();
        const std::vector<std::string> calls = GXHostTakeRecording();
        EXPECT_EQ(before, TextureUnit::GetBound(0));
        // Its stage is programmed all the same: coordinate 0, map 0, no channel.
        bool ordered = false;
        for (const std::string& call : calls) ordered |= call == "GXSetTevOrder(0, 0, 0, 255)";
        EXPECT_TRUE(ordered);
        shader->PostRender(m);
        EXPECT_EQ(before, TextureUnit::GetBound(0));
    }
    unused->RemoveReference();
    shader->RemoveReference();
}

TEST_F(LightShadersTest, TextureScatteringOnlyBindsAndTheOthersProgramNothing) {
    Shader* scattering = ShaderManager::Instance()->CreateShader("TextureScatteringShader");
    // Recording starts after this first shader exists, but the three in the loop are created while
    // it runs. For the final check to pass, making them must not issue a GX call either.
    GXHostStartRecording();
    scattering->PreRender(material);
    // Compared while the batch is still open, between PreRender and PostRender, because the unit
    // is emptied by the latter.
    EXPECT_EQ(texture->GetImpl()->GetTexObj(), TextureUnit::GetBound(0));
    scattering->PostRender(material);
    EXPECT_EQ(TextureUnit::GetEmptyTexture(), TextureUnit::GetBound(0));
    for (const char* name : {"AmbientCubeShader", "BlurHorizontalShader", "BlurVerticalShader"}) {
        Shader* shader = ShaderManager::Instance()->CreateShader(name);
        shader->PreRender(material);
        shader->PostRender(material);
        EXPECT_EQ(TextureUnit::GetEmptyTexture(), TextureUnit::GetBound(0)) << name;
        shader->RemoveReference();
    }
    GXHostStopRecording();
    // Binding and unbinding a texture leave no trace in the recording, so the bound unit has to be
    // checked through TextureUnit instead.
    EXPECT_TRUE(GXHostTakeRecording().empty());
    scattering->RemoveReference();
}

template <class T>
bool Makes(const char* name) {
    Shader* shader = GenericFactory<Shader, String>::Instance()->Create(String(name), true);
    // A dynamic_cast of null gives null, so an unknown name yields false instead of a crash. The
    // result is stored before the shader is released, because the cast needs a live object.
    const bool made = dynamic_cast<T*>(shader) != nullptr;
    if (shader != nullptr) shader->RemoveReference();
    return made;
}

TEST(LightShaderRegistrationTest, EachFactoryNameMakesItsClass) {
    EXPECT_TRUE(Makes<DirectionalLightShader>("DirectionalLightShader"));
    EXPECT_TRUE(Makes<ShadowCasterShader>("ShadowCasterShader"));
    EXPECT_TRUE(Makes<ShowMipMapShader>("ShowMipMapShader"));
    EXPECT_TRUE(Makes<TextureScatteringShader>("TextureScatteringShader"));
    EXPECT_TRUE(Makes<AmbientCubeShader>("AmbientCubeShader"));
    EXPECT_TRUE(Makes<BlurHorizontalShader>("BlurHorizontalShader"));
    EXPECT_TRUE(Makes<BlurVerticalShader>("BlurVerticalShader"));
}

// Records the names a material writes, in order.
class LightMaterialKeys : public Serializer {
public:
    // FROM_OBJECT makes Serialize hand its members to this object, which is what lets the Update
    // overloads see names and values.
    LightMaterialKeys() : Serializer(FROM_OBJECT, 0) {}
    void SectionBegin(const char*) override {}
    bool SectionEnd() override { return true; }
    // The overloads differ in type alone and all end in Add, so a member is noted under its name
    // whatever its type. Returning true tells the caller that the write succeeded.
    bool Update(const char* n, char*&, unsigned long*) override { return Add(n); }
    bool Update(const char* n, bool*) override { return Add(n); }
    bool Update(const char* n, unsigned char*) override { return Add(n); }
    bool Update(const char* n, signed char*) override { return Add(n); }
    bool Update(const char* n, unsigned short*) override { return Add(n); }
    bool Update(const char* n, short*) override { return Add(n); }
    bool Update(const char* n, unsigned int*) override { return Add(n); }
    bool Update(const char* n, int*) override { return Add(n); }
    bool Update(const char* n, float*) override { return Add(n); }
    bool Update(const char* n, String*) override { return Add(n); }
    bool Update(const char* n, Vector2*) override { return Add(n); }
    bool Update(const char* n, Vector3*) override { return Add(n); }
    bool Update(const char* n, Vector4*) override { return Add(n); }
    bool Update(const char* n, IVector2*) override { return Add(n); }
    bool Update(const char* n, IVector3*) override { return Add(n); }
    bool Update(const char* n, IVector4*) override { return Add(n); }
    bool Update(const char* n, Quaternion*) override { return Add(n); }
    bool Update(const char* n, Color* c) override {
        // Colours are the one type whose values are kept too. The list lines up with `keys` index
        // by index as long as a material writes nothing but colours.
        colors.push_back(*c);
        return Add(n);
    }
    bool Update(const char* n, FRect*) override { return Add(n); }
    bool Update(const char* n, IRect*) override { return Add(n); }
    // Passing the count back unchanged lets a container be written with all its elements.
    unsigned int ContainerBegin(unsigned int count) override { return count; }
    void ContainerEnd() override {}
    std::vector<std::string> keys;
    std::vector<Color> colors;

private:
    bool Add(const char* n) {
        // The characters are copied into a std::string, so the name need not outlive the call.
        keys.push_back(n);
        return true;
    }
};

TEST(LightMaterialsTest, AmbientCubeMaterialsKeysAndDefaultsInOrder) {
    AmbientCubeShaderMaterial* m = new AmbientCubeShaderMaterial();
    LightMaterialKeys keys;
    m->Serialize(&keys);
    EXPECT_EQ((std::vector<std::string>{"Color X+", "Color X-", "Color Y+", "Color Y-", "Color Z+", "Color Z-"}),
              keys.keys);
    // In the order of the keys above: X+ white, X- black, Y+ red, Y- green, Z+ blue, Z- yellow.
    // Swapping two members in Serialize breaks this list or the one before it.
    const std::vector<Color> defaults = {Color(1.0f, 1.0f, 1.0f, 1.0f), Color(0.0f, 0.0f, 0.0f, 1.0f),
                                         Color(1.0f, 0.0f, 0.0f, 1.0f), Color(0.0f, 1.0f, 0.0f, 1.0f),
                                         Color(0.0f, 0.0f, 1.0f, 1.0f), Color(1.0f, 1.0f, 0.0f, 1.0f)};
    EXPECT_EQ(defaults, keys.colors);
    EXPECT_STREQ("AmbientCubeShaderMaterial", m->GetDescription()->GetName().c_str());
    EXPECT_TRUE(m->GetDescription()->GetEntries().empty());
    for (u32 slot = 0; slot < ShaderMaterial::kTextureSlots; ++slot) EXPECT_FALSE(m->NeedsTexture(slot)) << slot;
    m->RemoveReference();
    // These tests run without the device fixture, whose TearDown would empty the registry, so they
    // do it themselves once the material is gone.
    MaterialDescriptionRegistry::Instance()->Exit();
}

TEST(LightMaterialsTest, AmbientCubeMaterialReadsItsColoursByName) {
    AmbientCubeShaderMaterial* m = new AmbientCubeShaderMaterial();
    // Two of the six colours, with Y- ahead of X+, the reverse of the order in which the material
    // asks for them. A reader that went by position would mix them up.
    std::string text =
        R"(<Root><Section id="Material"><V id="Color Y-" r="0.25" g="0.5" b="0.75" a="1"/>)"
        R"(<V id="Color X+" r="0" g="0.125" b="0" a="0.5"/></Section></Root>)";
    // The file is built on the string's own characters, so `text` is declared first and outlives
    // both the file and the reader. It is not const because the cast needs a writable pointer.
    MemoryFile file(reinterpret_cast<unsigned char*>(text.data()), u32(text.size()), false);
    XmlSerializerToObject reader(&file);
    ASSERT_TRUE(reader.IsValid());
    // The name has to match the id of the Section element, and SectionEnd closes it after the
    // material has read its members.
    reader.SectionBegin("Material");
    m->Serialize(&reader);
    reader.SectionEnd();
    EXPECT_EQ(Color(0.25f, 0.5f, 0.75f, 1.0f), m->colorYNegative);
    EXPECT_EQ(Color(0.0f, 0.125f, 0.0f, 0.5f), m->colorXPositive);
    EXPECT_EQ(Color::BLACK, m->colorXNegative);  // not in the file: kept
    EXPECT_EQ(Color::YELLOW, m->colorZNegative);
    m->RemoveReference();
    MaterialDescriptionRegistry::Instance()->Exit();
}

TEST(LightMaterialsTest, LightMaterialDeclaresItsTextureOnce) {
    DirectionalLightShaderMaterial* first = new DirectionalLightShaderMaterial();
    DirectionalLightShaderMaterial* second = new DirectionalLightShaderMaterial();
    // The pointers are compared, not the contents: both materials must share one description. A
    // second construction that declared its texture again would show up in the entry count below.
    EXPECT_EQ(first->GetDescription(), second->GetDescription());
    // The registered name differs from the class name DirectionalLightShaderMaterial, so a lookup
    // by the class name would not match it.
    EXPECT_STREQ("LightShaderMaterial", first->GetDescription()->GetName().c_str());
    const auto& entries = first->GetDescription()->GetEntries();
    // The next lines index entry 0, so the test stops here if the count is wrong.
    ASSERT_EQ(1u, entries.size());
    EXPECT_STREQ("Texture", entries[0]->name.c_str());
    EXPECT_STREQ("TextureBase<TextureImpl> *", entries[0]->typeName.c_str());
    for (const ShaderMaterial* m : {static_cast<ShaderMaterial*>(first), static_cast<ShaderMaterial*>(second)}) {
        // The second material is checked as well, because the texture was declared when the first
        // one was made and the second must still report slot 0 as needed.
        EXPECT_TRUE(m->NeedsTexture(0));
        for (u32 slot = 1; slot < ShaderMaterial::kTextureSlots; ++slot) EXPECT_FALSE(m->NeedsTexture(slot));
    }
    // No tunables: the base writes nothing.
    LightMaterialKeys keys;
    first->Serialize(&keys);
    EXPECT_TRUE(keys.keys.empty());
    // Both materials point to the shared description, so they are released before the registry is
    // emptied.
    first->RemoveReference();
    second->RemoveReference();
    MaterialDescriptionRegistry::Instance()->Exit();
}

}  // namespace
