// One mesh drawn by 8-bit indices, 16-bit indices and a command buffer gives
// the same pixels; draws the device must refuse draw nothing.
#include <gtest/gtest.h>

#include <vector>

#include "base/memory/MemoryAlignment.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/CommandBuffer.h"
#include "engine/device/IndexBuffer.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/device/RenderStatesCache.h"
#include "engine/device/VertexBuffer.h"
#include "engine/render/OrthogonalCamera.h"
#include "tests/engine/device/DeviceTestSupport.h"

namespace {

using Usage = AttributeDescription::Usage;

// Keeps one six-vertex buffer that the tests draw in different ways by choosing indices into it.
// Draw uses whatever the member vb points at, so a test that swaps in another buffer must put the
// original back before it ends: TearDown releases vb.
class IndexedDrawTest : public devicetest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        VertexDescription d;
        // The order of the two attributes matters to the hand-written command lists below, which
        // give each vertex a position index first and a colour index second.
        d.Add(AttributeDescription(Usage::USAGE_POSITION, AttributeDescription::TYPE_FLOAT32, 3, 0, 0));
        d.Add(AttributeDescription(Usage::USAGE_COLOR, AttributeDescription::TYPE_UINT8, 4, 0, 0));
        // Vertices 0 and 1 lie off screen; 2 to 5 are a quad with one colour per corner.
        vb = new VertexBuffer(d, 6, VERTEX_BUFFER_USAGE_STATIC, false);
        vb->Lock(0, 0, VERTEX_BUFFER_LOCK_WRITE);
        AttributeStream<Vector3> pos = vb->GetAttributeStream<Vector3>(Usage::USAGE_POSITION, 0);
        AttributeStream<u32> color = vb->GetAttributeStream<u32>(Usage::USAGE_COLOR, 0);
        const float corners[6][2] = {{-500, -500}, {-400, -500}, {100, 100}, {200, 100}, {200, 180}, {100, 180}};
        const u32 colors[6] = {0, 0, 0xFF0000FFu, 0x00FF00FFu, 0x0000FFFFu, 0xFFFF00FFu};
        for (u32 i = 0; i < 6; ++i) {
            pos.Set(i, Vector3(corners[i][0], corners[i][1], 0.5f));
            color.Set(i, colors[i]);
        }
        vb->Unlock();
        camera = new OrthogonalCamera();
        camera->Update(0.0f);
        RenderEngine::Instance()->PushCamera(camera);
        RenderEngine::Instance()->ApplyMatrices();
        PassColor();
        states.Set(RenderState::CullMode, s32(GX_CULL_NONE));
        // Setting a state only changes the cached value. The flush sends it to the library, and
        // without culling the quad is drawn whichever way its triangles wind.
        RenderStatesCache::Flush();
        RenderDevice::Instance()->GetBackBuffer()->BeginRender();
    }
    // The camera is popped before it is deleted, so the engine is not left holding a dead pointer.
    // The base class comes last because it gives up the device lock and shuts the device down.
    void TearDown() override {
        states.Reset();
        RenderEngine::Instance()->PopCamera();
        delete camera;
        vb->RemoveReference();
        DeviceTest::TearDown();
    }

    // Flags 3 clear colour and depth together, so neither the pixels nor the depth of an earlier
    // draw can affect the next picture.
    void ClearPicture() { RenderDevice::Instance()->Clear(3, ColorRGBA::BLACK, 1.0f, 0); }

    // Samples every third pixel of a box that reaches about 10 pixels beyond the quad on each
    // side: 40 columns by 34 rows, 1,360 values. Alpha is dropped, and anything drawn outside the
    // box goes unnoticed.
    std::vector<u32> Pixels() {
        std::vector<u32> out;
        for (u32 y = 90; y < 190; y += 3) {
            for (u32 x = 90; x < 210; x += 3) {
                const GXColor c = GXHostReadEfbColor(x, y);
                out.push_back(u32(c.r) << 16 | u32(c.g) << 8 | c.b);
            }
        }
        return out;
    }

    // Format 0 stores 8-bit indices and format 1 stores 16-bit ones; the tests also pass 2 as a
    // format that cannot be drawn. The caller deletes the result.
    static IndexBuffer* Indices(unsigned format, std::vector<u32> values) {
        IndexBuffer* ib = new IndexBuffer(format, unsigned(values.size()));
        ib->Lock(0, 0, INDEX_BUFFER_LOCK_WRITE);
        for (u32 i = 0; i < values.size(); ++i) ib->SetIndex(i, values[i]);
        ib->Unlock();
        return ib;
    }

    // Triangles use three indices per primitive, so the draw reads 3 x primitives indices from
    // first on, and base is added to each index read.
    void Draw(IndexBuffer* ib, u32 base, u32 first, u32 primitives) {
        IndexedBufferDrawCall call;
        call.vertexBuffer = vb;
        call.indexBuffer = ib;
        call.primitiveType = GX_TRIANGLES;
        call.baseIndex = base;
        call.firstIndex = first;
        call.primitiveCount = primitives;
        RenderDevice::Instance()->RenderPrimitives(call);
    }

    VertexBuffer* vb = nullptr;
    OrthogonalCamera* camera = nullptr;
    RenderStatesBuffer states;
};

}  // namespace

TEST_F(IndexedDrawTest, U8U16AndCommandBufferGiveTheSamePixels) {
    ClearPicture();
    const std::vector<u32> empty = Pixels();

    IndexBuffer* u16 = Indices(1, {2, 3, 4, 2, 4, 5});
    Draw(u16, 0, 0, 2);
    const std::vector<u32> byU16 = Pixels();
    // The reference picture must differ from the cleared one; otherwise the comparisons below
    // would also pass if all three ways drew nothing.
    EXPECT_NE(empty, byU16);
    const GXColor inside = GXHostReadEfbColor(150, 140);
    EXPECT_GT(int(inside.r) + inside.g + inside.b, 200);

    ClearPicture();
    // With base 2, {0, 1, 2, 0, 2, 3} becomes {2, 3, 4, 2, 4, 5}, the same vertices as the 16-bit
    // buffer. If the base were ignored, the off-screen vertices 0 and 1 would change the picture.
    IndexBuffer* small = Indices(0, {0, 1, 2, 0, 2, 3});
    Draw(small, 2, 0, 2);  // the base index moves them onto the quad
    EXPECT_EQ(byU16, Pixels());

    ClearPicture();
    // Display lists need 32-byte alignment and a length that is a multiple of 32. The content
    // takes 3 header bytes plus 6 vertices of 4 bytes, 27 in all, and the zeros after it are
    // no-operations.
    u8* list = new (MemoryAlignment{32}) u8[64];
    std::memset(list, 0, 64);
    u32 n = 0;
    list[n++] = u8(GX_TRIANGLES);
    // The vertex count is 16 bits with the high byte first, as are the indices that follow, so
    // each small value is written as a zero and then the value.
    list[n++] = 0;
    list[n++] = 6;
    for (u8 v : {2, 3, 4, 2, 4, 5}) {
        for (int attribute = 0; attribute < 2; ++attribute) {
            list[n++] = 0;
            list[n++] = v;
        }
    }
    CommandBuffer* commands = new CommandBuffer(list, 64, true);
    CommandBufferDrawCall call;
    call.vertexBuffer = vb;
    call.commandBuffer = commands;
    RenderDevice::Instance()->RenderPrimitives(call);
    EXPECT_EQ(byU16, Pixels());
    EXPECT_EQ(0u, GXHostGetError());

    delete commands;
    delete small;
    delete u16;
}

// The picture is not cleared between the draws, so if one of them did draw, the later comparisons
// would fail too. Look at the first failure.
TEST_F(IndexedDrawTest, RefusedDrawsDrawNothing) {
    ClearPicture();
    const std::vector<u32> empty = Pixels();
    IndexBuffer* u16 = Indices(1, {2, 3, 4, 2, 4, 5});
    Draw(u16, 0, 1, 2);  // one index past the end
    EXPECT_EQ(empty, Pixels());
    Draw(u16, 0, 0, 3);  // nine indices of six
    EXPECT_EQ(empty, Pixels());
    IndexBuffer* odd = Indices(2, {2, 3, 4, 2, 4, 5});  // neither 8- nor 16-bit
    Draw(odd, 0, 0, 2);
    EXPECT_EQ(empty, Pixels());
    // Every index is between 2 and 5 and the buffer is long enough, so only the count can be the
    // reason for refusal. Cut to 16 bits, 65,538 would become 2.
    IndexBuffer* many = new IndexBuffer(1, 65538);
    many->Lock(0, 0, INDEX_BUFFER_LOCK_WRITE);
    for (u32 i = 0; i < 65538; ++i) many->SetIndex(i, 2 + i % 4);
    many->Unlock();
    Draw(many, 0, 0, 21846);  // 65,538 vertices: more than one draw can take
    EXPECT_EQ(empty, Pixels());
    RenderDevice* device = RenderDevice::Instance();
    device->RenderPrimitives(DrawCall{});
    device->RenderPrimitives(BufferDrawCall{});
    device->RenderPrimitives(IndexedDrawCall{});
    EXPECT_EQ(empty, Pixels());
    EXPECT_EQ(0u, GXHostGetError());
    delete many;
    delete odd;
    delete u16;
}

// A vertex of 256 bytes is refused: the buffer has no storage, and every way
// of drawing it draws nothing.
TEST_F(IndexedDrawTest, ARefusedVertexBufferDrawsNothing) {
    VertexDescription wide;
    wide.Add(AttributeDescription(Usage::USAGE_POSITION, AttributeDescription::TYPE_FLOAT32, 3, 0, 0));
    // 61 floats take 244 bytes, which with the 12 bytes of the position makes exactly 256, one
    // more than an 8-bit stride can hold.
    wide.Add(AttributeDescription(Usage::USAGE_NONE, AttributeDescription::TYPE_FLOAT32, 61, 0, 0));
    VertexBuffer* refused = new VertexBuffer(wide, 6, VERTEX_BUFFER_USAGE_STATIC, true);
    ASSERT_FALSE(refused->IsValid());
    const AttributeStream<Vector3> pos = refused->GetAttributeStream<Vector3>(Usage::USAGE_POSITION, 0);
    EXPECT_EQ(nullptr, pos.data);
    EXPECT_EQ(0u, pos.count);
    refused->SwapBuffers();

    ClearPicture();
    const std::vector<u32> empty = Pixels();
    IndexBuffer* u8s = Indices(0, {2, 3, 4, 2, 4, 5});
    IndexBuffer* u16s = Indices(1, {2, 3, 4, 2, 4, 5});
    VertexBuffer* drawable = vb;
    // Draw takes its vertex buffer from the member, so the refused one is swapped in for the
    // indexed draws. Nothing before the restore can leave the test early.
    vb = refused;
    Draw(u8s, 0, 0, 2);
    Draw(u16s, 0, 0, 2);
    // The zeroed array already holds index 0 for both attributes of the three vertices: 3 + 3 x 4
    // = 15 bytes of the 32 are used.
    u8* list = new (MemoryAlignment{32}) u8[32]();
    list[0] = u8(GX_TRIANGLES);
    list[2] = 3;
    CommandBuffer* commands = new CommandBuffer(list, 32, true);
    CommandBufferDrawCall call;
    call.vertexBuffer = refused;
    call.commandBuffer = commands;
    RenderDevice::Instance()->RenderPrimitives(call);
    vb = drawable;
    EXPECT_EQ(empty, Pixels());
    EXPECT_EQ(0u, GXHostGetError());
    delete commands;
    delete u16s;
    delete u8s;
    refused->RemoveReference();
}

TEST_F(IndexedDrawTest, IndicesAreBigEndianInMemory) {
    IndexBuffer* ib = Indices(1, {0x1234, 0x00FF});
    ib->Lock(0, 0, INDEX_BUFFER_LOCK_READ);
    const u8* p = ib->GetLockedData();
    EXPECT_EQ(0x12, p[0]);
    EXPECT_EQ(0x34, p[1]);
    EXPECT_EQ(0x00, p[2]);
    EXPECT_EQ(0xFF, p[3]);
    EXPECT_EQ(0x1234u, ib->GetIndex(0));
    ib->Unlock();
    // The buffer holds indices 0 and 1, and this range would need 1 and 2. The failed lock leaves
    // a locked count of 0 and needs no Unlock.
    EXPECT_FALSE(ib->Lock(1, 2, INDEX_BUFFER_LOCK_READ));  // past the end
    EXPECT_EQ(0u, ib->GetLockedCount());
    delete ib;
}

#ifndef NDEBUG
// A plain TEST is used because the fixture would already hold the lock. The check exists only
// where asserts are compiled in.
TEST(RenderDeviceDeathTest, ClearWithoutTheLockAsserts) {
    EXPECT_DEATH(RenderDevice::Instance()->Clear(3, ColorRGBA::BLACK, 1.0f, 0), "device lock");
}
#endif
