// Meshes and models built from animation files: the material descriptions
// handed to the assembly, batches per triangle group, rigid meshes, skinning
// read back from the vertex buffer, and boxes in rest and posed skeletons.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/animation/AnimatedModel.h"
#include "engine/animation/AnimationData.h"
#include "engine/animation/AnimationControl.h"
#include "engine/animation/LocalPose.h"
#include "engine/animation/MarrowUtil.h"
#include "engine/animation/MeshData.h"
#include "engine/animation/ModelData.h"
#include "engine/animation/ModelMeshBinding.h"
#include "engine/animation/WorldPose.h"
#include "engine/device/CommandBuffer.h"
#include "engine/device/CommandBufferImpl.h"
#include "engine/device/VertexBuffer.h"
#include "engine/models/Mesh.h"
#include "engine/models/Model.h"
#include "animation_format/MarrowExports.h"
#include "animation_format/MarrowTrackSampler.h"
#include "engine/shaders/MaterialDescriptionRegistry.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderMaterial.h"
#include "tests/engine/animation/AnimationTestSupport.h"

namespace {

// Materials reach each other through maps, with a cycle (Loop A <-> B) and a
// material that maps to itself (blend).
const char* const MaterialDescription = R"(<marrow>
  <texture name="woodTex" file="art/textures/wood.png"/>
  <texture name="bumpTex" file="maps/bump.tga"/>
  <texture name="ownTex" file="own.png"/>
  <material name="wood" texture="woodTex"/>
  <material name="bumpy" texture="bumpTex"/>
  <material name="named"><extended name="FileTextureName" value="dir/fromExtended.png"/></material>
  <material name="shader"><map usage="diffusemap" material="named"/></material>
  <material name="blend" texture="ownTex">
    <map usage="Diffuse Color" material="wood"/><map usage="Blend" material="blend"/>
  </material>
  <material name="loopA"><map usage="Mix" material="loopB"/></material>
  <material name="loopB"><map usage="Mix" material="loopA"/></material>
  <material name="Body">
    <map usage="Diffuse Color" material="wood"/>
    <map usage="HardwareShader.skin" material="shader"/>
    <map usage="Blend" material="blend"/>
    <map usage="bump" material="bumpy"/>
    <map usage="Specular Level" material="loopA"/>
  </material>
  <material name="none"/>
  <skeleton name="Arm">
    <bone name="root"/>
    <bone name="elbow" parent="root" position="1 0 0"/>
  </skeleton>
  <mesh name="Skin" members="Position Normal BoneWeights BoneIndices">
    <vertex Position="0.5 0 0" Normal="0 1 0" BoneWeights="255 0 0 0" BoneIndices="0 0 0 0"/>
    <vertex Position="1.5 0 0" Normal="0 1 0" BoneWeights="255 0 0 0" BoneIndices="1 0 0 0"/>
    <vertex Position="1 0.2 0" Normal="0 1 0" BoneWeights="128 127 0 0" BoneIndices="0 1 0 0"/>
    <vertex Position="2 0 0" Normal="0 0 1" BoneWeights="255 0 0 0" BoneIndices="1 0 0 0"/>
    <bind bone="root" min="0 -0.1 -0.1" max="1 0.1 0.1"/>
    <bind bone="elbow" min="0 -0.1 -0.1" max="1 0.1 0.1"/>
    <triangles material="0" indices="0 1 2"/>
    <triangles material="1" indices="1 3 2"/>
    <triangles material="1" indices="0 2 3 3 2 1"/>
    <triangles material="5" indices="0 1 3"/>
    <material name="none"/>
    <material name="Body"/>
  </mesh>
  <mesh name="Hand" members="Position">
    <vertex Position="0 0 0"/><vertex Position="0.1 0 0"/><vertex Position="0 0.1 0"/>
    <bind bone="elbow"/>
    <triangles indices="0 1 2"/>
    <material name="wood"/>
  </mesh>
  <mesh name="Ghost" members="Position">
    <vertex Position="0 0 0"/><vertex Position="0.1 0 0"/><vertex Position="0 0.1 0"/>
    <bind bone="nobody"/>
    <triangles indices="0 1 2"/>
    <material name="wood"/>
  </mesh>
  <model name="Arm" skeleton="Arm"><mesh name="Skin"/><mesh name="Hand"/><mesh name="Ghost"/></model>
  <model name="Placed" skeleton="Arm" position="0 5 0"><mesh name="Skin"/></model>
  <animation name="bend" duration="1">
    <group name="arm">
      <track bone="elbow">
        <key time="0" position="1 0 0" orientation="0 0 0 1"/>
        <key time="1" position="1 1 0" orientation="0 0 0.70710678 0.70710678"/>
      </track>
    </group>
  </animation>
</marrow>)";

struct Recorded {
    std::string model, mesh, material;
    std::vector<std::string> entries;  // key|name|value
};
std::vector<Recorded> recorded;

std::string ValueText(const Variant& v) {
    if (v.GetType() == typeid(String)) return v.Get<String>().c_str();
    if (v.GetType() == typeid(const char*)) return v.Get<const char*>();
    return "?";
}

// Records every description; the material "none" gets no material.
bool Record(const MaterialShaderAssembly::Description& d, ShaderMaterial*& material, Shader*& shader) {
    Recorded r{d.modelName.c_str(), d.meshName.c_str(), d.materialName.c_str(), {}};
    for (const auto& e : d.entries) {
        r.entries.push_back(std::string(e.key.c_str()) + "|" + e.name.c_str() + "|" + ValueText(e.value));
    }
    recorded.push_back(r);
    shader = new Shader();
    material = r.material == "none" ? nullptr : new ShaderMaterial("MeshDataTestMaterial");
    return true;
}

class MeshDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        MarrowUtil::Init();
        MaterialShaderAssembly::Init();
        MaterialShaderAssembly::AddAssemblyCallback(&callback);
        recorded.clear();
        file = animationtest::LoadDescription(MaterialDescription);
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(file->GetModelDataCount(), 2u);
        model = file->GetModelData(0);
        placed = file->GetModelData(1);
    }
    void TearDown() override {
        model = ModelData();
        placed = ModelData();
        if (file) file->RemoveReference();
        MaterialShaderAssembly::Exit();
        MaterialDescriptionRegistry::Instance()->Exit();
    }

    static std::vector<u8> ListBytes(const Mesh::Batch& b) {
        const CommandBufferImpl* impl = b.commandBuffer->GetImpl();
        return std::vector<u8>(impl->GetData(), impl->GetData() + 12);
    }
    static std::vector<Vector3> Read(VertexBuffer* vb, AttributeDescription::Usage usage) {
        vb->Lock(0, 0, VERTEX_BUFFER_LOCK_READ);
        AttributeStream<Vector3> s = vb->GetAttributeStream<Vector3>(usage, 0);
        std::vector<Vector3> out;
        for (u32 i = 0; i < vb->GetLockedCount(); ++i) out.push_back(s.Get(i));
        vb->Unlock();
        return out;
    }

    MaterialShaderAssembly::Callback callback{&Record};
    MarrowFile* file = nullptr;
    ModelData model, placed;
};

void ExpectMeshNear(const Vector3& a, const Vector3& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

void ExpectBox(const AxisAlignedBox& box, const Vector3& lo, const Vector3& hi) {
    ExpectMeshNear(box.min, lo, "min");
    ExpectMeshNear(box.max, hi, "max");
}

// Runs f on a thread with a stack of `bytes` (the Loader's is 256 KB).
template <class F>
void RunOnStack(size_t bytes, F f) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, bytes);
    pthread_t thread;
    ASSERT_EQ(0, pthread_create(
                     &thread, &attr,
                     [](void* p) -> void* {
                         (*static_cast<F*>(p))();
                         return nullptr;
                     },
                     &f));
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

// A mesh of `vertices` positions in a row of triangles (0 1 2, 3 4 5, ...)
// in `groups` groups: the first holds all of them, the others one each.
std::string RowMesh(const char* name, int vertices, int groups) {
    std::string xml = std::string("<mesh name=\"") + name + "\" members=\"Position\">";
    for (int v = 0; v < vertices; ++v) xml += "<vertex Position=\"" + std::to_string(v) + " 0 0\"/>";
    std::string all;
    for (int v = 0; v + 2 < vertices; v += 3) {
        all += std::to_string(v) + " " + std::to_string(v + 1) + " " + std::to_string(v + 2) + " ";
    }
    xml += "<triangles material=\"0\" indices=\"" + all + "\"/>";
    for (int g = 1; g < groups; ++g) xml += "<triangles material=\"0\" indices=\"0 1 2\"/>";
    return xml + "<material name=\"plain\"/></mesh>";
}

}  // namespace

// 3,000 materials, each mapping the next under a usage that names no
// texture, the last one a texture: gathered on a thread with the Loader's
// stack (before: the walk took a stack frame per material and overflowed).
TEST_F(MeshDataTest, AChainOfMaterialsIsGatheredOnTheLoadersStack) {
    const int chain = 3000;
    std::string xml = "<marrow><texture name=\"deep\" file=\"far/away/deep.png\"/><material name=\"end\" "
                      "texture=\"deep\"/>";
    for (int i = 0; i < chain; ++i) {
        const std::string next = i + 1 < chain ? "m" + std::to_string(i + 1) : std::string("last");
        xml += "<material name=\"m" + std::to_string(i) + "\"><map usage=\"Mix\" material=\"" + next +
               "\"/></material>";
    }
    xml += "<material name=\"last\"><map usage=\"diffusemap\" material=\"end\"/></material>"
           "<mesh name=\"Deep\" members=\"Position\"><vertex Position=\"0 0 0\"/><vertex Position=\"1 0 0\"/>"
           "<vertex Position=\"0 1 0\"/><triangles indices=\"0 1 2\"/><material name=\"m0\"/></mesh></marrow>";
    MarrowFile* deep = animationtest::LoadDescription(xml);
    ASSERT_NE(deep, nullptr);
    ASSERT_EQ(deep->GetMeshDataCount(), 1u);
    Mesh* mesh = nullptr;
    RunOnStack(256 * 1024, [&] {
        MaterialShaderAssembly::Description d;
        mesh = deep->GetMeshData(0).CreateMesh(d);
    });
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].entries, std::vector<std::string>({"Texture|diffusemap|deep.png"}));
    delete mesh;
    deep->RemoveReference();
}

// What a file makes stays within a multiple of what it holds: a model that
// binds one mesh 100 times gets that mesh only as often as the file's build
// limit allows, and a mesh whose 400 groups all name the same 300 triangles
// is not built (before: 100 meshes with a vertex buffer each, 400 lists).
TEST_F(MeshDataTest, RepeatedMeshesAndTrianglesStayWithinTheFilesLimit) {
    std::string xml = "<marrow><material name=\"plain\"/>" + RowMesh("Row", 900, 1) + RowMesh("Many", 900, 400) +
                      "<skeleton name=\"One\"><bone name=\"root\"/></skeleton><model name=\"Repeats\" "
                      "skeleton=\"One\">";
    for (int i = 0; i < 100; ++i) xml += "<mesh name=\"Row\"/>";
    xml += "</model></marrow>";
    MarrowFile* repeats = animationtest::LoadDescription(xml);
    ASSERT_NE(repeats, nullptr);
    ASSERT_EQ(repeats->GetModelDataCount(), 1u);

    Model* built = repeats->GetModelData(0).CreateModel();
    EXPECT_GE(built->meshes.size(), 1u);
    EXPECT_LT(built->meshes.size(), 100u);
    delete built;

    // Every group of "Many" names all its triangles.
    const MeshData many = repeats->GetMeshData(1);
    ASSERT_STREQ(many.GetName(), "Many");
    auto* groups = const_cast<marrow::tri_material_group*>(MarrowGetMeshTriangleGroups(many.GetItem()));
    ASSERT_EQ(MarrowGetMeshTriangleGroupCount(many.GetItem()), 400);
    for (int g = 0; g < 400; ++g) {
        groups[g].TriFirst = 0;
        groups[g].TriCount = 300;
    }
    MaterialShaderAssembly::Description d;
    Mesh* refused = many.CreateMesh(d);
    EXPECT_EQ(refused, nullptr);
    delete refused;
    // The plain mesh still builds.
    Mesh* row = repeats->GetMeshData(0).CreateMesh(d);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->batchCount, 1u);
    delete row;
    repeats->RemoveReference();
}

// A hundred models, each binding the one big mesh of the file: what they
// build together stays within the file's limit, whichever is built again
// (before: every model built its own copy, 100 meshes).
TEST_F(MeshDataTest, ModelsBindingOneMeshShareTheFilesLimit) {
    std::string xml = "<marrow><material name=\"plain\"/>" + RowMesh("Row", 900, 1) +
                      "<skeleton name=\"One\"><bone name=\"root\"/></skeleton>";
    for (int i = 0; i < 100; ++i) {
        xml += "<model name=\"M" + std::to_string(i) + "\" skeleton=\"One\"><mesh name=\"Row\"/></model>";
    }
    xml += "</marrow>";
    MarrowFile* copies = animationtest::LoadDescription(xml);
    ASSERT_NE(copies, nullptr);
    ASSERT_EQ(copies->GetModelDataCount(), 100u);
    const u64 meshBytes = copies->GetMeshData(0).GetBuildBytes();
    ASSERT_GT(meshBytes, 0u);
    ASSERT_GE(copies->GetBuildLimit(), meshBytes);  // one copy fits

    size_t meshes = 0;
    std::vector<size_t> perModel;
    for (u32 i = 0; i < 100; ++i) {
        AnimatedModel* built = copies->GetModelData(i).CreateAnimatedModel(nullptr, nullptr);
        perModel.push_back(built->meshes.size());
        meshes += built->meshes.size();
        delete built;
    }
    EXPECT_GE(meshes, 1u);
    EXPECT_LE(meshes * meshBytes, copies->GetBuildLimit());
    EXPECT_LT(meshes, 100u);
    // Built again, in another order, each model makes what it made the first time.
    for (u32 i = 100; i-- > 0;) {
        Model* again = copies->GetModelData(i).CreateModel();
        EXPECT_EQ(again->meshes.size(), perModel[i]) << i;
        delete again;
    }
    copies->RemoveReference();
}

// Mesh-less models on one big skeleton: each instance's poses come out of the
// file's build limit while it lives (before: every model made its poses,
// whatever their sum), and go back with the instance.
TEST_F(MeshDataTest, InstancesAndTheirPosesShareTheFilesLimit) {
    std::string xml = "<marrow><skeleton name=\"Big\"><bone name=\"b0\"/>";
    for (int b = 1; b < 200; ++b) {
        xml += "<bone name=\"b" + std::to_string(b) + "\" parent=\"b" + std::to_string(b - 1) + "\"/>";
    }
    xml += "</skeleton>";
    for (int i = 0; i < 400; ++i) xml += "<model name=\"M" + std::to_string(i) + "\" skeleton=\"Big\"/>";
    xml += "</marrow>";
    MarrowFile* file = animationtest::LoadDescription(xml);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->GetModelDataCount(), 400u);
    const u64 each = file->GetModelData(0).GetInstanceBytes(true, true);
    ASSERT_GT(each, 200u * (sizeof(marrow_transform) + 2 * 64));

    std::vector<AnimatedModel*> built;
    for (u32 i = 0; i < 400; ++i) {
        if (AnimatedModel* model = file->GetModelData(i).CreateAnimatedModel(nullptr, nullptr)) built.push_back(model);
    }
    EXPECT_GE(built.size(), 1u);
    EXPECT_LT(built.size(), 400u);
    EXPECT_LE(built.size() * each, file->GetBuildLimit());
    EXPECT_EQ(file->GetModelData(399).CreateAnimatedModel(nullptr, nullptr), nullptr);
    // Poses given by the caller cost the instance alone.
    LocalPose* local = new LocalPose(200);
    WorldPose* world = new WorldPose(200);
    ASSERT_LT(file->GetModelData(0).GetInstanceBytes(false, false), 1024u);
    // An instance gone gives its bytes back: another can be made.
    delete built.back();
    built.pop_back();
    AnimatedModel* again = file->GetModelData(399).CreateAnimatedModel(nullptr, nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetLocalPose()->GetBoneCount(), 200u);
    EXPECT_EQ(again->GetWorldPose()->GetBoneCount(), 200u);
    delete again;
    for (AnimatedModel* model : built) delete model;
    AnimatedModel* shared = file->GetModelData(0).CreateAnimatedModel(local, world);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->GetLocalPose(), local);
    delete shared;
    local->RemoveReference();
    world->RemoveReference();
    file->RemoveReference();
}

// One counted instance on a big skeleton playing one animation again and
// again: each playing control's bindings, and the windows of the B-spline
// curves it binds, come out of the file's build limit while it plays (before:
// every control bound all the bones, whatever their sum; then the windows
// were left out of the charge); one the limit cannot spare moves no bone, and
// a stopped control gives its bytes back.
TEST_F(MeshDataTest, PlayingControlsShareTheFilesLimit) {
    struct row {
        const char* Name;
        bool EveryBone;   // a moving track on every bone, else one key on b0
        u64 WindowBytes;  // what a playing control keeps for its windows
    };
    // Two keys: a linear B-spline for the position (6 floats) and the
    // orientation (8 floats) of each of the 200 bones.
    const row rows[] = {
        {"one constant track", false, 0},
        {"every bone moving", true, 200 * (2 * sizeof(marrow::curve_window) + 14 * sizeof(f32))},
    };
    for (const row& r : rows) {
        std::string xml = "<marrow><skeleton name=\"Big\"><bone name=\"b0\"/>";
        for (int b = 1; b < 200; ++b) {
            xml += "<bone name=\"b" + std::to_string(b) + "\" parent=\"b" + std::to_string(b - 1) + "\"/>";
        }
        xml += "</skeleton><model name=\"M\" skeleton=\"Big\"/><animation name=\"a\" duration=\"1\"><group name=\"M\">";
        for (int b = 0; b < (r.EveryBone ? 200 : 1); ++b) {
            xml += "<track bone=\"b" + std::to_string(b) + "\">";
            xml += r.EveryBone ? "<key time=\"0\" position=\"1 0 0\" orientation=\"0 0 0 1\"/>"
                                 "<key time=\"1\" position=\"2 0 0\" orientation=\"0 0 1 0\"/>"
                               : "<key time=\"0\" position=\"1 0 0\"/>";
            xml += "</track>";
        }
        xml += "</group></animation></marrow>";
        MarrowFile* file = animationtest::LoadDescription(xml);
        ASSERT_NE(file, nullptr) << r.Name;
        const ModelData model = file->GetModelData(0);
        const AnimationData animation = file->GetAnimationData(0);
        ASSERT_GT(model.GetControlBytes(), 200u * sizeof(marrow_transform));
        AnimatedModel* instance = model.CreateAnimatedModel(nullptr, nullptr);
        ASSERT_NE(instance, nullptr);
        size_t playing = 0;
        for (int i = 0; i < 200; ++i) playing += instance->PlayAnimation(animation, nullptr)->GetResource() != nullptr;
        EXPECT_GE(playing, 1u) << r.Name;
        EXPECT_LT(playing, 200u) << r.Name;
        EXPECT_LE(model.GetInstanceBytes(true, true) + playing * (model.GetControlBytes() + r.WindowBytes),
                  file->GetBuildLimit())
            << r.Name << ": " << playing << " playing";
        EXPECT_EQ(instance->PlayAnimation(animation, nullptr)->GetResource(), nullptr) << r.Name;
        instance->StopAllAnimations();
        EXPECT_NE(instance->PlayAnimation(animation, nullptr)->GetResource(), nullptr) << r.Name;
        delete instance;
        file->RemoveReference();
    }
}

// A long chain with many bindings to its last bone: each binding's bone is
// found by name once per mesh, and the rest pose is made once, parents first.
TEST_F(MeshDataTest, BindingsOnADeepChainFindTheirBonesAndBoxesOnce) {
    std::string xml = "<marrow><skeleton name=\"Chain\"><bone name=\"b0\"/>";
    for (int b = 1; b < 300; ++b) {
        xml += "<bone name=\"b" + std::to_string(b) + "\" parent=\"b" + std::to_string(b - 1) +
               "\" position=\"0 0.5 0\"/>";
    }
    // A second bone of a taken name: the first of them is the one bound.
    xml += "<bone name=\"b150\" position=\"9 9 9\"/></skeleton><mesh name=\"Skin\" members=\"Position\">"
           "<vertex Position=\"0 0 0\"/><vertex Position=\"1 0 0\"/><vertex Position=\"0 1 0\"/>"
           "<triangles material=\"0\" indices=\"0 1 2\"/>";
    for (int i = 0; i < 40; ++i) xml += "<bind bone=\"b299\" min=\"-1 -1 -1\" max=\"1 1 1\"/>";
    xml += "<bind bone=\"b150\" min=\"0 0 0\" max=\"0 0 0\"/><bind bone=\"absent\" min=\"-50 0 0\" max=\"0 0 0\"/>"
           "<material name=\"plain\"/></mesh><material name=\"plain\"/>"
           "<model name=\"M\" skeleton=\"Chain\"><mesh name=\"Skin\"/></model></marrow>";
    MarrowFile* file = animationtest::LoadDescription(xml);
    ASSERT_NE(file, nullptr);
    const ModelData model = file->GetModelData(0);
    const MeshData skin = model.GetMeshData(0);
    ASSERT_EQ(skin.GetBoneBindingCount(), 42u);
    ExpectBox(model.ComputeBoundingBox(skin), Vector3(-1, 75, -1), Vector3(1, 150.5f, 1));

    marrow_mesh_binding* binding = MarrowNewMeshBinding(skin.GetItem(), model.GetItem()->Skeleton,
                                                        model.GetItem()->Skeleton);
    ASSERT_NE(binding, nullptr);
    ASSERT_EQ(MarrowGetMeshBindingBoneCount(binding), 42);
    const s32* to = MarrowGetMeshBindingToBoneIndices(binding);
    const s32* from = MarrowGetMeshBindingFromBoneIndices(binding);
    EXPECT_EQ(to[0], 299);
    EXPECT_EQ(from[39], 299);
    EXPECT_EQ(to[40], 150);
    EXPECT_EQ(to[41], -1);
    EXPECT_EQ(from[41], -1);
    MarrowFreeMeshBinding(binding);
    file->RemoveReference();
}

TEST_F(MeshDataTest, MaterialDescriptionsGatheredThroughTheMaps) {
    MaterialShaderAssembly::Description d;
    d.modelName = String("Arm");
    d.entries.push_back({String("Other"), String("kept"), Variant(String("yes"))});
    Mesh* mesh = model.GetMeshData(0).CreateMesh(d);
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0].material, "none");
    EXPECT_EQ(recorded[0].entries, std::vector<std::string>({"Other|kept|yes"}));
    const Recorded& body = recorded[1];
    EXPECT_EQ(body.model, "Arm");
    EXPECT_EQ(body.mesh, "Skin");
    EXPECT_EQ(body.material, "Body");
    EXPECT_EQ(body.entries, std::vector<std::string>({
                                "Other|kept|yes",
                                "Texture|diffuse color|wood.png",
                                "HardwareShader|shader|shader",
                                "Texture|diffusemap|fromExtended.png",
                                "Texture|diffuse color|wood.png",  // through blend; its own texture is not taken
                                "Texture|bump|bump.tga",
                                // "specular level" is no texture usage: loopA and loopB end
                            }));
    // Afterwards only the caller's entries are left, and the names are cleared.
    ASSERT_EQ(d.entries.size(), 1u);
    EXPECT_STREQ(d.entries[0].key.c_str(), "Other");
    EXPECT_STREQ(d.meshName.c_str(), "");
    EXPECT_STREQ(d.materialName.c_str(), "");
    delete mesh;
}

TEST_F(MeshDataTest, ValidUsagesAreTestedByPrefix) {
    const std::pair<const char*, bool> cases[] = {{"diffusemap2", true}, {"color", true},       {"colour", false},
                                                  {"bump map", true},    {"cubemap0", true},    {"cubemap1", false},
                                                  {"self-illumination", true}, {"specular level", false}, {"", false}};
    for (auto [usage, valid] : cases) EXPECT_EQ(MeshData::IsValidMaterialUsage(String(usage)), valid) << usage;
}

// Groups: 0 has the material the assembly refused, 1 and 2 share "Body",
// 3 names a slot the mesh lacks. Two batches, each drawing its own group.
TEST_F(MeshDataTest, OneBatchPerGroupWithAMaterial) {
    MaterialShaderAssembly::Description d;
    Mesh* mesh = model.GetMeshData(0).CreateMesh(d);
    ASSERT_EQ(mesh->batchCount, 2u);
    EXPECT_EQ(mesh->materialCount, 2u);
    EXPECT_EQ(mesh->materials[0], nullptr);
    EXPECT_EQ(mesh->materials[1], nullptr);
    EXPECT_EQ(mesh->indexBuffer, nullptr);
    const Mesh::Batch& a = mesh->batches[0];
    const Mesh::Batch& b = mesh->batches[1];
    EXPECT_EQ(a.material, b.material);
    EXPECT_EQ(a.material->GetReferenceCount(), 2);  // one per batch
    EXPECT_EQ(a.shader->GetReferenceCount(), 2);
    EXPECT_EQ(a.primitiveType, 0x90u);
    EXPECT_EQ(a.startIndex, 3u);
    EXPECT_EQ(a.indexCount, 1u);
    EXPECT_EQ(b.startIndex, 6u);
    EXPECT_EQ(b.indexCount, 2u);
    // Position and normal are drawn: two indices per vertex.
    EXPECT_EQ(ListBytes(a), std::vector<u8>({0x90, 0, 3, 0, 1, 0, 1, 0, 3, 0, 3, 0}));
    EXPECT_EQ(ListBytes(b), std::vector<u8>({0x90, 0, 6, 0, 0, 0, 0, 0, 2, 0, 2, 0}));
    EXPECT_EQ(mesh->vertexBuffer->GetDescription().GetAttributeCount(), 2u);
    delete mesh;
}

TEST_F(MeshDataTest, HandlesAndQueries) {
    EXPECT_STREQ(model.GetName(), "Arm");
    EXPECT_EQ(model.GetBoneCount(), 2u);
    EXPECT_EQ(model.FindBoneIndex("elbow"), 1);
    EXPECT_EQ(model.FindBoneIndex("Elbow"), -1);
    ASSERT_EQ(model.GetMeshDataCount(), 3u);
    const MeshData skin = model.GetMeshData(0);
    EXPECT_EQ(skin.GetBoneBindingCount(), 2u);
    EXPECT_STREQ(skin.GetBoneBindingBoneName(1), "elbow");
    EXPECT_FALSE(skin.IsRigid());
    EXPECT_TRUE(model.GetMeshData(1).IsRigid());
    EXPECT_EQ(model.GetMeshData(7).GetItem(), nullptr);
    EXPECT_GE(file->GetReferenceCount(), 2);  // handles keep the file
}

TEST_F(MeshDataTest, RestPoseBoxesWithAndWithoutPlacement) {
    const MeshData skin = model.GetMeshData(0);
    ExpectBox(model.ComputeBoundingBox(skin), Vector3(0, -0.1f, -0.1f), Vector3(2, 0.1f, 0.1f));
    ExpectBox(placed.ComputeBoundingBox(skin), Vector3(0, 4.9f, -0.1f), Vector3(2, 5.1f, 0.1f));
    // The ghost's bone is missing: nothing grows.
    const AxisAlignedBox none = model.ComputeBoundingBox(model.GetMeshData(2));
    EXPECT_GT(none.min.x, none.max.x);
    Model* m = model.CreateModel();
    ASSERT_EQ(m->meshes.size(), 3u);
    ExpectBox(m->boundingBox, Vector3(0, -0.1f, -0.1f), Vector3(2, 0.1f, 0.1f));
    delete m;
}

// The elbow turns 90 degrees about z and rises by 1 over one second; the
// root stays. Each vertex is the weighted sum of its bones' rest-to-posed maps.
TEST_F(MeshDataTest, TwoBoneBendSkinnedIntoTheVertexBuffer) {
    AnimatedModel* animated = model.CreateAnimatedModel(nullptr, nullptr);
    ASSERT_EQ(animated->meshes.size(), 3u);
    AnimationData bend = file->GetAnimationData(0);
    ASSERT_TRUE(bend.HasTrackGroupForModel(model));
    animated->PlayAnimation(bend, nullptr);
    const std::vector<Vector3> rest = {{0.5f, 0, 0}, {1.5f, 0, 0}, {1, 0.2f, 0}, {2, 0, 0}};
    for (float t : {0.5f, 0.5f}) {
        animated->Update(t);
        const float angle = float(M_PI / 2) * animated->clock;
        const float c = std::cos(angle), s = std::sin(angle);
        const Vector3 elbow(1, animated->clock, 0);  // the elbow's posed place; rest at (1, 0, 0)
        auto posed = [&](const Vector3& p) {
            const Vector3 d(p.x - 1, p.y, p.z);
            return Vector3(elbow.x + c * d.x - s * d.y, elbow.y + s * d.x + c * d.y, d.z);
        };
        const float w0 = 128 / 255.0f, w1 = 127 / 255.0f;
        const Vector3 mixed = posed(rest[2]);
        const std::vector<Vector3> expected = {
            rest[0], posed(rest[1]),
            Vector3(w0 * rest[2].x + w1 * mixed.x, w0 * rest[2].y + w1 * mixed.y, 0), posed(rest[3])};
        const std::vector<Vector3> got = Read(animated->meshes[0]->vertexBuffer, AttributeDescription::USAGE_POSITION);
        ASSERT_EQ(got.size(), 4u);
        for (u32 i = 0; i < 4; ++i) ExpectMeshNear(got[i], expected[i], "position");
        const std::vector<Vector3> normals = Read(animated->meshes[0]->vertexBuffer, AttributeDescription::USAGE_NORMAL);
        ExpectMeshNear(normals[0], Vector3(0, 1, 0), "root normal");
        ExpectMeshNear(normals[1], Vector3(-s, c, 0), "elbow normal");
        ExpectMeshNear(normals[3], Vector3(0, 0, 1), "normal along the axis");
    }
    // Rigid meshes: the hand follows the elbow's rest-to-posed map; the ghost stays.
    const Matrix4& hand = animated->meshes[1]->matrix;
    ExpectMeshNear(hand * Vector3(1, 0, 0), Vector3(1, 1, 0), "hand at the elbow");
    ExpectMeshNear(hand * Vector3(2, 0, 0), Vector3(1, 2, 0), "hand turned");
    EXPECT_EQ(animated->meshes[2]->matrix, Matrix4::IDENTITY);
    // The posed box: the root's bind as it was, the elbow's turned up from (1, 1).
    animated->ComputeBoundingBox();
    ExpectBox(animated->boundingBox, Vector3(0, -0.1f, -0.1f), Vector3(1.1f, 2.0f, 0.1f));
    delete animated;
}

// A vertex buffer smaller than the stored mesh takes only its own vertices.
TEST_F(MeshDataTest, SkinningWritesNoMoreThanTheBufferHolds) {
    AnimatedModel* animated = model.CreateAnimatedModel(nullptr, nullptr);
    Mesh* skin = animated->meshes[0];
    const VertexDescription layout = skin->vertexBuffer->GetDescription();
    skin->vertexBuffer->RemoveReference();
    skin->vertexBuffer = new VertexBuffer(layout, 2, VERTEX_BUFFER_USAGE_DYNAMIC, false);
    animated->PlayAnimation(file->GetAnimationData(0), nullptr);
    animated->Update(1.0f);
    const std::vector<Vector3> got = Read(skin->vertexBuffer, AttributeDescription::USAGE_POSITION);
    ASSERT_EQ(got.size(), 2u);
    ExpectMeshNear(got[0], Vector3(0.5f, 0, 0), "root vertex");
    ExpectMeshNear(got[1], Vector3(1, 1.5f, 0), "elbow vertex");
    delete animated;
}
