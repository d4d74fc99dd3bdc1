/*
 * Draws small quads, reads back one pixel from the frame buffer and compares it with a colour
 * worked out by hand, so a change in the shaders' arithmetic shows as a wrong number. The UI
 * shader tests set colour, texture, transform and blend mode on the renderer, then draw with them
 * through RenderDirect. The blur tests go round the renderer: they borrow only its projection
 * matrix and issue the vertices themselves. One test needs no drawing and checks how a vector
 * becomes a register colour.
 */
#include <gtest/gtest.h>

#include "engine/device/RenderImmediate.h"
#include "engine/device/VertexDeclaration.h"
#include "engine/render/RenderEngine.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderManager.h"
#include "platform/gx/GX.h"
#include "platform/gx/GXHost.h"
#include "tests/ui/UiDrawFixture.h"
#include "ui/CVeskFilterBlurMaterial.h"
#include "ui/CVeskShader.h"
#include "ui/CVeskShaderMaterial.h"

namespace {

using uidraw::QuadXYC;
using uidraw::QuadXYUV;
using R = vesk::Renderer;

class CVeskShaderTest : public uidraw::UiDrawTest {};

// Every test of the fixture runs twice, with parameter 1 and 8, and must give the same colours
// both times.
INSTANTIATE_TEST_SUITE_P(Workers, CVeskShaderTest, ::testing::Values(1u, 8u), uidraw::WorkerName);

// Darken adds onto black, so the pixel is the shader's own output.
GXColor ShdDraw(CVesk::CVeskRenderer* renderer, const vesk::ColorTransform& t, const unsigned char (&abgr)[4]) {
    // Transform and blend mode are renderer state, so they must be set before RenderDirect.
    renderer->SetPixelHandling(t, R::kDarken);
    // Vertex bytes run alpha, blue, green, red: {255, 50, 100, 200} is an opaque red 200.
    const uidraw::VertexBytes quad = QuadXYC(100, 100, 200, 180, abgr);
    renderer->RenderDirect(quad.bytes.data(), quad.count, R::VERTEX_XY32C32, R::kTriangleList);
    // The centre of the quad: halfway from 100 to 200 across and from 100 to 180 down, clear of
    // its outer edges.
    return GXHostReadEfbColor(150, 140);
}

TEST_P(CVeskShaderTest, UntexturedIdentityIsVertexTimesColour) {
    // Red is 200 x 128/255 = 100, green 100 x 255/255 = 100, blue 50 x 64/255 = 12.5.
    renderer->SetColor(vesk::Color{255, 64, 255, 128});  // a, b, g, r
    // Vertex red 200, green 100, blue 50.
    ExpectColor(100, 100, 13, ShdDraw(renderer, vesk::ColorTransform{}, {255, 50, 100, 200}), 1);
}

// add and mul run red, green, blue, alpha, while abgr is in vertex byte order. In the first row
// red is therefore 10 + 127 = 137 and blue 30 + 127 = 157.
struct ShdTransformRow {
    const char* name;
    float add[4];
    float mul[4];
    unsigned char abgr[4];
    int r, g, b;
};

// Offsets count with the vertex alpha; registers hold components clamped to 0-1.
const ShdTransformRow kShdTransformRows[] = {
    {"offset 0.5 adds 127", {0.5f, 0.5f, 0.5f, 0}, {1, 1, 1, 1}, {255, 30, 20, 10}, 137, 147, 157},
    {"offset at vertex alpha 0 adds nothing", {0.5f, 0.5f, 0.5f, 0}, {1, 1, 1, 1}, {0, 30, 20, 10}, 10, 20, 30},
    {"multiplier 1.5 clamps to 1", {0, 0, 0, 0}, {1.5f, 1.5f, 1.5f, 1}, {255, 50, 100, 200}, 200, 100, 50},
    {"negative offset clamps to 0", {-0.5f, -0.5f, -0.5f, 0}, {1, 1, 1, 1}, {255, 50, 100, 200}, 200, 100, 50},
    {"negative multiplier clamps to 0", {0, 0, 0, 0}, {-1, 0.5f, 1, 1}, {255, 50, 100, 200}, 0, 50, 50},
    {"offset past 1 clamps to 255", {2, 0, 0, 0}, {0, 0, 0, 1}, {255, 0, 0, 0}, 255, 0, 0},
};

TEST_P(CVeskShaderTest, ColourTransformRegisters) {
    for (const ShdTransformRow& row : kShdTransformRows) {
        SCOPED_TRACE(row.name);
        // Darken adds onto what is already there: without the clear, the first row's red 137 would
        // be added to the second row's 10.
        RenderDevice::Instance()->Clear(3, ColorRGBA::BLACK, 1.0f, 0);
        vesk::ColorTransform t;
        t.addRed = row.add[0];
        t.addGreen = row.add[1];
        t.addBlue = row.add[2];
        t.addAlpha = row.add[3];
        t.mulRed = row.mul[0];
        t.mulGreen = row.mul[1];
        t.mulBlue = row.mul[2];
        t.mulAlpha = row.mul[3];
        ExpectColor(row.r, row.g, row.b, ShdDraw(renderer, t, row.abgr), 1);
    }
}

// 0.5 x 255 = 127.5 must give 127, so the fraction is cut off, not rounded. Unclamped, 1.5 would
// scale to 382, which does not fit a byte.
TEST(CVeskShaderRegisterTest, ComponentsClampBeforeScaling) {
    const GXColor c = CVesk::CVeskShader::ToRegister(Vector4(1.5f, -0.25f, 0.5f, 1.0f));
    EXPECT_EQ(255, c.r);
    EXPECT_EQ(0, c.g);
    EXPECT_EQ(127, c.b);
    EXPECT_EQ(255, c.a);
}

// ((vertex x colour) x texture) x multiplier + vertex alpha x offset.
TEST_P(CVeskShaderTest, TexturedChainOrder) {
    // All sixteen texels are equal, so the result does not depend on filtering or on where the
    // texture is sampled.
    GXColor texels[16];
    for (GXColor& t : texels) t = GXColor{128, 255, 64, 255};
    TextureBase<TextureImpl>* texture = uidraw::MakeTexture4x4(texels);
    CVesk::CVeskTexture* wrapped = Wrap(texture);
    renderer->ApplyTexture(wrapped, false);
    renderer->SetColor(vesk::Color{255, 255, 128, 255});  // green halved
    vesk::ColorTransform t;
    t.mulRed = 0.5f;
    // Blue shows that the offset comes after the texture: added before it, 1.2 x 64 would give 77,
    // or 64 if clamped first, not 115.
    t.addBlue = 0.2f;
    renderer->SetPixelHandling(t, R::kDarken);
    uidraw::VertexBytes quad;
    const unsigned char white[4] = {255, 255, 255, 255};
    // A triangle list shares no vertices, so the two corners on the diagonal are written twice.
    const float c[6][4] = {{100, 100, 0, 0}, {200, 100, 1, 0}, {200, 180, 1, 1},
                           {200, 180, 1, 1}, {100, 180, 0, 1}, {100, 100, 0, 0}};
    for (const auto& p : c) quad.XYUVC(p[0], p[1], p[2], p[3], white);
    renderer->RenderDirect(quad.bytes.data(), quad.count, R::VERTEX_XY32UV32C32, R::kTriangleList);
    // red 255 x 128 x 0.5 = 64; green 128 x 255 = 128; blue 64 + 51 = 115.
    ExpectColor(64, 128, 115, GXHostReadEfbColor(150, 140), 1);
    // Unbound first, so that the wrapper is not deleted while it is still the applied texture.
    renderer->ApplyTexture(nullptr, false);
    delete wrapped;
    texture->RemoveReference();
}

// The blur passes drawn straight through the engine: a grey 200 picture over the whole quad.
class CVeskBlurShaderTest : public uidraw::UiDrawTest {
protected:
    // Draws the flat grey quad with the named shader and returns its centre pixel. Blurring a flat
    // picture leaves it at 200, so any difference comes from the tint.
    GXColor Pass(const char* shaderName, const Color& tint) {
        GXColor grey[16];
        for (GXColor& g : grey) g = GXColor{200, 200, 200, 255};
        TextureBase<TextureImpl>* texture = uidraw::MakeTexture4x4(grey);
        auto* material = new CVesk::CVeskFilterBlurMaterial();
        material->SetTexture(texture);
        material->tint = tint;
        material->alpha = 1.0f;
        VertexDescription d;
        // The vertex loop below must match this layout: three position floats, then two texture
        // coordinate floats.
        d.Add(AttributeDescription(AttributeDescription::USAGE_POSITION, AttributeDescription::TYPE_FLOAT32, 3, 0, 0));
        d.Add(AttributeDescription(AttributeDescription::USAGE_TEXCOORD, AttributeDescription::TYPE_FLOAT32, 2, 0, 0));
        auto* declaration = new VertexDeclaration(d);
        Shader* shader = ShaderManager::Instance()->CreateShader(shaderName);
        // With the renderer's projection, the quad's coordinates land on the same pixels as in the
        // UI shader tests. The pop after End keeps the matrix stack balanced.
        RenderEngine::Instance()->PushProjectionMatrix(renderer->projectionMatrix);
        RenderImmediate::Begin(shader, material, declaration, PRIMITIVE_TRIANGLE_STRIP, 4, 2);
        // Strip order, row by row. Going round the corners instead would leave part of the quad
        // uncovered.
        const float v[4][4] = {{100, 100, 0, 0}, {200, 100, 1, 0}, {100, 180, 0, 1}, {200, 180, 1, 1}};
        for (const auto& p : v) {
            GXPosition3f32(p[0], p[1], 0.5f);
            GXTexCoord2f32(p[2], p[3]);
        }
        RenderImmediate::End();
        RenderEngine::Instance()->PopProjectionMatrix();
        // Released only after End, when the draw no longer needs them; the pixel is read from the
        // frame buffer, not from these objects.
        shader->RemoveReference();
        delete declaration;
        material->RemoveReference();
        texture->RemoveReference();
        return GXHostReadEfbColor(150, 140);
    }
};

INSTANTIATE_TEST_SUITE_P(Workers, CVeskBlurShaderTest, ::testing::Values(1u, 8u), uidraw::WorkerName);

// The result is 200 + (tint - 200) x alpha / 255. A black and a white tint together tell a blend
// from a plain multiply, which could never brighten the picture.
TEST_P(CVeskBlurShaderTest, VerticalPassMovesTowardTheTintByItsAlpha) {
    // Alpha 64: a quarter of the way, 200 -> 150 toward black, 200 -> 214 toward white.
    ExpectColor(150, 150, 150, Pass("CVESK_VeskFilterBlurShaderVertical", Color(0, 0, 0, 64)), 1);
    ExpectColor(214, 214, 214, Pass("CVESK_VeskFilterBlurShaderVertical", Color(255, 255, 255, 64)), 1);
    // The modal panels' tint: 180 of 255 toward black.
    ExpectColor(59, 59, 59, Pass("CVESK_VeskFilterBlurShaderVertical", Color(0, 0, 0, 180)), 1);
}

TEST_P(CVeskBlurShaderTest, HorizontalPassCopiesTheColour) {
    // The same tint takes the vertical pass down to 59, so an unchanged 200 shows that this pass
    // ignores it.
    ExpectColor(200, 200, 200, Pass("CVESK_VeskFilterBlurShaderHorizontal", Color(0, 0, 0, 180)));
}

TEST_P(CVeskBlurShaderTest, UiShaderNamesAreRegistered) {
    for (const char* name :
         {"CVESK_VeskShader", "CVESK_VeskFilterBlurShaderHorizontal", "CVESK_VeskFilterBlurShaderVertical"}) {
        Shader* shader = ShaderManager::Instance()->CreateShader(name);
        ASSERT_NE(nullptr, shader);
        EXPECT_EQ(shader, ShaderManager::Instance()->FindShader(name));
        // Gives back the reference from CreateShader, so the lookup after the loop does not depend
        // on one held here.
        shader->RemoveReference();
    }
    // The renderer's reference keeps the UI shader alive.
    EXPECT_NE(nullptr, dynamic_cast<CVesk::CVeskShader*>(ShaderManager::Instance()->FindShader("CVESK_VeskShader")));
}

}  // namespace
