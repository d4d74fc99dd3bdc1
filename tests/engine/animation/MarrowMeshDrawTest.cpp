// A stored mesh whose vertices hold a normal with a tangent and a binormal,
// drawn lit through its display list and through an index buffer, gives the
// picture of the same mesh stored with its normal alone: the processor has
// one normal slot, so each vertex carries one index for it, and the slot's
// array starts at the normal (binormal and tangent follow it).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "animation_format/MarrowDataType.h"
#include "engine/animation/MarrowUtil.h"
#include "engine/device/CommandBuffer.h"
#include "engine/device/IndexBuffer.h"
#include "engine/device/RenderStatesCache.h"
#include "engine/device/VertexBuffer.h"
#include "tests/engine/device/DeviceTestSupport.h"

using namespace marrow;

namespace {

// A quad of four corners; the lit brightness of a corner is its normal's z
// (a far light along +z), so the picture shows which normals arrived.
constexpr f32 kCorners[4][3] = {{100, 100, 0.5f}, {200, 100, 0.5f}, {200, 180, 0.5f}, {100, 180, 0.5f}};
constexpr f32 kNormals[4][3] = {{0, 0, 1}, {0.6f, 0, 0.8f}, {0, 0.8f, 0.6f}, {0.954f, 0, 0.3f}};
// Neither lights anything: a normal read from either draws black.
constexpr f32 kTangent[3] = {1, 0, 0};
constexpr f32 kBinormal[3] = {0, 1, 0};

const data_type_definition kWithNbt[] = {
    DefineMember(Real32Member, "Position", nullptr, 3), DefineMember(Real32Member, "Normal", nullptr, 3),
    DefineMember(Real32Member, "Tangent", nullptr, 3), DefineMember(Real32Member, "Binormal", nullptr, 3),
    EndOfDefinition()};
const data_type_definition kNormalOnly[] = {DefineMember(Real32Member, "Position", nullptr, 3),
                                            DefineMember(Real32Member, "Normal", nullptr, 3), EndOfDefinition()};

struct StoredMesh {
    std::vector<f32> vertices;
    marrow_vertex_data data{};
    s16 indices[6] = {0, 1, 2, 0, 2, 3};
    tri_material_group group{0, 0, 2};
    tri_topology topology{};
    marrow_mesh mesh{};
    explicit StoredMesh(bool nbt) {
        for (int v = 0; v < 4; ++v) {
            vertices.insert(vertices.end(), kCorners[v], kCorners[v] + 3);
            vertices.insert(vertices.end(), kNormals[v], kNormals[v] + 3);
            if (nbt) {
                vertices.insert(vertices.end(), kTangent, kTangent + 3);
                vertices.insert(vertices.end(), kBinormal, kBinormal + 3);
            }
        }
        data.VertexType = nbt ? kWithNbt : kNormalOnly;
        data.VertexCount = 4;
        data.Vertices = vertices.data();
        topology.GroupCount = 1;
        topology.Groups = &group;
        topology.Index16Count = 6;
        topology.Indices16 = indices;
        mesh.Name = const_cast<char*>("lit");
        mesh.PrimaryVertexData = &data;
        mesh.PrimaryTopology = &topology;
    }
};

class MarrowMeshDrawTest : public devicetest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        MarrowUtil::Init();
        camera = new OrthogonalCamera();
        camera->Update(0.0f);
        RenderEngine::Instance()->PushCamera(camera);
        RenderEngine::Instance()->ApplyMatrices();
        PassColor();
        states.Set(RenderState::CullMode, s32(GX_CULL_NONE));
        RenderStatesCache::Flush();
        RenderDevice::Instance()->GetBackBuffer()->BeginRender();
        const Mtx identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
        GXLoadNrmMtxImm(identity, GX_PNMTX0);
        GXLightObj light;
        GXInitLightPos(&light, 0, 0, 1e6f);
        GXInitLightColor(&light, GXColor{255, 255, 255, 255});
        GXInitLightAttn(&light, 1, 0, 0, 1, 0, 0);
        GXLoadLightObjImm(&light, GX_LIGHT0);
        GXSetChanCtrl(GX_COLOR0A0, GX_TRUE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT0, GX_DF_CLAMP, GX_AF_NONE);
        GXSetChanAmbColor(GX_COLOR0A0, GXColor{0, 0, 0, 255});
        GXSetChanMatColor(GX_COLOR0A0, GXColor{255, 255, 255, 255});
    }
    void TearDown() override {
        states.Reset();
        RenderEngine::Instance()->PopCamera();
        delete camera;
        DeviceTest::TearDown();
    }

    std::vector<u32> Picture() {
        std::vector<u32> out;
        for (u32 y = 90; y < 190; y += 3) {
            for (u32 x = 90; x < 210; x += 3) {
                const GXColor c = GXHostReadEfbColor(x, y);
                out.push_back(u32(c.r) << 16 | u32(c.g) << 8 | c.b);
            }
        }
        return out;
    }

    std::vector<u32> DrawIndexed(VertexBuffer* vb) {
        RenderDevice::Instance()->Clear(3, ColorRGBA::BLACK, 1.0f, 0);
        IndexBuffer indices(1, 6);
        indices.Lock(0, 0, INDEX_BUFFER_LOCK_WRITE);
        for (u32 i = 0; i < 6; ++i) indices.SetIndex(i, u32(i < 3 ? i : (i == 3 ? 0 : i - 2)));
        indices.Unlock();
        IndexedBufferDrawCall call;
        call.vertexBuffer = vb;
        call.indexBuffer = &indices;
        call.primitiveType = GX_TRIANGLES;
        call.primitiveCount = 2;
        RenderDevice::Instance()->RenderPrimitives(call);
        return Picture();
    }

    std::vector<u32> DrawList(VertexBuffer* vb, const marrow_mesh& mesh) {
        RenderDevice::Instance()->Clear(3, ColorRGBA::BLACK, 1.0f, 0);
        CommandBuffer* list = MarrowUtil::CreateCommandBuffer(mesh, 0, vb->GetDescription());
        EXPECT_NE(list, nullptr);
        if (!list) return {};
        CommandBufferDrawCall call;
        call.vertexBuffer = vb;
        call.commandBuffer = list;
        RenderDevice::Instance()->RenderPrimitives(call);
        delete list;
        return Picture();
    }

    OrthogonalCamera* camera = nullptr;
    RenderStatesBuffer states;
};

}  // namespace

TEST_F(MarrowMeshDrawTest, NormalWithTangentAndBinormalDrawsAsTheNormalAlone) {
    StoredMesh plain(false), nbt(true);
    VertexBuffer* plainBuffer = MarrowUtil::CreateVertexBuffer(&plain.data, false);
    VertexBuffer* nbtBuffer = MarrowUtil::CreateVertexBuffer(&nbt.data, false);
    ASSERT_EQ(nbtBuffer->GetDescription().GetAttributeCount(), 4u);

    const std::vector<u32> reference = DrawIndexed(plainBuffer);
    // The normals matter: the corners are lit unequally, and not black.
    const GXColor full = GXHostReadEfbColor(102, 102), dim = GXHostReadEfbColor(197, 177);
    EXPECT_GT(full.r, 230);
    EXPECT_LT(dim.r, full.r - 60);
    EXPECT_GT(dim.r, 40);
    EXPECT_EQ(reference, DrawList(plainBuffer, plain.mesh));

    // Binding the NBT buffer programs one array for the normal slot.
    GXHostStartRecording();
    const std::vector<u32> byIndices = DrawIndexed(nbtBuffer);
    GXHostStopRecording();
    std::vector<std::string> arrays;
    for (const std::string& call : GXHostTakeRecording()) {
        if (call.rfind("GXSetArray", 0) == 0) arrays.push_back(call);
    }
    EXPECT_EQ(arrays, std::vector<std::string>({"GXSetArray(9, ptr, 48)", "GXSetArray(25, ptr, 48)"}));
    EXPECT_EQ(reference, byIndices);
    EXPECT_EQ(reference, DrawList(nbtBuffer, nbt.mesh));
    EXPECT_EQ(0u, GXHostGetError()) << GXHostGetErrorText();

    // What the slot's array reads from the normal on: normal, then the
    // binormal (the first NBT attribute is filled from "Binormal").
    VertexBufferImpl* impl = nbtBuffer->GetCurrent();
    impl->Lock(0, 0, VERTEX_BUFFER_LOCK_READ);
    const u8* vertex1 = impl->GetLockedData() + 48;
    const u8 normalThenBinormal[24] = {0x3F, 0x19, 0x99, 0x9A, 0, 0, 0, 0, 0x3F, 0x4C, 0xCC, 0xCD,  // 0.6 0 0.8
                                       0,    0,    0,    0,    0x3F, 0x80, 0, 0, 0, 0, 0, 0};       // 0 1 0
    EXPECT_EQ(0, std::memcmp(normalThenBinormal, vertex1 + 12, 24));
    impl->Unlock();

    nbtBuffer->RemoveReference();
    plainBuffer->RemoveReference();
}
