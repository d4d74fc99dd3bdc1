/*
 * Draws quads, strips and bitmap lists through the movie renderer and reads single pixels back
 * from the frame buffer to check blending, masks, texturing and the answers to bad input. A test
 * usually sets the pixel handling first, since that picks the blend mode, then draws, then
 * compares pixels and the renderer's getters. The target's ends and begins counters show when a
 * draw interrupted rendering to copy the picture. The render state stack must be as deep after
 * drawing as the fixture found it. Colours of vertices are given as alpha, blue, green, red, while
 * those of texels are red, green, blue, alpha.
 */
#include <gtest/gtest.h>

#include "base/memory/Heap.h"
#include "engine/device/RenderStatesStack.h"
#include "platform/gx/GXHost.h"
#include "tests/ui/UiDrawFixture.h"
#include "ui/CVeskShaderMaterial.h"
#include "ui/VeskHeap.h"

namespace {

using uidraw::QuadXY;
using uidraw::QuadXYC;
using uidraw::QuadXYUV;
using R = vesk::Renderer;

class CVeskRendererTest : public uidraw::UiDrawTest {
protected:
    // Grey 100 under the test quad (drawn adding onto black).
    void GreyBackground() {
        RenderDevice::Instance()->Clear(3, ColorRGBA::BLACK, 1.0f, 0);
        // Darken adds source and destination, so grey 100 on black stays exactly 100. The mode
        // remains set afterwards; callers choose their own before they draw.
        renderer->SetPixelHandling(vesk::ColorTransform{}, R::kDarken);
        Draw(QuadXYC(0, 0, 640, 480, {255, 100, 100, 100}), R::VERTEX_XY32C32);
    }
};

// Runs the whole suite twice, with one worker and with eight; the expected pixels are the same for
// both.
INSTANTIATE_TEST_SUITE_P(Workers, CVeskRendererTest, ::testing::Values(1u, 8u), uidraw::WorkerName);

// One blending mode with what it must lead to: the code handed to the material, the two blend
// factors, whether the draw copies the picture first, and the resulting colour.
struct RdrBlendRow {
    R::BlendingMode mode;
    u32 code;
    int source, destination;
    bool copies;
    int r, g, b;  // (200, 40, 0, alpha 128) over grey 100
};

// src x alpha + dst x (1 - alpha) = (150, 70, 50); one + one = (255, 140, 100);
// destination colour x src = (78, 16, 0); src x alpha + dst = (200, 120, 100).
const RdrBlendRow kRdrBlendRows[] = {
    {R::kNormal, 8, 4, 5, false, 150, 70, 50},    {R::kLayer, 0, 4, 5, true, 150, 70, 50},
    {R::kDarken, 13, 1, 1, false, 255, 140, 100}, {R::kMultiply, 11, 2, 0, false, 78, 16, 0},
    {R::kLighten, 12, 1, 1, false, 255, 140, 100}, {R::kScreen, 1, 4, 5, true, 150, 70, 50},
    {R::kOverlay, 2, 4, 5, true, 150, 70, 50},    {R::kHardLight, 3, 4, 5, true, 150, 70, 50},
    {R::kAdd, 9, 4, 1, false, 200, 120, 100},     {R::kSubtract, 10, 4, 1, false, 200, 120, 100},
    {R::kDifference, 4, 4, 5, true, 150, 70, 50}, {R::kInvert, 5, 4, 5, true, 150, 70, 50},
    {R::kAlpha, 6, 4, 5, true, 150, 70, 50},      {R::kErase, 7, 4, 5, true, 150, 70, 50},
};

// Draws the same half transparent quad over the same grey in each mode. For Normal, red is 200 x
// 128/255 + 100 x 127/255, about 150.
TEST_P(CVeskRendererTest, BlendModesPickCodeFactorsAndCopies) {
    for (const RdrBlendRow& row : kRdrBlendRows) {
        SCOPED_TRACE(int(row.mode));
        GreyBackground();
        // Rows that copy leave counts behind, so both counters restart for each row.
        target->ends = target->begins = 0;
        // Has to follow the background, which leaves the mode at Darken.
        ASSERT_EQ(0, renderer->SetPixelHandling(vesk::ColorTransform{}, row.mode));
        EXPECT_EQ(row.code, renderer->GetMaterial()->blendCode);
        ASSERT_EQ(0, Draw(QuadXYC(100, 100, 200, 180, {128, 0, 40, 200}), R::VERTEX_XY32C32));
        EXPECT_EQ(row.source, renderer->GetSourceBlend());
        EXPECT_EQ(row.destination, renderer->GetDestinationBlend());
        // A copying mode ends the target once per draw; the next line checks that it was begun
        // again as often.
        EXPECT_EQ(row.copies ? 1 : 0, target->ends);
        EXPECT_EQ(target->ends, target->begins);
        // The point lies well inside the quad; the tolerance of 2 allows for rounding in the
        // blend.
        ExpectColor(row.r, row.g, row.b, GXHostReadEfbColor(150, 140), 2);
        EXPECT_EQ(stackDepth, RenderStatesStack::GetDepth());
    }
}

TEST_P(CVeskRendererTest, UnknownModeFailsButKeepsTheTransform) {
    // Sets a known mode first, so its code 9 can be recognised after the failed call.
    renderer->SetPixelHandling(vesk::ColorTransform{}, R::kAdd);
    vesk::ColorTransform t;
    t.addRed = 0.25f;
    t.mulBlue = 0.5f;
    // The return value covers the mode alone: the transform has been taken over by the time -1
    // comes back, as the next two checks show. A caller must not read -1 as nothing changed.
    EXPECT_EQ(-1, renderer->SetPixelHandling(t, R::kUnknownBlend));
    EXPECT_FLOAT_EQ(0.25f, renderer->GetMaterial()->offsets.x);
    EXPECT_FLOAT_EQ(0.5f, renderer->GetMaterial()->multipliers.z);
    EXPECT_EQ(9u, renderer->GetMaterial()->blendCode);
    // Values below the range are refused in the same way as the unknown mode.
    EXPECT_EQ(-1, renderer->SetPixelHandling(t, R::BlendingMode(-3)));
}

// Nothing set them yet: a fresh renderer blends like Normal.
TEST_P(CVeskRendererTest, FactorsBeforeFirstPixelHandlingAreNormals) {
    // The same pair, 4 and 5, as in the Normal row of the table above.
    EXPECT_EQ(4, renderer->GetSourceBlend());
    EXPECT_EQ(5, renderer->GetDestinationBlend());
    Draw(QuadXYC(0, 0, 640, 480, {255, 100, 100, 100}), R::VERTEX_XY32C32);
    Draw(QuadXYC(100, 100, 200, 180, {128, 0, 40, 200}), R::VERTEX_XY32C32);
    ExpectColor(150, 70, 50, GXHostReadEfbColor(150, 140), 2);
}

TEST_P(CVeskRendererTest, ScreenCopiesBeforeEveryDraw) {
    renderer->SetPixelHandling(vesk::ColorTransform{}, R::kScreen);
    Draw(QuadXYC(100, 100, 200, 180, {255, 0, 0, 200}), R::VERTEX_XY32C32);
    EXPECT_TRUE(duplicator.copyMadeThisFrame);
    // Cleared by hand, so that a later copy has to set it again.
    duplicator.copyMadeThisFrame = false;
    Draw(QuadXYC(100, 100, 200, 180, {255, 0, 0, 200}), R::VERTEX_XY32C32);
    // A triangle one pixel wide is enough: the copy is made for the call, not for the area drawn.
    const R::VertexXY32UV32C32 list[3] = {{0, 0, 0, 0, {255, 0, 0, 0}}, {1, 0, 0, 0, {255, 0, 0, 0}},
                                         {1, 1, 0, 0, {255, 0, 0, 0}}};
    renderer->RenderBitmapList(list, 3);
    EXPECT_TRUE(duplicator.copyMadeThisFrame);
    // Two direct draws and one list make three interruptions, so no draw reused the copy of the
    // one before.
    EXPECT_EQ(3, target->ends);
    EXPECT_EQ(3, target->begins);
    // Back to a mode that blends in the processor: no copy, none kept.
    renderer->SetPixelHandling(vesk::ColorTransform{}, R::kNormal);
    Draw(QuadXYC(100, 100, 200, 180, {255, 0, 0, 200}), R::VERTEX_XY32C32);
    EXPECT_EQ(3, target->ends);
    // The material must let go of the copied picture, or a mode that needs no copy would still
    // carry it.
    EXPECT_EQ(nullptr, renderer->GetMaterial()->destinationTexture);
}

TEST_P(CVeskRendererTest, PrimitiveKindsAndCounts) {
    uidraw::VertexBytes strip;
    // Points zigzag between two columns. The fifth adds a third triangle below the first two, and
    // the pixel (120, 230) read at the end lies in that one.
    const float xy[5][2] = {{100, 100}, {200, 100}, {100, 180}, {200, 180}, {100, 260}};
    for (const auto& p : xy) strip.XY(p[0], p[1]);
    GXHostStartRecording();
    // A strip of n vertices makes n - 2 triangles: 5 give 3. The list further down takes three
    // vertices for each, so its 6 give 2.
    Draw(strip, R::VERTEX_XY32, R::kTriangleStrip);
    const unsigned stripCount = renderer->GetLastPrimitiveCount();
    Draw(QuadXY(300, 100, 400, 180), R::VERTEX_XY32, R::kTriangleList);
    const unsigned listCount = renderer->GetLastPrimitiveCount();
    // Every other kind the port passes draws as a list.
    Draw(QuadXY(300, 100, 400, 180), R::VERTEX_XY32, R::kCorePrimitive);
    GXHostStopRecording();
    EXPECT_EQ(3u, stripCount);
    EXPECT_EQ(2u, listCount);
    std::vector<std::string> begins;
    for (const std::string& call : GXHostTakeRecording())
        if (call.rfind("GXBegin(", 0) == 0) begins.push_back(call);
    ASSERT_EQ(3u, begins.size());
    // The last argument is the vertex count. The first is the primitive: 152 (0x98) is GX's
    // triangle strip and 144 (0x90) its triangle list.
    EXPECT_EQ("GXBegin(152, 0, 5)", begins[0]);
    EXPECT_EQ("GXBegin(144, 0, 6)", begins[1]);
    EXPECT_EQ("GXBegin(144, 0, 6)", begins[2]);
    // Formats without colour draw opaque white.
    ExpectColor(255, 255, 255, GXHostReadEfbColor(120, 230));
    ExpectColor(255, 255, 255, GXHostReadEfbColor(350, 140));
}

TEST_P(CVeskRendererTest, ColourBytesReachTheProcessorReversed) {
    // Adding onto black leaves the colour bytes unchanged, so a swapped channel would show
    // directly.
    renderer->SetPixelHandling(vesk::ColorTransform{}, R::kDarken);
    // Stored alpha, blue, green, red: red 3, green 2, blue 1.
    Draw(QuadXYC(100, 100, 200, 180, {0x80, 1, 2, 3}), R::VERTEX_XY32C32);
    ExpectColor(3, 2, 1, GXHostReadEfbColor(150, 140));
    // Alpha 0x80 over white: about half of it is left.
    renderer->SetPixelHandling(vesk::ColorTransform{}, R::kNormal);
    // Lays down opaque white first, for the half transparent quad to blend with.
    Draw(QuadXYC(300, 100, 400, 180, {255, 255, 255, 255}), R::VERTEX_XY32C32);
    Draw(QuadXYC(300, 100, 400, 180, {0x80, 1, 2, 3}), R::VERTEX_XY32C32);
    // Red is 3 x 128/255 + 255 x 127/255, about 128.5; green comes to about 128 and blue to about
    // 127.5.
    ExpectColor(128, 128, 127, GXHostReadEfbColor(350, 140), 2);
}

TEST_P(CVeskRendererTest, MasksLiveInTheDepthBuffer) {
    renderer->SetPixelHandling(vesk::ColorTransform{}, R::kDarken);
    // While a mask shape is drawn, colour writes are off and the depth test is on, so the shape
    // leaves nothing but its depth.
    EXPECT_EQ(0, renderer->StartMask());
    EXPECT_FLOAT_EQ(-0.5f, renderer->GetMaskDepth());
    EXPECT_EQ(7, renderer->GetDepthFunction());
    EXPECT_EQ(0, renderer->GetColorWrites());
    EXPECT_EQ(1, renderer->GetDepthTest());
    Draw(QuadXYC(100, 100, 300, 180, {255, 0, 0, 255}), R::VERTEX_XY32C32);
    ExpectColor(0, 0, 0, GXHostReadEfbColor(150, 140));  // the shape writes no colour
    EXPECT_EQ(0, renderer->EndMask());
    // EndMask turns colours back on and changes the depth function, so that later drawing is held
    // against the depths the shape left.
    EXPECT_EQ(2, renderer->GetDepthFunction());
    EXPECT_EQ(1, renderer->GetColorWrites());
    EXPECT_EQ(0, renderer->StartMasked());
    // Covers the whole screen but may appear only inside the shape, x 100 to 300 and y 100 to 180.
    // Of the three points read below, one lies inside, one to the right and one underneath.
    Draw(QuadXYC(0, 0, 640, 480, {255, 0, 0, 200}), R::VERTEX_XY32C32);
    EXPECT_EQ(0, renderer->EndMasked());
    // The depth test goes off again, which is what lets the last fill reach the pixels outside the
    // shape.
    EXPECT_EQ(0, renderer->GetDepthTest());
    ExpectColor(200, 0, 0, GXHostReadEfbColor(150, 140));
    ExpectColor(0, 0, 0, GXHostReadEfbColor(400, 140));
    ExpectColor(0, 0, 0, GXHostReadEfbColor(150, 300));
    // Unmasked again: everything is drawn.
    Draw(QuadXYC(0, 0, 640, 480, {255, 0, 50, 0}), R::VERTEX_XY32C32);
    // This pixel was still black, so the added green of 50 arrives unchanged.
    ExpectColor(0, 50, 0, GXHostReadEfbColor(400, 140));
}

TEST_P(CVeskRendererTest, NestedMasksHalveTheDepthAndKeepTheOverlap) {
    renderer->SetPixelHandling(vesk::ColorTransform{}, R::kDarken);
    renderer->StartMask();
    Draw(QuadXY(100, 100, 300, 180), R::VERTEX_XY32);
    renderer->IncrementMask();
    // Each increment halves the depth: -0.5, -0.25, -0.125. Every nesting level thus has a depth
    // of its own and stays below zero.
    EXPECT_FLOAT_EQ(-0.25f, renderer->GetMaskDepth());
    // The first shape used function 7. From the second on it is 6, so that a shape counts only
    // where it meets the one before.
    EXPECT_EQ(6, renderer->GetDepthFunction());
    Draw(QuadXY(200, 100, 400, 180), R::VERTEX_XY32);
    renderer->IncrementMask();
    EXPECT_FLOAT_EQ(-0.125f, renderer->GetMaskDepth());
    renderer->IncrementMask();
    // The two increments before this had no shape drawn after them; ending the mask there must
    // still restore function 2.
    renderer->EndMask();
    EXPECT_EQ(2, renderer->GetDepthFunction());
    // Back to the depth of the second shape.
    renderer->StartMask();
    // The shapes span x 100 to 300 and 200 to 400, so they share 200 to 300. The red fill must
    // show at 250, but not at 150 or 350, where a single shape lies.
    Draw(QuadXY(100, 100, 300, 180), R::VERTEX_XY32);
    renderer->IncrementMask();
    Draw(QuadXY(200, 100, 400, 180), R::VERTEX_XY32);
    renderer->EndMask();
    renderer->StartMasked();
    Draw(QuadXYC(0, 0, 640, 480, {255, 0, 0, 200}), R::VERTEX_XY32C32);
    renderer->EndMasked();
    ExpectColor(200, 0, 0, GXHostReadEfbColor(250, 140));
    ExpectColor(0, 0, 0, GXHostReadEfbColor(150, 140));
    ExpectColor(0, 0, 0, GXHostReadEfbColor(350, 140));
}

// The list goes through the mask too: its positions get the mask depth on the processor's side.
TEST_P(CVeskRendererTest, BitmapListDrawsInsideAMask) {
    renderer->SetPixelHandling(vesk::ColorTransform{}, R::kDarken);
    // White texels leave the vertex colour as it is when multiplied, so the list's own colour can
    // be read back.
    const GXColor white[16] = {{255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255},
                               {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255},
                               {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255},
                               {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255},
                               {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255},
                               {255, 255, 255, 255}};
    TextureBase<TextureImpl>* texture = uidraw::MakeTexture4x4(white);
    CVesk::CVeskTexture* wrapped = Wrap(texture);
    ASSERT_EQ(0, renderer->ApplyTexture(wrapped, true));
    renderer->StartMask();
    Draw(QuadXY(100, 100, 300, 180), R::VERTEX_XY32);
    renderer->EndMask();
    renderer->StartMasked();
    const vesk::Color c{255, 30, 20, 10};  // a, b, g, r
    // Two triangles that cover the screen, so that the mask alone decides what is seen.
    const R::VertexXY32UV32C32 list[6] = {{0, 0, 0, 0, c},     {640, 0, 1, 0, c}, {640, 480, 1, 1, c},
                                         {640, 480, 1, 1, c}, {0, 480, 0, 1, c}, {0, 0, 0, 0, c}};
    EXPECT_EQ(0, renderer->RenderBitmapList(list, 6));
    // Lists count like direct draws: 6 vertices are 2 triangles.
    EXPECT_EQ(2u, renderer->GetLastPrimitiveCount());
    renderer->EndMasked();
    // The list's blue 30, green 20 and red 10 come back in red, green, blue order.
    ExpectColor(10, 20, 30, GXHostReadEfbColor(150, 140));
    ExpectColor(0, 0, 0, GXHostReadEfbColor(400, 140));
    EXPECT_EQ(stackDepth, RenderStatesStack::GetDepth());
    // The texture is taken off the renderer before its wrapper is deleted, so the material is not
    // left pointing at a dead object. The test's own reference on the texture goes last.
    renderer->ApplyTexture(nullptr, false);
    delete wrapped;
    texture->RemoveReference();
}

TEST_P(CVeskRendererTest, NullBitmapListFailsAndDrawsNothing) {
    // Screen copies before it draws, so a null check that came after the copy would show in the
    // two counts below.
    renderer->SetPixelHandling(vesk::ColorTransform{}, R::kScreen);
    EXPECT_EQ(-1, renderer->RenderBitmapList(nullptr, 6));
    EXPECT_EQ(0, target->ends);
    EXPECT_FALSE(duplicator.copyMadeThisFrame);
}

// Left half red, right half blue; u runs 0 to 2 over the quad.
TEST_P(CVeskRendererTest, TexturesClampWhateverTheAddressingMode) {
    GXColor texels[16];
    // Columns 0 and 1 of each row are red, columns 2 and 3 blue.
    for (int i = 0; i < 16; ++i) texels[i] = (i % 4) < 2 ? GXColor{255, 0, 0, 255} : GXColor{0, 0, 255, 255};
    TextureBase<TextureImpl>* texture = uidraw::MakeTexture4x4(texels);
    // Starts the texture on repeat, so the clamp found at the end must be the renderer's doing.
    texture->GetImpl()->SetAddressMode(TEXTURE_ADDRESS_S, TEXTURE_ADDRESS_REPEAT);
    texture->GetImpl()->SetAddressMode(TEXTURE_ADDRESS_T, TEXTURE_ADDRESS_REPEAT);
    CVesk::CVeskTexture* wrapped = Wrap(texture);
    renderer->SetPixelHandling(vesk::ColorTransform{}, R::kDarken);
    // The requested mode is accepted and can be read back, but it does not decide how the texture
    // is sampled.
    EXPECT_EQ(0, renderer->SetAddressingMode(R::kAddress1, R::kAddress1));
    EXPECT_EQ(1, renderer->GetAddressingU());
    ASSERT_EQ(0, renderer->ApplyTexture(wrapped, true));
    EXPECT_TRUE(renderer->IsTextured());
    Draw(QuadXYUV(100, 100, 300, 180, 0, 0, 2, 1), R::VERTEX_XY32UV32);
    // u = 1.2: repeating would sample the red half again.
    ExpectColor(0, 0, 255, GXHostReadEfbColor(220, 140));
    // Here u is (105 - 100) / 200 x 2 = 0.05, well inside the red half.
    ExpectColor(255, 0, 0, GXHostReadEfbColor(105, 140));
    // The mode is changed on the texture object itself and not put back, so anyone else who draws
    // with this texture finds it clamped.
    EXPECT_EQ(TEXTURE_ADDRESS_CLAMP, texture->GetImpl()->GetAddressMode(TEXTURE_ADDRESS_S));
    EXPECT_EQ(TEXTURE_ADDRESS_CLAMP, texture->GetImpl()->GetAddressMode(TEXTURE_ADDRESS_T));
    // Null takes the texture off again and counts as success.
    EXPECT_EQ(0, renderer->ApplyTexture(nullptr, false));
    EXPECT_FALSE(renderer->IsTextured());
    EXPECT_EQ(nullptr, renderer->GetMaterial()->GetTexture());
    delete wrapped;
    texture->RemoveReference();
}

// Formats without coordinates take them from the position through the movie's texture matrix.
TEST_P(CVeskRendererTest, CoordinatesFromPositionWithoutUV) {
    GXColor texels[16];
    for (int i = 0; i < 16; ++i) texels[i] = (i % 4) < 2 ? GXColor{255, 0, 0, 255} : GXColor{0, 0, 255, 255};
    TextureBase<TextureImpl>* texture = uidraw::MakeTexture4x4(texels);
    CVesk::CVeskTexture* wrapped = Wrap(texture);
    renderer->SetPixelHandling(vesk::ColorTransform{}, R::kDarken);
    renderer->ApplyTexture(wrapped, true);
    // No coordinates are passed. With x from 100 to 300 as u, the whole quad lies far beyond the
    // texture's right edge.
    Draw(QuadXY(100, 100, 300, 180), R::VERTEX_XY32);
    EXPECT_TRUE(renderer->GetMaterial()->coordinatesFromPosition);
    // Outside rendering the movie's texture matrix is the identity: u = x, clamped to the blue edge.
    ExpectColor(0, 0, 255, GXHostReadEfbColor(150, 140));
    Draw(QuadXYUV(100, 100, 300, 180, 0, 0, 1, 1), R::VERTEX_XY32UV32);
    // The flag follows the vertex format of the latest draw, so it must be cleared as well as set.
    EXPECT_FALSE(renderer->GetMaterial()->coordinatesFromPosition);
    renderer->ApplyTexture(nullptr, false);
    delete wrapped;
    texture->RemoveReference();
}

TEST_P(CVeskRendererTest, BeginRenderingResetsTheDrawingState) {
    // Leaves a mask open on purpose: colour writes and the depth test are then away from their
    // defaults when BeginRendering is called.
    renderer->StartMask();
    renderer->StartMasked();
    // A null argument is accepted, and the state is reset all the same.
    EXPECT_EQ(0, renderer->BeginRendering(nullptr));
    EXPECT_EQ(1, renderer->GetColorWrites());
    EXPECT_EQ(0, renderer->GetDepthTest());
    EXPECT_EQ(7, renderer->GetDepthFunction());
    EXPECT_FALSE(renderer->IsTextured());
    // The formats are numbered 0 to 3; 4 is the first value past them.
    for (int f = 0; f < 4; ++f) EXPECT_TRUE(renderer->IsVertexFormatSupported(R::VertexFormat(f)));
    EXPECT_FALSE(renderer->IsVertexFormatSupported(R::VertexFormat(4)));
    unsigned long capacity = 0;
    // No buffer is offered, yet the capacity is still filled in, so a caller has to test the
    // pointer and not the count.
    EXPECT_EQ(nullptr, renderer->GetBitmapListBuffer(capacity));
    EXPECT_EQ(180u, capacity);
}

TEST_P(CVeskRendererTest, BadInputDrawsNothing) {
    renderer->SetPixelHandling(vesk::ColorTransform{}, R::kDarken);
    EXPECT_EQ(-1, renderer->RenderDirect(nullptr, 6, R::VERTEX_XY32, R::kTriangleList));
    // These vertices are valid, so the second call can fail on its format alone.
    const uidraw::VertexBytes quad = QuadXY(100, 100, 200, 180);
    EXPECT_EQ(-1, renderer->RenderDirect(quad.bytes.data(), 6, R::VertexFormat(7), R::kTriangleList));
    // Both calls must give up before anything reaches the graphics processor, and with the state
    // stack balanced.
    EXPECT_EQ(0u, GXHostGetError());
    ExpectColor(0, 0, 0, GXHostReadEfbColor(150, 140));
    EXPECT_EQ(stackDepth, RenderStatesStack::GetDepth());
}

}  // namespace

namespace {

// The lambda that supplies the camera picture captures nothing, so it reaches the test's texture
// through this global.
TextureBase<TextureImpl>* gRdrCameraPicture = nullptr;

// Columns of texels alternate black and white; the quad spreads each over 100 pixels.
TEST_P(CVeskRendererTest, CameraPictureDrawsTexelForTexel) {
    GXColor texels[16];
    for (int i = 0; i < 16; ++i) texels[i] = (i % 2) ? GXColor{255, 255, 255, 255} : GXColor{0, 0, 0, 255};
    gRdrCameraPicture = uidraw::MakeTexture4x4(texels);
    // Set before the texture is loaded and cleared again before the picture is released, so that
    // later tests do not get a dead texture.
    CVesk::CVeskTexture::cameraPictureSource = [] { return gRdrCameraPicture; };
    auto* camera = new CVesk::CVeskTexture();
    // The name alone makes this a camera picture; no such file is written here, and the extension
    // is in capitals.
    camera->Load("camera_image.PNG");
    ASSERT_TRUE(camera->IsCameraPicture());
    renderer->SetPixelHandling(vesk::ColorTransform{}, R::kDarken);
    ASSERT_EQ(0, renderer->ApplyTexture(camera, true));
    EXPECT_TRUE(renderer->GetMaterial()->cameraPicture);
    // Four texels over 400 pixels put the first boundary at x = 200. Pixel 199 still belongs to
    // the black column, and unfiltered it must be pure black.
    Draw(QuadXYUV(100, 100, 500, 180, 0, 0, 1, 1), R::VERTEX_XY32UV32);
    // Just left of the first texel boundary.
    ExpectColor(0, 0, 0, GXHostReadEfbColor(199, 140));
    // Any other texture is filtered: there the two neighbours blend.
    CVesk::CVeskTexture* plain = Wrap(gRdrCameraPicture);
    renderer->ApplyTexture(plain, true);
    EXPECT_FALSE(renderer->GetMaterial()->cameraPicture);
    // Darken adds to what is there, so the first picture has to go before the second is drawn.
    RenderDevice::Instance()->Clear(3, ColorRGBA::BLACK, 1.0f, 0);
    Draw(QuadXYUV(100, 100, 500, 180, 0, 0, 1, 1), R::VERTEX_XY32UV32);
    // The centre of pixel 199 is 99.5 pixels into the quad, or 0.995 texels. Measured from the
    // middle of the first texel that is 0.495 of the way to the white one, and 0.495 x 255 is
    // about 126.
    ExpectColor(126, 126, 126, GXHostReadEfbColor(199, 140), 8);
    renderer->ApplyTexture(nullptr, false);
    CVesk::CVeskTexture::cameraPictureSource = nullptr;
    delete camera;
    delete plain;
    gRdrCameraPicture->RemoveReference();
}

TEST_P(CVeskRendererTest, GradientTogglesTexturing) {
    // A null gradient is no error: it leaves the renderer untextured, with no texture in the
    // material.
    EXPECT_EQ(0, renderer->ApplyGradient(nullptr));
    EXPECT_FALSE(renderer->IsTextured());
    EXPECT_EQ(nullptr, renderer->GetMaterial()->GetTexture());
}

}  // namespace

namespace {

TEST_P(CVeskRendererTest, RendererLivesOnTheUiHeap) {
    // The renderer must come from the UI's own heap and not the general one.
    EXPECT_TRUE(CVesk::ExtFunc::veskHeap().GetHeap()->Owns(renderer));
    // Memory from a custom heap has to meet the class's alignment too, so the address must divide
    // evenly by it.
    EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(renderer) % alignof(CVesk::CVeskRenderer));
}

}  // namespace

namespace {

// The copy draws through the picture on its way: the mask's colour writes
// stay off and its depths stay put.
TEST_P(CVeskRendererTest, CopyBasedModesKeepTheMask) {
    // Screen copies before each draw, the mask shapes included, so every step below has a copy in
    // the middle of the mask.
    renderer->SetPixelHandling(vesk::ColorTransform{}, R::kScreen);
    renderer->StartMask();
    Draw(QuadXYC(100, 100, 300, 180, {255, 0, 0, 255}), R::VERTEX_XY32C32);
    // The same shape again: its copy runs when the first shape's depths are already in the buffer,
    // and these must survive it.
    Draw(QuadXYC(100, 100, 300, 180, {255, 0, 0, 255}), R::VERTEX_XY32C32);
    renderer->IncrementMask();
    Draw(QuadXYC(100, 100, 300, 180, {255, 0, 0, 255}), R::VERTEX_XY32C32);
    renderer->EndMask();
    // One interruption for each of the three shapes, even though none of them writes colour.
    EXPECT_EQ(3, target->ends);
    ExpectColor(0, 0, 0, GXHostReadEfbColor(150, 140));
    renderer->StartMasked();
    Draw(QuadXYC(0, 0, 640, 480, {255, 0, 0, 200}), R::VERTEX_XY32C32);
    renderer->EndMasked();
    // Red appears inside the shape and not at x = 400, so the depths outlasted four copies, the
    // one for the fill itself included.
    ExpectColor(200, 0, 0, GXHostReadEfbColor(150, 140));
    ExpectColor(0, 0, 0, GXHostReadEfbColor(400, 140));
}

}  // namespace
