#include <gtest/gtest.h>

#include "engine/shaders/ColorShaderMaterial.h"
#include "engine/shaders/MaterialDescription.h"
#include "engine/shaders/MaterialDescriptionRegistry.h"
#include "engine/shaders/MaterialShaderAssembly.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/shaders/TextureShaderMaterial.h"
#include "engine/textures/TextureBase.h"
#include "tests/engine/device/DeviceTestSupport.h"

namespace {

class MaterialTest : public devicetest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ShaderManager::Instance()->Init();
        MaterialDescriptionRegistry::Instance()->Exit();  // descriptions start afresh
        MaterialShaderAssembly::Init();
    }
    void TearDown() override {
        MaterialShaderAssembly::Exit();
        MaterialDescriptionRegistry::Instance()->Exit();
        ShaderManager::Instance()->Exit();
        DeviceTest::TearDown();
    }
};

bool Refuse(const MaterialShaderAssembly::Description&, ShaderMaterial*&, Shader*&) { return false; }

ShaderMaterial* gClaimed = nullptr;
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
    EXPECT_TRUE(second->NeedsTexture(0));
    EXPECT_FALSE(color->NeedsTexture(0));
    EXPECT_TRUE(color->GetDescription()->GetEntries().empty());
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
    EXPECT_EQ(2, t->GetReferenceCount());
    m->SetTexture(t, 0);  // the same texture again: still one reference of the material's
    EXPECT_EQ(2, t->GetReferenceCount());
    m->SetTexture(t, 6);
    EXPECT_EQ(3, t->GetReferenceCount());
    m->ReleaseTexture(0);
    EXPECT_EQ(nullptr, m->GetTexture(0));
    m->SetTexture(t, 7);  // no such slot
    EXPECT_EQ(2, t->GetReferenceCount());
    m->RemoveReference();
    EXPECT_EQ(1, t->GetReferenceCount());
    t->RemoveReference();
}

TEST_F(MaterialTest, AssemblyAsksTheNewestCallbackFirst) {
    MaterialShaderAssembly::Callback refuse(&Refuse);
    MaterialShaderAssembly::Callback claim(&Claim);
    MaterialShaderAssembly::AddAssemblyCallback(&claim);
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
    EXPECT_EQ(2u, MaterialShaderAssembly::GetCallbackCount());
    MaterialShaderAssembly::Exit();
    material = nullptr;
    EXPECT_FALSE(MaterialShaderAssembly::AssembleFromDescription(description, material, shader));
    EXPECT_EQ(nullptr, material);
}
