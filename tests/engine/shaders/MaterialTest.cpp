/*
 * Covers materials and the callback chain that builds a material and its shader from a
 * description. Materials of one class share one registered description, and each texture slot
 * holds a counted reference. The assembly chain is asked from the newest callback to the oldest
 * until one returns true. Several tests run a callback on one thread while another removes it,
 * using atomic flags to force the overlap, because a callback may be destroyed as soon as its
 * removal returns. Chain and registry are global, so the fixture rebuilds them around each test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "engine/shaders/ColorShaderMaterial.h"
#include "engine/shaders/MaterialDescription.h"
#include "engine/shaders/MaterialDescriptionRegistry.h"
#include "engine/shaders/MaterialShaderAssembly.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/shaders/TextureShaderMaterial.h"
#include "engine/textures/TextureBase.h"
#include "tests/engine/device/DeviceTestSupport.h"
#include "tests/support/SmallDefaultHeap.h"

namespace {

class MaterialTest : public devicetest::DeviceTest {
protected:
    // The device comes first and the assembly last, as each step builds on the ones before;
    // TearDown goes the other way.
    void SetUp() override {
        DeviceTest::SetUp();
        ShaderManager::Instance()->Init();
        // Descriptions outlive the materials that made them, so without this IsFirstOfClass and
        // the registry's count would depend on which tests ran before.
        MaterialDescriptionRegistry::Instance()->Exit();  // descriptions start afresh
        // Init puts one callback of its own in the chain, which is why the tests below expect a
        // count of 1 once theirs is gone.
        MaterialShaderAssembly::Init();
    }
    void TearDown() override {
        MaterialShaderAssembly::Exit();
        MaterialDescriptionRegistry::Instance()->Exit();
        ShaderManager::Instance()->Exit();
        DeviceTest::TearDown();
    }
};

// Returns false and leaves both outputs alone, which passes the request on to the next older
// callback.
bool Refuse(const MaterialShaderAssembly::Description&, ShaderMaterial*&, Shader*&) { return false; }

ShaderMaterial* gClaimed = nullptr;
// Answers only for the name "mine". The caller receives one reference to the material and one to
// the shader and must release both; gClaimed is a bare pointer kept for comparison and holds no
// reference.
bool Claim(const MaterialShaderAssembly::Description& d, ShaderMaterial*& material, Shader*& shader) {
    if (d.materialName.Compare("mine") != 0) return false;
    material = gClaimed = new TextureShaderMaterial();
    shader = ShaderManager::Instance()->CreateShader("TextureShader");
    return true;
}

}  // namespace

TEST_F(MaterialTest, ClassesShareOneDescription) {
    TextureShaderMaterial* first = new TextureShaderMaterial();
    TextureShaderMaterial* second = new TextureShaderMaterial();
    ColorShaderMaterial* color = new ColorShaderMaterial();
    EXPECT_TRUE(first->IsFirstOfClass());
    EXPECT_FALSE(second->IsFirstOfClass());
    EXPECT_EQ(first->GetDescription(), second->GetDescription());
    ASSERT_EQ(1u, first->GetDescription()->GetEntries().size());
    EXPECT_STREQ("DiffuseTexture", first->GetDescription()->GetEntries()[0]->name.c_str());
    EXPECT_STREQ("TextureBase<TextureImpl> *", first->GetDescription()->GetEntries()[0]->typeName.c_str());
    // Asked of the second material, so the answer has to come from the description the first one
    // registered.
    EXPECT_TRUE(second->NeedsTexture(0));
    EXPECT_FALSE(color->NeedsTexture(0));
    EXPECT_TRUE(color->GetDescription()->GetEntries().empty());
    // Three materials of two classes make two descriptions.
    EXPECT_EQ(2u, MaterialDescriptionRegistry::Instance()->GetCount());
    EXPECT_EQ(color->GetDescription(), MaterialDescriptionRegistry::Instance()->FindDescription("ColorShaderMaterial"));
    first->RemoveReference();
    second->RemoveReference();
    color->RemoveReference();
}

TEST_F(MaterialTest, TextureSlotsHoldTheirOwnReferences) {
    TextureBase<TextureImpl>* t = new TextureBase<TextureImpl>(4, 4, TEXTURE_FORMAT_RGBA8, 1, 0);
    ShaderMaterial* m = new TextureShaderMaterial();
    m->SetTexture(t, 0);
    // One reference belongs to the test that made the texture and one to slot 0.
    EXPECT_EQ(2, t->GetReferenceCount());
    m->SetTexture(t, 0);  // the same texture again: still one reference of the material's
    EXPECT_EQ(2, t->GetReferenceCount());
    m->SetTexture(t, 6);
    // References are counted per slot, not per material: the test's own, slot 0's and slot 6's
    // make 3.
    EXPECT_EQ(3, t->GetReferenceCount());
    m->ReleaseTexture(0);
    EXPECT_EQ(nullptr, m->GetTexture(0));
    m->SetTexture(t, 7);  // no such slot
    // Releasing slot 0 took the count from 3 to 2, and the refused slot 7 must not have added one.
    EXPECT_EQ(2, t->GetReferenceCount());
    // The last reference to the material goes, and its destruction gives back the one held by slot
    // 6.
    m->RemoveReference();
    EXPECT_EQ(1, t->GetReferenceCount());
    t->RemoveReference();
}

// A loader thread inside a callback while another thread removes it (and
// then destroys its owner): the removal returns only after the call ended.
std::atomic<bool> gInCall{false};
std::atomic<bool> gRemoveStarted{false};
std::atomic<bool> gRemoved{false};
std::atomic<bool> gRemovedDuringCall{false};
// Holds its call open until the remover has announced itself, then for 50 ms more, and notes
// whether the removal came back in that time. The false at the end hands the request to the
// chain's own callback.
bool SlowRefuse(const MaterialShaderAssembly::Description&, ShaderMaterial*&, Shader*&) {
    gInCall = true;
    while (!gRemoveStarted) std::this_thread::yield();
    // Give a removal that does not wait the time to return.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    gRemovedDuringCall = gRemoved.load();
    return false;
}

TEST_F(MaterialTest, RemovingACallbackWaitsForItsRunningCall) {
    // Flags of an earlier repeat would let the remover start before the call.
    gInCall = false;
    gRemoveStarted = false;
    gRemoved = false;
    gRemovedDuringCall = false;
    auto* slow = new MaterialShaderAssembly::Callback(&SlowRefuse);
    MaterialShaderAssembly::AddAssemblyCallback(slow);
    std::thread loader([] {
        MaterialShaderAssembly::Description description;
        ShaderMaterial* material = nullptr;
        Shader* shader = nullptr;
        // True even though the slow callback refuses, because the callback installed by Init
        // answers after it.
        EXPECT_TRUE(MaterialShaderAssembly::AssembleFromDescription(description, material, shader));
        if (material != nullptr) material->RemoveReference();
        if (shader != nullptr) shader->RemoveReference();
    });
    while (!gInCall) std::this_thread::yield();
    std::thread remover([slow] {
        // Must be raised before the removal, not after: the removal waits for the call to end, and
        // the call waits for this flag, so the other order would lock both threads.
        gRemoveStarted = true;
        MaterialShaderAssembly::RemoveAssemblyCallback(slow);
        gRemoved = true;
        // Deleting here is allowed only because the removal has returned, after which no call can
        // still be using the callback.
        delete slow;
    });
    remover.join();
    loader.join();
    EXPECT_FALSE(gRemovedDuringCall);
    EXPECT_EQ(1u, MaterialShaderAssembly::GetCallbackCount());
}

// A callback that throws while a removal waits for it: the removal still
// wakes when the call has ended.
std::atomic<bool> gThrowingInCall{false};
std::atomic<bool> gThrowRemoveStarted{false};
// The same handshake as in SlowRefuse, but the call ends by an exception, so whatever marks the
// call as finished has to run during unwinding as well.
bool ThrowAfterRemovalWaits(const MaterialShaderAssembly::Description&, ShaderMaterial*&, Shader*&) {
    gThrowingInCall = true;
    while (!gThrowRemoveStarted) std::this_thread::yield();
    // Let the removal reach its wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    throw std::runtime_error("callback failed");
}

TEST_F(MaterialTest, RemovingACallbackThatThrowsWakesWhenItsCallEnds) {
    gThrowingInCall = false;
    gThrowRemoveStarted = false;
    // The callback lives on this test's stack, so the test may not return before the remover has
    // finished with it.
    MaterialShaderAssembly::Callback throwing(&ThrowAfterRemovalWaits);
    MaterialShaderAssembly::AddAssemblyCallback(&throwing);
    std::atomic<bool> thrown{false};
    std::thread loader([&thrown] {
        MaterialShaderAssembly::Description description;
        ShaderMaterial* material = nullptr;
        Shader* shader = nullptr;
        // The exception has to be caught inside the thread, since one that leaves a thread
        // function ends the whole program.
        try {
            MaterialShaderAssembly::AssembleFromDescription(description, material, shader);
        } catch (const std::runtime_error&) {
            thrown = true;
        }
    });
    while (!gThrowingInCall) std::this_thread::yield();
    std::atomic<bool> removed{false};
    std::thread remover([&throwing, &removed] {
        gThrowRemoveStarted = true;
        MaterialShaderAssembly::RemoveAssemblyCallback(&throwing);
        removed = true;
    });
    loader.join();
    EXPECT_TRUE(thrown);
    // The flag is polled for up to 5 seconds before any join, so a missed wake-up shows as a
    // failed check and not as a test that hangs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!removed && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(removed) << "the removal still waits for a call that has ended";
    // A removal left waiting is released by the wake-up of a later call.
    while (!removed) {
        MaterialShaderAssembly::Description description;
        ShaderMaterial* material = nullptr;
        Shader* shader = nullptr;
        MaterialShaderAssembly::AssembleFromDescription(description, material, shader);
        if (material != nullptr) material->RemoveReference();
        if (shader != nullptr) shader->RemoveReference();
    }
    remover.join();
    EXPECT_EQ(1u, MaterialShaderAssembly::GetCallbackCount());
}

// A callback may take itself out while it runs.
MaterialShaderAssembly::Callback* gSelf = nullptr;
// Runs inside the very call a removal would normally wait for, so the removal must not wait for
// calls of its own thread or it would never return.
bool RemoveSelf(const MaterialShaderAssembly::Description&, ShaderMaterial*&, Shader*&) {
    MaterialShaderAssembly::RemoveAssemblyCallback(gSelf);
    return false;
}

TEST_F(MaterialTest, ACallbackMayRemoveItself) {
    MaterialShaderAssembly::Callback self(&RemoveSelf);
    gSelf = &self;
    MaterialShaderAssembly::AddAssemblyCallback(&self);
    MaterialShaderAssembly::Description description;
    ShaderMaterial* material = nullptr;
    Shader* shader = nullptr;
    // Having removed itself the callback refuses, and the search must still go on to the older
    // callback, which makes the material and shader.
    ASSERT_TRUE(MaterialShaderAssembly::AssembleFromDescription(description, material, shader));
    EXPECT_EQ(1u, MaterialShaderAssembly::GetCallbackCount());
    material->RemoveReference();
    shader->RemoveReference();
}

// Calls nested deeper than any earlier test went: the record of the calls
// under way must not be kept in whatever heap the caller allocates from. A
// list grown in a heap that then closed was written to after it (in a
// shuffled order the next test's teardown waited for ever on a call that a
// stale record said was running).
int gNestedLeft = 0;
// Each level takes one from gNestedLeft and asks the whole chain again, until 0 ends it with
// false. Starting at 200 gives 201 calls under way at once, and the false travels back through all
// of them.
bool AssembleNested(const MaterialShaderAssembly::Description& d, ShaderMaterial*& material, Shader*& shader) {
    if (gNestedLeft == 0) return false;
    --gNestedLeft;
    return MaterialShaderAssembly::AssembleFromDescription(d, material, shader);
}

TEST_F(MaterialTest, CallsUnderWayLeaveNothingInTheCallersHeap) {
    // Without the callback from Init nothing answers after the refusal, so no material or shader
    // is made in the measured heap.
    MaterialShaderAssembly::Exit();  // the chain is this one callback
    MaterialShaderAssembly::Callback nested(&AssembleNested);
    MaterialShaderAssembly::AddAssemblyCallback(&nested);
    MaterialShaderAssembly::Description description;
    ShaderMaterial* material = nullptr;
    Shader* shader = nullptr;
    u32 before = 0;
    u32 after = 0;
    bool installed = false;
    {
        // For this block, ordinary allocations are meant to come from a heap of 256 KiB whose used
        // bytes can be read. It closes at the end of the block, before the results are judged.
        SmallDefaultHeap small(256u << 10);
        installed = small.Installed();
        // One call first: what the heap's pools keep for a first request
        // is theirs, not the call's.
        gNestedLeft = 0;
        EXPECT_FALSE(MaterialShaderAssembly::AssembleFromDescription(description, material, shader));
        before = small.Get().GetUsedBytes();
        gNestedLeft = 200;
        EXPECT_FALSE(MaterialShaderAssembly::AssembleFromDescription(description, material, shader));
        after = small.Get().GetUsedBytes();
    }
    // The skip below returns from the test, so the callback on the stack has to leave the chain
    // before it.
    MaterialShaderAssembly::RemoveAssemblyCallback(&nested);
    if (!installed) GTEST_SKIP() << "the C library serves every request in this build";
    // Shows that the nesting really went to its full depth, without which equal byte counts would
    // prove little.
    EXPECT_EQ(0, gNestedLeft);
    EXPECT_EQ(before, after);
}

TEST_F(MaterialTest, AssemblyAsksTheNewestCallbackFirst) {
    MaterialShaderAssembly::Callback refuse(&Refuse);
    MaterialShaderAssembly::Callback claim(&Claim);
    MaterialShaderAssembly::AddAssemblyCallback(&claim);
    // Added last, so refuse is asked first, then claim, then the callback from Init. "plain" falls
    // through to the last of them, while "mine" stops at claim.
    MaterialShaderAssembly::AddAssemblyCallback(&refuse);
    MaterialShaderAssembly::Description description;
    description.materialName = "plain";
    ShaderMaterial* material = nullptr;
    Shader* shader = nullptr;
    ASSERT_TRUE(MaterialShaderAssembly::AssembleFromDescription(description, material, shader));
    EXPECT_EQ(ShaderManager::defaultShaders[ShaderManager::COLOR_SHADER], shader);
    EXPECT_NE(nullptr, dynamic_cast<ColorShaderMaterial*>(material));
    material->RemoveReference();
    shader->RemoveReference();

    description.materialName = "mine";
    ASSERT_TRUE(MaterialShaderAssembly::AssembleFromDescription(description, material, shader));
    EXPECT_EQ(gClaimed, material);
    EXPECT_EQ(ShaderManager::defaultShaders[ShaderManager::TEXTURE_SHADER], shader);
    material->RemoveReference();
    shader->RemoveReference();

    MaterialShaderAssembly::RemoveAssemblyCallback(&claim);
    MaterialShaderAssembly::RemoveAssemblyCallback(&claim);  // absent: nothing
    // Refuse and the callback from Init remain.
    EXPECT_EQ(2u, MaterialShaderAssembly::GetCallbackCount());
    MaterialShaderAssembly::Exit();
    // The pointer still names the material released above; clearing it lets the last check show
    // that a failed assembly writes nothing. TearDown calls Exit once more, so Exit has to allow a
    // second call.
    material = nullptr;
    EXPECT_FALSE(MaterialShaderAssembly::AssembleFromDescription(description, material, shader));
    EXPECT_EQ(nullptr, material);
}
