/*
 * Checks how shaders are made, shared and released by name, and then what colour each one draws.
 * The manager keeps the engine's own shaders from Init on, while classes known only to the factory
 * are made on request and live as long as somebody holds a reference. Small test classes count
 * their constructions or hold them at a gate, so that sharing and racing requests can be seen. The
 * pixel tests draw one textured quad through the host's software graphics and read a pixel back.
 * All of it needs the device and the manager started first, in that order.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "base/core/GenericFactory.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/IndexBuffer.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/device/VertexBuffer.h"
#include "engine/render/OrthogonalCamera.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/shaders/TextureColorShaderMaterial.h"
#include "engine/shaders/TextureUnit.h"
#include "engine/textures/TextureBase.h"
#include "tests/engine/device/DeviceTestSupport.h"

namespace {

using Usage = AttributeDescription::Usage;

// A registered class the manager has not made yet, and one whose create function makes nothing.
class CountingShader : public Shader {
public:
    // The count is static and lasts for the whole process, so tests set it to 0 before they rely
    // on it.
    CountingShader() { ++made; }
    static inline int made = 0;
};
// Stands for a factory entry that exists but yields no object, which is a different case from a
// name the factory doesn't know.
Shader* CreateNothing() { return nullptr; }
Shader* CloneNothing(const Shader*) { return nullptr; }

// Each construction waits (up to two seconds) until `gate` constructions are
// under way together, so two first requests overlap for certain.
class GatedShader : public Shader {
public:
    // The wait gives up the lock, which lets a second constructor come in, raise `entered` and
    // wake the first. With a gate of 1 the condition already holds and nothing waits; the time
    // limit keeps a lone construction from hanging the test.
    GatedShader() {
        ++live;
        std::unique_lock<std::mutex> guard(lock);
        ++entered;
        changed.notify_all();
        changed.wait_for(guard, std::chrono::seconds(2), [] { return entered >= gate; });
    }
    ~GatedShader() override { --live; }
    static inline std::atomic<int> live{0};
    static inline std::mutex lock;
    static inline std::condition_variable changed;
    static inline int entered = 0;
    static inline int gate = 1;
};

// Registers during static initialisation, once per process and before a test can ask for these
// names. The constant exists to give the lambda a place to run.
const bool kRegistered = [] {
    FactoryRegister<Shader, GatedShader, String>::Register(String("GatedShader"));
    FactoryRegister<Shader, CountingShader, String>::Register(String("CountingShader"));
    GenericFactory<Shader, String>::Instance()->Register(String("NullShader"), &CreateNothing, &CloneNothing);
    return true;
}();

// Starts the manager on a running device and stops it before the device goes, so each test gets
// freshly made engine shaders.
class ShaderTest : public devicetest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ShaderManager::Instance()->Init();
    }
    void TearDown() override {
        ShaderManager::Instance()->Exit();
        DeviceTest::TearDown();
    }
};

}  // namespace

TEST_F(ShaderTest, EngineShadersAreSharedFromInit) {
    ASSERT_TRUE(kRegistered);
    ShaderManager* manager = ShaderManager::Instance();
    Shader* made = ShaderManager::defaultShaders[ShaderManager::COLOR_SHADER];
    // Counts are compared with this starting value, since others already hold references to the
    // engine's shaders.
    const s32 count = made->GetReferenceCount();
    Shader* a = manager->CreateShader("ColorShader");
    Shader* b = manager->CreateShader("ColorShader");
    EXPECT_EQ(made, a);
    EXPECT_EQ(made, b);
    // Each CreateShader hands out a reference of its own even when it returns an existing shader,
    // so two requests need two releases.
    EXPECT_EQ(count + 2, made->GetReferenceCount());
    a->RemoveReference();
    b->RemoveReference();
    // The requests by name added no entry beside the engine's seven.
    EXPECT_EQ(7u, manager->GetShaderCount());
}

TEST_F(ShaderTest, FactoryShadersLiveWhileReferenced) {
    ShaderManager* manager = ShaderManager::Instance();
    CountingShader::made = 0;
    Shader* first = manager->CreateShader("CountingShader");
    Shader* again = manager->CreateShader("CountingShader");
    EXPECT_EQ(first, again);
    EXPECT_EQ(1, CountingShader::made);
    EXPECT_EQ(first, manager->FindShader("CountingShader"));
    first->RemoveReference();
    again->RemoveReference();
    // The manager lists a factory shader without holding a reference, so the second release
    // destroys it and takes it off the list.
    EXPECT_EQ(nullptr, manager->FindShader("CountingShader"));
    Shader* fresh = manager->CreateShader("CountingShader");
    // One construction for the first two requests and one for this, as the first shader was gone.
    EXPECT_EQ(2, CountingShader::made);
    fresh->RemoveReference();

    // A create function that makes nothing gives the missing shader.
    Shader* missing = ShaderManager::defaultShaders[ShaderManager::MISSING_SHADER];
    const s32 count = missing->GetReferenceCount();
    EXPECT_EQ(missing, manager->CreateShader("NullShader"));
    EXPECT_EQ(count + 1, missing->GetReferenceCount());
    missing->RemoveReference();
}

TEST_F(ShaderTest, DyingShaderIsNeverRevived) {
    ShaderManager* manager = ShaderManager::Instance();
    Shader* shader = manager->CreateShader("CountingShader");
    // Reset after the first creation, so the 1 expected below counts only the replacement.
    CountingShader::made = 0;
    // Its count at 0 while it is still listed: another thread is destroying it.
    shader->RemoveReference();
    EXPECT_EQ(nullptr, manager->FindShader("CountingShader"));
    Shader* fresh = manager->CreateShader("CountingShader");
    EXPECT_EQ(1, CountingShader::made);
    // The single reference is the caller's; being listed by the manager adds none.
    EXPECT_EQ(1, fresh->GetReferenceCount());
    fresh->RemoveReference();
}

// Two threads ask for a class not yet cached at the same moment: both get the
// one shader the cache keeps, and the other one made meanwhile is released.
TEST_F(ShaderTest, TwoFirstRequestsShareOneShader) {
    ShaderManager* manager = ShaderManager::Instance();
    {
        // `entered` and `gate` are plain ints that constructors read and change under this lock,
        // so they are set under it too. The block ends before the threads start, because the
        // constructors need the lock.
        std::lock_guard<std::mutex> guard(GatedShader::lock);
        GatedShader::entered = 0;
        GatedShader::gate = 2;
    }
    // Counts shaders that exist at this moment, so a surplus one that is never released shows as a
    // 2 after the threads have joined.
    GatedShader::live = 0;
    Shader* got[2] = {nullptr, nullptr};
    std::thread first([&] { got[0] = manager->CreateShader("GatedShader"); });
    std::thread second([&] { got[1] = manager->CreateShader("GatedShader"); });
    first.join();
    second.join();
    ASSERT_NE(got[0], nullptr);
    EXPECT_EQ(got[0], got[1]);
    EXPECT_EQ(got[0], manager->FindShader("GatedShader"));
    // Both constructors ran, but only the shader that stayed in the cache may be left.
    EXPECT_EQ(1, GatedShader::live.load());
    // Both entries are the same pointer, yet each thread received its own reference, so it is
    // released twice and dies with the second release.
    for (Shader* shader : got) {
        if (shader != nullptr) shader->RemoveReference();
    }
    EXPECT_EQ(0, GatedShader::live.load());
    EXPECT_EQ(nullptr, manager->FindShader("GatedShader"));
    std::lock_guard<std::mutex> guard(GatedShader::lock);
    // Back to 1, otherwise a later lone construction would wait out its two seconds.
    GatedShader::gate = 1;
}

using ShaderDeathTest = ShaderTest;

// The exit happens in a child process, and the pattern must match what it prints on its error
// output.
TEST_F(ShaderDeathTest, UnknownClassIsFatal) {
    EXPECT_EXIT(ShaderManager::Instance()->CreateShader("NoSuchShader"), ::testing::ExitedWithCode(226),
                "Factory: could not create\n\"NoSuchShader\"");
}

namespace {

// One quad over (100, 100)-(200, 180): vertex colour (200, 100, 50, 128); a
// 4 x 4 texture of (100, 200, 40, 255).
class ShaderPixelTest : public ShaderTest {
protected:
    // Builds everything a draw needs: vertices, indices, texture, material and a camera whose
    // units are pixels. Buffers can be written only between Lock and Unlock.
    void SetUp() override {
        ShaderTest::SetUp();
        VertexDescription d;
        d.Add(AttributeDescription(Usage::USAGE_POSITION, AttributeDescription::TYPE_FLOAT32, 3, 0, 0));
        d.Add(AttributeDescription(Usage::USAGE_COLOR, AttributeDescription::TYPE_UINT8, 4, 0, 0));
        d.Add(AttributeDescription(Usage::USAGE_TEXCOORD, AttributeDescription::TYPE_FLOAT32, 2, 0, 0));
        vb = new VertexBuffer(d, 4, VERTEX_BUFFER_USAGE_STATIC, false);
        vb->Lock(0, 0, VERTEX_BUFFER_LOCK_WRITE);
        AttributeStream<Vector3> pos = vb->GetAttributeStream<Vector3>(Usage::USAGE_POSITION, 0);
        AttributeStream<u32> color = vb->GetAttributeStream<u32>(Usage::USAGE_COLOR, 0);
        AttributeStream<Vector2> tex = vb->GetAttributeStream<Vector2>(Usage::USAGE_TEXCOORD, 0);
        const float corners[4][2] = {{100, 100}, {200, 100}, {200, 180}, {100, 180}};
        for (u32 i = 0; i < 4; ++i) {
            pos.Set(i, Vector3(corners[i][0], corners[i][1], 0.5f));
            // Highest byte first this is red, green, blue, alpha: C8 is 200, 64 is 100, 32 is 50
            // and 80 is 128.
            color.Set(i, 0xC8643280u);
            // Corners 1 and 2 get u = 1, corners 2 and 3 get v = 1, which spreads the texture once
            // over the quad.
            tex.Set(i, Vector2(float(i == 1 || i == 2), float(i >= 2)));
        }
        vb->Unlock();
        ib = new IndexBuffer(0, 6);
        ib->Lock(0, 0, INDEX_BUFFER_LOCK_WRITE);
        // Two triangles, 0-1-2 and 0-2-3, share the diagonal from corner 0 to corner 2.
        for (u32 i = 0; i < 6; ++i) ib->SetIndex(i, (const u32[]){0, 1, 2, 0, 2, 3}[i]);
        ib->Unlock();
        texture = new TextureBase<TextureImpl>(4, 4, TEXTURE_FORMAT_RGBA8, 1, 0);
        texture->GetImpl()->Lock(IRect(), TEXTURE_LOCK_WRITE, 0);
        u8* tile = texture->GetImpl()->GetLockedData();
        for (int i = 0; i < 16; ++i) {
            // A 4 x 4 RGBA8 tile takes 64 bytes: 32 with alpha and red in turn, then 32 with green
            // and blue. Texel 5, for example, has its alpha and red at 10 and 11 and its green and
            // blue at 42 and 43.
            tile[i * 2] = 255;          // A
            tile[i * 2 + 1] = 100;      // R
            tile[32 + i * 2] = 200;     // G
            tile[32 + i * 2 + 1] = 40;  // B
        }
        texture->GetImpl()->Unlock(0);
        material = new TextureColorShaderMaterial();
        material->SetTexture(texture, 0);
        camera = new OrthogonalCamera();
        // The camera is updated before it is pushed, so its projection is already made when the
        // engine takes it.
        camera->Update(0.0f);
        RenderEngine::Instance()->PushCamera(camera);
        states.Set(RenderState::CullMode, 0);
        RenderDevice::Instance()->GetBackBuffer()->BeginRender();
    }
    void TearDown() override {
        // Everything the fixture made is taken down before the base teardown stops the manager and
        // the device. The camera leaves the engine's stack before it is deleted, so that the
        // engine keeps no pointer to it.
        states.Reset();
        RenderEngine::Instance()->PopCamera();
        delete camera;
        material->RemoveReference();
        texture->RemoveReference();
        delete ib;
        vb->RemoveReference();
        ShaderTest::TearDown();
    }
    // Clears to black, draws the quad with the named shader and returns the pixel at (150, 140),
    // the middle of 100 to 200 and 100 to 180. The clear keeps an earlier draw's colour out of the
    // result, and the shader's reference is given back before the pixel is read.
    GXColor Draw(const char* name) {
        RenderDevice::Instance()->Clear(3, ColorRGBA::BLACK, 1.0f, 0);
        Shader* shader = ShaderManager::Instance()->CreateShader(name);
        IndexedBufferDrawCall call;
        call.vertexBuffer = vb;
        call.indexBuffer = ib;
        call.primitiveType = GX_TRIANGLES;
        call.primitiveCount = 2;
        shader->RenderPrimitives(material, call);
        shader->RemoveReference();
        return GXHostReadEfbColor(150, 140);
    }

    // The fixture owns all five objects. Vertex buffer, texture and material are counted and get
    // released, while index buffer and camera are deleted outright.
    VertexBuffer* vb = nullptr;
    IndexBuffer* ib = nullptr;
    TextureBase<TextureImpl>* texture = nullptr;
    ShaderMaterial* material = nullptr;
    OrthogonalCamera* camera = nullptr;
    RenderStatesBuffer states;
};

}  // namespace

TEST_F(ShaderPixelTest, EachEngineShadersColour) {
    struct Case {
        const char* shader;
        int r, g, b;
    };
    // TextureColorShader multiplies texture and vertex colour: 100 * 200 / 255 is 78, 200 * 100 /
    // 255 is also 78, and 40 * 50 / 255 is 7.
    const Case cases[] = {
        {"ColorShader", 200, 100, 50},
        {"PositionOnlyShader", 0, 0, 0},
        {"MissingShader", 0, 0, 0},
        {"TextureShader", 100, 200, 40},
        {"TextureColorShader", 100 * 200 / 255, 200 * 100 / 255, 40 * 50 / 255},
        {"TextureAlphaOnlyShader", 255, 255, 255},
    };
    for (const Case& c : cases) {
        const GXColor got = Draw(c.shader);
        // A difference of 2 leaves room for rounding in the combiner's integer arithmetic.
        EXPECT_NEAR(c.r, got.r, 2) << c.shader;
        EXPECT_NEAR(c.g, got.g, 2) << c.shader;
        EXPECT_NEAR(c.b, got.b, 2) << c.shader;
        // Shaders that bind the texture unbind it after the draw.
        EXPECT_EQ(TextureUnit::GetEmptyTexture(), TextureUnit::GetBound(0)) << c.shader;
    }
    EXPECT_EQ(0u, GXHostGetError());
}

// The anti-aliasing shader sets up no combiner: it draws its texture with the
// combiner the shader before it left, and unbinds the texture after.
TEST_F(ShaderPixelTest, AntiAliasingShaderKeepsTheCombinerInPlace) {
    struct Case {
        const char* before;
        int r, g, b;
    };
    const Case cases[] = {
        {"TextureShader", 100, 200, 40},
        {"TextureColorShader", 100 * 200 / 255, 200 * 100 / 255, 40 * 50 / 255},
    };
    for (const Case& c : cases) {
        // Drawn for the combiner setup it leaves behind; its pixel is ignored. Clear and the
        // shader change in the next Draw must not disturb that setup.
        Draw(c.before);
        // The expected colours differ between the two cases though the shader drawn is the same,
        // which shows that the result depends on the one before.
        const GXColor got = Draw("MultisampleAntiAliasingShader");
        EXPECT_NEAR(c.r, got.r, 2) << c.before;
        EXPECT_NEAR(c.g, got.g, 2) << c.before;
        EXPECT_NEAR(c.b, got.b, 2) << c.before;
        EXPECT_EQ(TextureUnit::GetEmptyTexture(), TextureUnit::GetBound(0)) << c.before;
    }
    EXPECT_EQ(0u, GXHostGetError());
}

TEST_F(ShaderPixelTest, WhiteTextureShowsTheVertexColours) {
    TextureBase<TextureImpl>* white = new TextureBase<TextureImpl>(4, 4, TEXTURE_FORMAT_RGBA8, 1, 0);
    white->GetImpl()->LockAllLevels(TEXTURE_LOCK_WRITE);
    // All four channels become 255, so filling every stored byte does the job without regard to
    // the tile layout.
    std::memset(white->GetImpl()->GetLockedData(), 0xFF, white->GetImpl()->GetStorageBytes());
    white->GetImpl()->Unlock(0);
    // Replaces the fixture's texture in slot 0, which gives back the material's reference to it;
    // the fixture's own reference keeps it alive until TearDown.
    material->SetTexture(white, 0);
    white->RemoveReference();  // the material holds its own
    const GXColor got = Draw("TextureColorShader");
    // White multiplies as 1, so 200 * 255 / 255 stays 200 and the vertex colour comes through as
    // it is.
    EXPECT_NEAR(200, got.r, 1);
    EXPECT_NEAR(100, got.g, 1);
    EXPECT_NEAR(50, got.b, 1);
}

// A plain test without the fixture, so the texture unit is used here with no device started by the
// test itself.
TEST(TextureUnitTest, EmptyTextureAndFlushLoadsEveryStage) {
    const GXTexObj* empty = TextureUnit::GetEmptyTexture();
    EXPECT_EQ(4, GXGetTexObjWidth(empty));
    EXPECT_EQ(GX_TF_RGBA8, GXGetTexObjFmt(empty));
    EXPECT_EQ(0xAD, static_cast<const u8*>(GXGetTexObjData(empty))[0]);
    GXHostStartRecording();
    TextureUnit::Flush();
    GXHostStopRecording();
    const std::vector<std::string> calls = GXHostTakeRecording();
    // Flush issues one load for each of the eight stages, including those with no texture bound,
    // and the last call names stage 7.
    ASSERT_EQ(8u, calls.size());
    EXPECT_EQ("GXLoadTexObj(ptr, 7)", calls[7]);
    TextureUnit::InvalidateCache();
    // After invalidation the record of what stage 0 has loaded is empty, so it can no longer be
    // taken as proof that a texture is in place.
    EXPECT_EQ(nullptr, TextureUnit::GetLoaded(0));
}
