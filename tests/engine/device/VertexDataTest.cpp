/*
 * Checks vertex data from its description to the calls that bind it. A description sums sizes and
 * offsets, a declaration turns it into library formats, a stream reads and writes one attribute
 * inside the interleaved bytes, and the buffers own the storage and guard it with locks. The
 * buffer tests follow the order of use: lock, take a stream, write, unlock, bind. They also cover
 * waiting for a queued draw, the record of what is currently bound, and sizes too large to accept.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/device/AttributeStream.h"
#include "engine/device/IndexBuffer.h"
#include "engine/device/VertexBuffer.h"
#include "engine/device/VertexDeclaration.h"
#include "tests/engine/device/DeviceTestSupport.h"

namespace {

using Usage = AttributeDescription::Usage;
using A = AttributeDescription;

A Attr(Usage usage, A::Type type, unsigned count, unsigned index = 0) { return A(usage, type, count, index, 0); }

// The layout shared by most tests here: 12 bytes of position, 12 of normal and 4 of colour make
// 28, with offsets 0, 12 and 24.
VertexDescription PositionNormalColor() {
    VertexDescription d;
    d.Add(Attr(Usage::USAGE_POSITION, A::TYPE_FLOAT32, 3));
    d.Add(Attr(Usage::USAGE_NORMAL, A::TYPE_FLOAT32, 3));
    d.Add(Attr(Usage::USAGE_COLOR, A::TYPE_UINT8, 4));
    return d;
}

}  // namespace

TEST(VertexDescriptionTest, LayoutTable) {
    const VertexDescription d = PositionNormalColor();
    EXPECT_EQ(28u, d.GetVertexSize());
    EXPECT_EQ(0u, d.GetAttributeOffset(Usage::USAGE_POSITION, 0));
    EXPECT_EQ(12u, d.GetAttributeOffset(Usage::USAGE_NORMAL, 0));
    EXPECT_EQ(24u, d.GetAttributeOffset(Usage::USAGE_COLOR, 0));
    // The answer equals the offset of the first attribute, so 0 alone does not tell whether an
    // attribute exists; HasAttribute does.
    EXPECT_EQ(0u, d.GetAttributeOffset(Usage::USAGE_TEXCOORD, 0));  // absent

    struct Case {
        A::Type type;
        unsigned size;
    };
    // The last case is a number that matches none of the types before it and has to count as 0
    // bytes.
    for (const Case& c : {Case{A::TYPE_FLOAT32, 4}, Case{A::TYPE_UINT8, 1}, Case{A::TYPE_INT8, 1},
                          Case{A::TYPE_UINT16, 2}, Case{A::TYPE_INT16, 2}, Case{A::TYPE_UINT32, 4},
                          Case{A::TYPE_INT32, 4}, Case{A::Type(7), 0}}) {
        EXPECT_EQ(c.size, Attr(Usage::USAGE_POSITION, c.type, 1).GetTypeSize()) << c.type;
    }

    // Two usages appear twice, with sizes 8, 16, 4 and 4. Texture coordinate 1 starts at 8 + 16 =
    // 24; once both bone weights are removed the size is 8 + 4 = 12 and that offset falls to 8.
    VertexDescription twice;
    twice.Add(Attr(Usage::USAGE_TEXCOORD, A::TYPE_FLOAT32, 2, 0));
    twice.Add(Attr(Usage::USAGE_BONE_WEIGHTS, A::TYPE_FLOAT32, 4));
    twice.Add(Attr(Usage::USAGE_TEXCOORD, A::TYPE_INT16, 2, 1));
    twice.Add(Attr(Usage::USAGE_BONE_WEIGHTS, A::TYPE_UINT8, 4));
    EXPECT_EQ(8u + 16u + 4u + 4u, twice.GetVertexSize());
    EXPECT_EQ(24u, twice.GetAttributeOffset(Usage::USAGE_TEXCOORD, 1));
    twice.RemoveAttributes(Usage::USAGE_NORMAL);  // absent: nothing changes
    EXPECT_EQ(32u, twice.GetVertexSize());
    twice.RemoveAttributes(Usage::USAGE_BONE_WEIGHTS);
    EXPECT_EQ(12u, twice.GetVertexSize());
    ASSERT_EQ(2u, twice.GetAttributeCount());
    // The attributes that stay keep their order and their usage index; the second texture
    // coordinate is still number 1, not renumbered.
    EXPECT_EQ(1u, twice.GetAttribute(1).usageIndex);
    EXPECT_EQ(8u, twice.GetAttributeOffset(Usage::USAGE_TEXCOORD, 1));
    EXPECT_FALSE(twice.HasAttribute(Usage::USAGE_BONE_WEIGHTS));
    EXPECT_TRUE(twice.HasAttribute(Usage::USAGE_TEXCOORD));
}

// Adding attributes one by one sums the size once. The cost itself is
// measured where it can show: bench_render's BM_VertexDescriptionAdd, whose
// complexity row reads N^2 for a recount at every Add.
TEST(VertexDescriptionTest, ALongDescriptionAddsUpOnce) {
    VertexDescription d;
    // Even entries take two bytes and odd ones take one, so each pair adds three.
    for (unsigned i = 0; i < 200000; ++i) d.Add(Attr(Usage::USAGE_NONE, i % 2 ? A::TYPE_UINT8 : A::TYPE_INT16, 1));
    EXPECT_EQ(200000u, d.GetAttributeCount());
    EXPECT_EQ(100000u * 3u, d.GetVertexSize());
    // A full recount must agree with the sum kept while adding.
    d.UpdateVertexSize();
    EXPECT_EQ(100000u * 3u, d.GetVertexSize());
}

// Only an empty description answers with the default attribute, whose usage is -1. Asking one that
// has attributes for an absent one asserts, as the next test shows.
TEST(VertexDescriptionTest, AttributeOfAnEmptyDescriptionIsTheDefault) {
    const VertexDescription empty;
    EXPECT_EQ(-1, empty.GetAttributeDescription(Usage::USAGE_POSITION, 0).usage);
    const VertexDescription d = PositionNormalColor();
    EXPECT_EQ(4u, d.GetAttributeDescription(Usage::USAGE_COLOR, 0).count);
}

#ifndef NDEBUG
TEST(VertexDescriptionDeathTest, AbsentAttributeAsserts) {
    const VertexDescription d = PositionNormalColor();
    EXPECT_DEATH(d.GetAttributeDescription(Usage::USAGE_TEXCOORD, 3), "does not have");
}
#endif

TEST(VertexDeclarationTest, ComponentTables) {
    struct Case {
        A attribute;
        u32 count, type;
    };
    // For positions, three components give count 1 and two give 0. The types follow the storage:
    // unsigned and signed bytes are 0 and 1, unsigned and signed shorts 2 and 3, floats 4. Normals
    // have no unsigned form and fall back to 0. Colours use their own numbers: four bytes, or one
    // 32-bit value, give type 5 with count 1, and three bytes give type 1 with count 0.
    const Case cases[] = {
        {Attr(Usage::USAGE_POSITION, A::TYPE_FLOAT32, 3), 1, 4}, {Attr(Usage::USAGE_POSITION, A::TYPE_INT16, 2), 0, 3},
        {Attr(Usage::USAGE_POSITION, A::TYPE_UINT8, 4), 0, 0},   {Attr(Usage::USAGE_NORMAL, A::TYPE_INT8, 3), 0, 1},
        {Attr(Usage::USAGE_NORMAL, A::TYPE_UINT16, 3), 0, 0},    {Attr(Usage::USAGE_NBT, A::TYPE_FLOAT32, 3), 1, 4},
        {Attr(Usage::USAGE_NBT, A::TYPE_FLOAT32, 9), 0, 4},      {Attr(Usage::USAGE_TEXCOORD, A::TYPE_UINT16, 1), 0, 2},
        {Attr(Usage::USAGE_TEXCOORD, A::TYPE_INT8, 2), 1, 1},    {Attr(Usage::USAGE_COLOR, A::TYPE_UINT32, 1), 1, 5},
        {Attr(Usage::USAGE_COLOR, A::TYPE_UINT8, 3), 0, 1},      {Attr(Usage::USAGE_COLOR, A::TYPE_UINT8, 4), 1, 5},
        {Attr(Usage::USAGE_COLOR, A::TYPE_UINT16, 1), 0, 0},     {Attr(Usage::USAGE_BONE_INDICES, A::TYPE_UINT8, 4), 0, 0},
    };
    // An empty description is enough, since both lookups take the attribute they judge as an
    // argument.
    const VertexDeclaration declaration{VertexDescription()};
    for (const Case& c : cases) {
        EXPECT_EQ(c.count, declaration.GetComponentCount(c.attribute)) << c.attribute.usage << " " << c.attribute.type;
        EXPECT_EQ(c.type, declaration.GetComponentType(c.attribute)) << c.attribute.usage << " " << c.attribute.type;
    }
    // The middle attribute has no usage. It still takes its four bytes, which puts the texture
    // coordinate at 12 + 4 = 16, but it is not drawn and no library call mentions it.
    VertexDescription d;
    d.Add(Attr(Usage::USAGE_POSITION, A::TYPE_FLOAT32, 3));
    d.Add(Attr(Usage::USAGE_NONE, A::TYPE_UINT8, 4));
    d.Add(Attr(Usage::USAGE_TEXCOORD, A::TYPE_FLOAT32, 2, 2));
    const VertexDeclaration withGap(d);
    EXPECT_EQ(15u, withGap.GetAttribute(2).attribute);  // texture coordinate 2
    EXPECT_EQ(16u, withGap.GetAttribute(2).offset);
    EXPECT_FALSE(withGap.GetAttribute(1).drawn);
    GXHostStartRecording();
    withGap.Bind(GX_INDEX16);
    // Adds nothing to the recording, because the declaration is already the active one; the list
    // below holds a single set of calls.
    withGap.Bind(GX_INDEX16);
    GXHostStopRecording();
    const std::vector<std::string> want = {"GXClearVtxDesc()", "GXSetVtxDesc(9, 3)", "GXSetVtxAttrFmt(0, 9, 1, 4, 0)",
                                           "GXSetVtxDesc(15, 3)", "GXSetVtxAttrFmt(0, 15, 1, 4, 0)"};
    EXPECT_EQ(want, GXHostTakeRecording());
}

TEST(AttributeStreamTest, ElementsAreBigEndianPerComponent) {
    alignas(4) u8 bytes[32] = {};
    // The arguments are the base, the offset of the first element, the count, the stride and the
    // bytes per element. 1.0f is 3F 80 00 00 with the high byte first.
    AttributeStream<Vector3> v(bytes, 0, 2, 16, 12);
    v.Set(0, Vector3(1.0f, 2.0f, -3.0f));
    const u8 want[12] = {0x3F, 0x80, 0, 0, 0x40, 0, 0, 0, 0xC0, 0x40, 0, 0};
    EXPECT_EQ(0, std::memcmp(want, bytes, 12));
    EXPECT_EQ(-3.0f, v.Get(0).z);
    AttributeStream<u16> s(bytes, 12, 2, 16, 2);
    // Element 1 lies at 12 + 16 = 28, so the high byte goes to 28 and the low byte to 29.
    s.Set(1, 0x1234);
    EXPECT_EQ(0x12, bytes[28]);
    EXPECT_EQ(0x34, bytes[29]);
    AttributeStream<s8> b(bytes, 13, 1, 16, 1);
    b.Set(0, -2);
    EXPECT_EQ(0xFE, bytes[13]);
    // Eight bytes per element leave room for x and y only, at 16 to 23.
    AttributeStream<Vector4> narrow(bytes, 16, 1, 16, 8);  // two components stored
    narrow.Set(0, Vector4(1, 1, 1, 1));
    EXPECT_EQ(0, bytes[24]);  // the third component is not written
}

TEST(AttributeStreamTest, FillCopiesTheShorterCount) {
    u8 source[4 * 8];
    u8 target[3 * 4] = {};
    // Each byte holds its own index, so a value shows where it came from: element 0 of the stream
    // at offset 4 reads bytes 4 to 7, and element 2 reads bytes 20 to 23, 0x14 to 0x17.
    for (u32 i = 0; i < sizeof source; ++i) source[i] = u8(i);
    AttributeStream<u32> from(source, 4, 4, 8, 4);
    AttributeStream<u32> to(target, 0, 3, 4, 4);
    to.Fill(from);  // four elements into three
    EXPECT_EQ(0x04050607u, to.Get(0));
    EXPECT_EQ(0x14151617u, to.Get(2));
    AttributeStream<u32> longer(source, 0, 4, 8, 4);
    AttributeStream<u32> shortSource(target, 0, 1, 4, 4);
    // One element into four: only the first changes, and the second keeps source bytes 8 to 11.
    longer.Fill(shortSource);
    EXPECT_EQ(0x04050607u, longer.Get(0));
    EXPECT_EQ(0x08090A0Bu, longer.Get(1));  // untouched
}

class VertexBufferTest : public devicetest::DeviceTest {};

TEST_F(VertexBufferTest, LocksAndStreams) {
    VertexBuffer* vb = new VertexBuffer(PositionNormalColor(), 10, VERTEX_BUFFER_USAGE_DYNAMIC, false);
    // A count of 0 locks everything from the start vertex to the end, here 10 vertices of 28
    // bytes.
    ASSERT_TRUE(vb->Lock(0, 0, VERTEX_BUFFER_LOCK_WRITE));
    EXPECT_EQ(10u, vb->GetLockedCount());
    EXPECT_EQ(280u, vb->GetCurrent()->GetLockedSize());
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(vb->GetCurrent()->GetData()) % 32);
    // Reads the four colour bytes as one 32-bit element; the stride stays that of the whole
    // vertex.
    AttributeStream<u32> color = vb->GetAttributeStream<u32>(Usage::USAGE_COLOR, 0);
    EXPECT_EQ(10u, color.count);
    EXPECT_EQ(28u, color.stride);
    EXPECT_EQ(4u, color.elementSize);
    color.Set(9, 0xAABBCCDDu);
    vb->Unlock();
    // Vertex 9 has its colour at 9 x 28 + 24 = 276, the last four bytes of the 280, with the high
    // byte first.
    EXPECT_EQ(0xAA, vb->GetCurrent()->GetData()[9 * 28 + 24]);
    EXPECT_EQ(0u, vb->GetAttributeStream<u32>(Usage::USAGE_COLOR, 0).count);  // unlocked: empty

    ASSERT_TRUE(vb->Lock(8, 2, VERTEX_BUFFER_LOCK_READ));
    // The stream starts at the first locked vertex, 8, so one stride further is the colour of
    // vertex 9 written above.
    EXPECT_EQ(0xAA, vb->GetAttributeStream<u8>(Usage::USAGE_COLOR, 0).data[28]);
    vb->Unlock();
    EXPECT_FALSE(vb->Lock(8, 3, VERTEX_BUFFER_LOCK_WRITE));  // past the end
    EXPECT_FALSE(vb->Lock(11, 0, VERTEX_BUFFER_LOCK_READ));
    // A refused lock leaves no range behind.
    EXPECT_EQ(0u, vb->GetLockedCount());

    VertexBufferImpl* single = vb->GetCurrent();
    // With a single buffer there is nothing to swap to, so the current one stays. The doubled
    // buffer below alternates and is back at the first after two swaps.
    vb->SwapBuffers();
    EXPECT_EQ(single, vb->GetCurrent());
    vb->RemoveReference();

    VertexBuffer* twice = new VertexBuffer(PositionNormalColor(), 4, VERTEX_BUFFER_USAGE_DYNAMIC, true);
    VertexBufferImpl* first = twice->GetCurrent();
    twice->SwapBuffers();
    EXPECT_NE(first, twice->GetCurrent());
    twice->SwapBuffers();
    EXPECT_EQ(first, twice->GetCurrent());
    twice->RemoveReference();
}

// Commands are deferred, so the draw stays queued until the processor is run by hand. Reading data
// the draw also reads is harmless and returns at once; writing could change it under the draw and
// has to wait.
TEST_F(VertexBufferTest, ReadLockDoesNotWaitWriteLockDoes) {
    VertexBuffer* vb = new VertexBuffer(PositionNormalColor(), 4, VERTEX_BUFFER_USAGE_DYNAMIC, false);
    GXHostSetDeferred(true);
    vb->GetCurrent()->Bind(vb->GetDescription(), GX_INDEX16);
    vb->GetCurrent()->Unbind();  // a draw that reads it is queued
    ASSERT_TRUE(vb->Lock(0, 0, VERTEX_BUFFER_LOCK_READ));
    vb->Unlock();
    std::atomic<bool> locked{false};
    // Runs on its own thread because the lock blocks, and this thread is the one that must run the
    // processor to release it.
    std::thread writer([&] {
        vb->Lock(0, 0, VERTEX_BUFFER_LOCK_WRITE);
        locked = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(locked);
    GXHostRunProcessor();
    // Only after the join is it certain that the lock was taken, so the check and the Unlock come
    // after it.
    writer.join();
    EXPECT_TRUE(locked);
    vb->Unlock();
    vb->RemoveReference();
}

TEST_F(VertexBufferTest, ArraysAreSetOnceAndNeverStaleAfterDestruction) {
    // Binds the buffer and counts the array calls it makes: one for each of the three attributes
    // when the buffer is not active, none when it is.
    auto bindCalls = [](VertexBuffer* vb) {
        GXHostStartRecording();
        vb->GetCurrent()->Bind(vb->GetDescription(), GX_INDEX8);
        GXHostStopRecording();
        size_t arrays = 0;
        for (const std::string& call : GXHostTakeRecording()) arrays += call.rfind("GXSetArray", 0) == 0;
        return arrays;
    };
    VertexBuffer* a = new VertexBuffer(PositionNormalColor(), 4, VERTEX_BUFFER_USAGE_STATIC, false);
    EXPECT_EQ(3u, bindCalls(a));
    EXPECT_EQ(0u, bindCalls(a));  // already active
    a->RemoveReference();
    // Binding is skipped when the buffer is already the active one, judged by its address. If
    // destruction left the pointer set, a new buffer at the same address would be skipped too and
    // its arrays never programmed.
    EXPECT_EQ(nullptr, VertexBufferImpl::activeBuffer);
    EXPECT_EQ(nullptr, VertexDeclaration::activeDeclaration.load());
    // A new buffer, perhaps at the same address, programs its arrays again.
    VertexBuffer* b = new VertexBuffer(PositionNormalColor(), 4, VERTEX_BUFFER_USAGE_STATIC, false);
    EXPECT_EQ(3u, bindCalls(b));
    b->RemoveReference();
}

TEST_F(VertexBufferTest, OversizedVertexIsRefused) {
    // Twelve bytes and 61 floats make 12 + 244 = 256, one more than the largest stride accepted;
    // the 255 bytes further down pass.
    VertexDescription wide;
    wide.Add(Attr(Usage::USAGE_POSITION, A::TYPE_FLOAT32, 3));
    wide.Add(Attr(Usage::USAGE_NONE, A::TYPE_FLOAT32, 61));  // 256 bytes in all
    VertexBuffer* vb = new VertexBuffer(wide, 4, VERTEX_BUFFER_USAGE_STATIC, false);
    EXPECT_FALSE(vb->IsValid());
    EXPECT_FALSE(vb->Lock(0, 0, VERTEX_BUFFER_LOCK_WRITE));
    vb->RemoveReference();

    VertexDescription fits;
    fits.Add(Attr(Usage::USAGE_POSITION, A::TYPE_FLOAT32, 3));
    fits.Add(Attr(Usage::USAGE_NONE, A::TYPE_UINT8, 243));  // 255 bytes
    VertexBuffer* ok = new VertexBuffer(fits, 4, VERTEX_BUFFER_USAGE_STATIC, false);
    EXPECT_TRUE(ok->IsValid());
    ok->RemoveReference();

    // Separate arrays: each element on its own must fit the stride.
    u8 positions[12 * 4] = {};
    // The same description is valid here because each attribute has its own array and its own
    // stride, 12 and 244. A single attribute of 64 floats is 256 bytes and is refused even so.
    VertexBuffer* arrays =
        new VertexBuffer(wide, 4, VERTEX_BUFFER_USAGE_STATIC, std::vector<u8*>{positions, positions});
    EXPECT_TRUE(arrays->IsValid());  // 12 and 244 bytes
    arrays->RemoveReference();
    VertexDescription huge;
    huge.Add(Attr(Usage::USAGE_NONE, A::TYPE_FLOAT32, 64));
    VertexBuffer* refused = new VertexBuffer(huge, 4, VERTEX_BUFFER_USAGE_STATIC, std::vector<u8*>{positions});
    EXPECT_FALSE(refused->IsValid());
    refused->RemoveReference();
}

// Counts whose byte size wraps 32 bits: 16,843,010 vertices of 255 bytes are
// 2^32 + 254 bytes, 2^31 + 16 16-bit indices 2^32 + 32. Wrapped, the storage
// was a few bytes and every range check passed against the full count.
TEST_F(VertexBufferTest, ByteSizesBeyond32BitsAreRefused) {
    // The widest vertex still accepted, so the refusal below comes from the count alone.
    VertexDescription widest;
    widest.Add(Attr(Usage::USAGE_POSITION, A::TYPE_FLOAT32, 3));
    widest.Add(Attr(Usage::USAGE_NONE, A::TYPE_UINT8, 243));  // 255 bytes
    VertexBuffer* vb = new VertexBuffer(widest, 16843010u, VERTEX_BUFFER_USAGE_STATIC, false);
    EXPECT_FALSE(vb->IsValid());
    EXPECT_FALSE(vb->Lock(0, 0, VERTEX_BUFFER_LOCK_WRITE));
    // 16843000 + 10 is exactly the count asked for, so a check against that count would let this
    // range through.
    EXPECT_FALSE(vb->Lock(16843000u, 10, VERTEX_BUFFER_LOCK_WRITE));
    EXPECT_EQ(0u, vb->GetLockedCount());
    vb->RemoveReference();

    const IndexBuffer refused(1, 0x80000010u);
    // A refused index buffer keeps a count of 0. The next range, 0x80000000 + 16, would end
    // exactly at the requested count and must fail as well.
    EXPECT_EQ(0u, refused.GetIndexCount());
    EXPECT_FALSE(refused.Lock(0x80000000u, 16, INDEX_BUFFER_LOCK_WRITE));
    // Unlike the refused vertex buffer, an empty index buffer can be locked from 0; the range then
    // holds no index.
    ASSERT_TRUE(refused.Lock(0, 0, INDEX_BUFFER_LOCK_WRITE));
    EXPECT_EQ(0u, refused.GetLockedCount());
    refused.SetIndex(100, 7);  // outside the (empty) range: ignored
    refused.Unlock();
}
