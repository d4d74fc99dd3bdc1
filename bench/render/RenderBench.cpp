// The render device's hot paths, each beside the direct graphics-library calls
// (or the plain computation) that it stands for.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/BenchDevice.h"
#include "base/math/Matrix4Util.h"
#include "base/memory/MemoryAlignment.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/CommandBuffer.h"
#include "engine/device/IndexBuffer.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/device/RenderStatesCache.h"
#include "engine/device/VertexBuffer.h"
#include "engine/device/VertexDeclaration.h"
#include "engine/render/Frustum.h"
#include "engine/render/OrthogonalCamera.h"
#include "engine/render/RenderEngine.h"
#include "platform/gx/GX.h"
#include "platform/gx/GXHost.h"
#include "platform/os/OSTime.h"

namespace {

using Usage = AttributeDescription::Usage;

// With 71 vertices a side the mesh has 5,041 vertices, so each vertex number fits a u16 index. Its
// 9,800 triangles need 29,400 indices, which also fit the 16-bit vertex count of GXBegin and of
// the display list. A value of 106 would need 66,150 and overflow that count.
constexpr u32 kGrid = 71;  // 70 x 70 cells x 2 = 9,800 triangles, about 10k
constexpr u32 kTriangles = (kGrid - 1) * (kGrid - 1) * 2;

// The device started once for the whole run, its lock held.
struct Device {
    Device() {
        StartBenchRenderDevice();
        camera = new OrthogonalCamera();
        camera->Update(0.0f);
        RenderEngine::Instance()->PushCamera(camera);
        RenderEngine::Instance()->ApplyMatrices();
        RenderStatesCache::Flush();
        // One colour channel, no texture coordinates and a single stage that passes the rasterised
        // colour through, so the mesh cases measure untextured triangles.
        GXSetNumChans(1);
        GXSetNumTexGens(0);
        GXSetNumTevStages(1);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
        GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
        RenderDevice::Instance()->GetBackBuffer()->BeginRender();
    }
    OrthogonalCamera* camera;
};

Device& TheDevice() {
    // Built on the first call, so a run filtered to the frustum or vertex description cases never
    // starts the device.
    static Device device;
    return device;
}

// A grid mesh of small triangles over 280 x 280 pixels.
struct Mesh {
    Mesh() {
        // The device has to be running before the buffers below are created and filled.
        TheDevice();
        VertexDescription d;
        d.Add(AttributeDescription(Usage::USAGE_POSITION, AttributeDescription::TYPE_FLOAT32, 3, 0, 0));
        d.Add(AttributeDescription(Usage::USAGE_COLOR, AttributeDescription::TYPE_UINT8, 4, 0, 0));
        vb = new VertexBuffer(d, kGrid * kGrid, VERTEX_BUFFER_USAGE_STATIC, false);
        vb->Lock(0, 0, VERTEX_BUFFER_LOCK_WRITE);
        AttributeStream<Vector3> pos = vb->GetAttributeStream<Vector3>(Usage::USAGE_POSITION, 0);
        AttributeStream<u32> color = vb->GetAttributeStream<u32>(Usage::USAGE_COLOR, 0);
        for (u32 y = 0; y < kGrid; ++y) {
            for (u32 x = 0; x < kGrid; ++x) {
                // Vertices stand 4 units apart, from 50 to 50 + 70 * 4 = 330 on both axes. The
                // copy in positions lets BM_MeshDirectGXBegin read plain memory instead of the
                // vertex buffer.
                positions.push_back(Vector3(50.0f + x * 4.0f, 50.0f + y * 4.0f, 0.5f));
                pos.Set(y * kGrid + x, positions.back());
                // The colour depends on the column alone, so the direct case can work it out again
                // from the index.
                color.Set(y * kGrid + x, 0x80A0C0FFu + x);
            }
        }
        vb->Unlock();
        for (u32 y = 0; y + 1 < kGrid; ++y) {
            for (u32 x = 0; x + 1 < kGrid; ++x) {
                // The cell's corners: a and b on row y, c and e below them. The first cell has a =
                // 0, b = 1, c = 71, e = 72 and gives the triangles 0, 1, 72 and 0, 72, 71.
                const u16 a = u16(y * kGrid + x), b = u16(a + 1), c = u16(a + kGrid), e = u16(c + 1);
                for (u16 i : {a, b, e, a, e, c}) indices.push_back(i);
            }
        }
        ib = new IndexBuffer(1, u32(indices.size()));
        ib->Lock(0, 0, INDEX_BUFFER_LOCK_WRITE);
        for (u32 i = 0; i < indices.size(); ++i) ib->SetIndex(i, indices[i]);
        ib->Unlock();
        // The same draw as a display list: opcode, count, then two 16-bit indices a vertex.
        const u32 bytes = 3 + u32(indices.size()) * 4;
        // The library takes display lists in whole 32-byte blocks at 32-byte aligned addresses.
        // Here 3 + 29,400 * 4 = 117,603 bytes round up to 117,632.
        listBytes = (bytes + 31) & ~31u;
        u8* list = new (MemoryAlignment{32}) u8[listBytes];
        // Zero is the no-operation opcode, so the 29 bytes of padding after the last vertex draw
        // nothing.
        std::memset(list, 0, listBytes);
        u32 n = 0;
        list[n++] = u8(GX_TRIANGLES);
        // The count goes high byte first, as the graphics processor reads it: 29,400 is 0x72D8,
        // written as 0x72, 0xD8.
        list[n++] = u8(indices.size() >> 8);
        list[n++] = u8(indices.size());
        for (u16 i : indices) {
            // Position and colour are indexed separately in the stream, but both use the same
            // vertex number here, so it is written twice.
            for (int attribute = 0; attribute < 2; ++attribute) {
                list[n++] = u8(i >> 8);
                list[n++] = u8(i);
            }
        }
        commands = new CommandBuffer(list, listBytes, true);
    }
    VertexBuffer* vb;
    IndexBuffer* ib;
    CommandBuffer* commands;
    u32 listBytes = 0;
    std::vector<u16> indices;
    std::vector<Vector3> positions;
};

Mesh& TheMesh() {
    static Mesh mesh;
    return mesh;
}

void BM_StateScopeAndFlush(benchmark::State& state) {
    TheDevice();
    for (auto _ : state) {
        RenderStatesBuffer scope;
        scope.Set(RenderState::CullMode, 0);
        scope.Set(RenderState::DepthWrite, 0);
        scope.Set(RenderState::BlendMode, 1);
        RenderStatesCache::Flush();
        // Giving the states up before the second flush leaves each pass with changes to write in
        // both directions, matching the two groups of three calls in BM_StateDirectGX.
        scope.Reset();
        RenderStatesCache::Flush();
    }
}
BENCHMARK(BM_StateScopeAndFlush);

// Reference: the same library calls made directly.
void BM_StateDirectGX(benchmark::State& state) {
    TheDevice();
    for (auto _ : state) {
        GXSetCullMode(GX_CULL_NONE);
        GXSetZMode(GX_TRUE, GX_LEQUAL, GX_FALSE);
        GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
        GXSetCullMode(GX_CULL_BACK);
        GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
        GXSetBlendMode(GX_BM_NONE, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    }
}
BENCHMARK(BM_StateDirectGX);

void BM_MeshU16Indices(benchmark::State& state) {
    Mesh& mesh = TheMesh();
    IndexedBufferDrawCall call;
    call.vertexBuffer = mesh.vb;
    call.indexBuffer = mesh.ib;
    call.primitiveType = GX_TRIANGLES;
    // Counted in triangles, not in indices: 9,800 here for 29,400 indices.
    call.primitiveCount = kTriangles;
    for (auto _ : state) {
        RenderDevice::Instance()->RenderPrimitives(call);
        // Waits until the graphics processor has finished, so the time covers the drawing and not
        // just the sending of commands.
        GXDrawDone();
    }
    state.SetItemsProcessed(state.iterations() * kTriangles);
}
BENCHMARK(BM_MeshU16Indices)->Unit(benchmark::kMillisecond);

void BM_MeshCommandBuffer(benchmark::State& state) {
    Mesh& mesh = TheMesh();
    CommandBufferDrawCall call;
    call.vertexBuffer = mesh.vb;
    // No index buffer or primitive type is given, since the display list carries both.
    call.commandBuffer = mesh.commands;
    for (auto _ : state) {
        RenderDevice::Instance()->RenderPrimitives(call);
        GXDrawDone();
    }
    state.SetItemsProcessed(state.iterations() * kTriangles);
}
BENCHMARK(BM_MeshCommandBuffer)->Unit(benchmark::kMillisecond);

// Reference: the same triangles written directly after GXBegin.
void BM_MeshDirectGXBegin(benchmark::State& state) {
    Mesh& mesh = TheMesh();
    for (auto _ : state) {
        // Attributes left enabled by an earlier descriptor would make the processor expect more
        // data per vertex and misread the stream.
        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
        GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
        // The count must equal the number of vertices written before GXEnd, each as a position and
        // then a colour, in descriptor order.
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, u16(mesh.indices.size()));
        for (u16 i : mesh.indices) {
            const Vector3& p = mesh.positions[i];
            GXPosition3f32(p.x, p.y, p.z);
            // An index is y * kGrid + x, so the remainder is the column: index 72 gives 1 and the
            // colour 0x80A0C100, as in the vertex buffer.
            GXColor1u32(0x80A0C0FFu + i % kGrid);
        }
        GXEnd();
        GXDrawDone();
        VertexDeclaration::InvalidateCache();  // the device's descriptor must be programmed again
    }
    state.SetItemsProcessed(state.iterations() * kTriangles);
}
BENCHMARK(BM_MeshDirectGXBegin)->Unit(benchmark::kMillisecond);

void BM_Present(benchmark::State& state) {
    TheDevice();
    BackBuffer* bb = RenderDevice::Instance()->GetBackBuffer();
    for (auto _ : state) bb->Present();
}
BENCHMARK(BM_Present)->Unit(benchmark::kMillisecond);

// Reference: the display copy alone, into the same frame buffer.
void BM_PresentReferenceCopyDisp(benchmark::State& state) {
    TheDevice();
    const u8* fb = RenderDevice::Instance()->GetBackBuffer()->GetFrameBuffer(0);
    for (auto _ : state) {
        // GX_TRUE also clears the embedded frame buffer after the copy.
        GXCopyDisp(const_cast<u8*>(fb), GX_TRUE);
        GXDrawDone();
    }
}
BENCHMARK(BM_PresentReferenceCopyDisp)->Unit(benchmark::kMillisecond);

std::vector<AxisAlignedBox> Boxes() {
    std::vector<AxisAlignedBox> boxes;
    for (int i = 0; i < 1024; ++i) {
        // Multiplying and taking the remainder scatters the boxes the same way on every run: box 1
        // starts at (-63, -47, 21), box 3 at (11, 59, 163).
        const float x = float((i * 37) % 200 - 100), y = float((i * 53) % 200 - 100), z = float((i * 71) % 300 - 50);
        boxes.push_back(AxisAlignedBox(Vector3(x, y, z), Vector3(x + 3, y + 3, z + 3)));
    }
    return boxes;
}

void BM_FrustumIntersects(benchmark::State& state) {
    Frustum f;
    f.FromViewProjectionMatrix(Matrix4::IDENTITY,
                               Matrix4Util::CreatePerspectiveProjection(0.8f, 1.333f, 0.5f, 200.0f));
    const std::vector<AxisAlignedBox> boxes = Boxes();
    size_t i = 0;
    for (auto _ : state) {
        // The mask wraps the index without a division. It relies on Boxes returning exactly 1,024
        // entries, a power of two.
        benchmark::DoNotOptimize(f.Intersects(boxes[i++ & 1023]));
    }
}
BENCHMARK(BM_FrustumIntersects);

// Reference: the plain test of all eight corners against the six planes.
void BM_FrustumEightCornersReference(benchmark::State& state) {
    Frustum f;
    f.FromViewProjectionMatrix(Matrix4::IDENTITY,
                               Matrix4Util::CreatePerspectiveProjection(0.8f, 1.333f, 0.5f, 200.0f));
    const std::vector<AxisAlignedBox> boxes = Boxes();
    size_t i = 0;
    for (auto _ : state) {
        const AxisAlignedBox& b = boxes[i++ & 1023];
        // 0 means inside all planes, 1 crossing at least one, 2 wholly outside.
        int result = 0;
        for (const Vector4& p : f.planes) {
            int inside = 0;
            for (int c = 0; c < 8; ++c) {
                // The bits of c choose minimum or maximum on each axis: c = 5 takes max.x, min.y
                // and max.z.
                const float x = c & 1 ? b.max.x : b.min.x, y = c & 2 ? b.max.y : b.min.y, z = c & 4 ? b.max.z : b.min.z;
                // The comparison applies to the whole sum and adds 0 or 1; a corner exactly on the
                // plane counts as inside.
                inside += p.x * x + p.y * y + p.z * z + p.w >= 0.0f;
            }
            // Eight corners behind one plane settle the answer, so the remaining planes are
            // skipped.
            if (inside == 0) {
                result = 2;
                break;
            }
            // No break here: a later plane may still have the whole box behind it and turn the 1
            // into a 2.
            if (inside < 8) result = 1;
        }
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_FrustumEightCornersReference);

// A vertex description built attribute by attribute, as the mesh builders
// do from a stored layout: linear in the attribute count (each Add grows the
// size by its own bytes). The complexity row reads N^2 when every Add
// recounts the whole list.
void BM_VertexDescriptionAdd(benchmark::State& state) {
    const unsigned n = unsigned(state.range(0));
    const AttributeDescription byte(Usage::USAGE_NONE, AttributeDescription::TYPE_UINT8, 1, 0, 0);
    for (auto _ : state) {
        VertexDescription d;
        for (unsigned i = 0; i < n; ++i) d.Add(byte);
        benchmark::DoNotOptimize(d.GetVertexSize());
    }
    state.SetComplexityN(state.range(0));
}
// Runs 1,024, 4,096, 16,384 and 65,536 attributes; Complexity without an argument picks the curve
// that fits the times best.
BENCHMARK(BM_VertexDescriptionAdd)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity();

}  // namespace
