/*
 * Builds, draws and takes down one scene held in a single global state. Init fills that state and
 * sets its ready flag last; update, render and exit do nothing while the flag is false. A render
 * draws a cube into an offscreen target, then the queued models, the arm and a blended cube
 * through the perspective camera, and last the target's picture as a flat quad. Exit withdraws the
 * view and the models from the engine before it frees anything.
 */
#include "game/BringUpScene.h"

#include <cmath>

#include "base/math/Matrix4.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/IndexBuffer.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/device/RenderStatesCache.h"
#include "engine/device/RenderTarget.h"
#include "engine/render/Render3D.h"
#include "engine/device/VertexBuffer.h"
#include "engine/device/ViewPort.h"
#include "engine/render/OrthogonalCamera.h"
#include "engine/render/PerspectiveCamera.h"
#include "engine/render/RenderEngine.h"
#include "engine/render/RenderView.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/shaders/TextureColorShaderMaterial.h"
#include "engine/textures/TextureBase.h"
#include "engine/textures/TextureManager.h"
#include "engine/device/RendererInterface.h"
#include "engine/animation/AnimatedModel.h"
#include "engine/animation/AnimationControl.h"
#include "engine/animation/ModelData.h"
#include "engine/models/DefaultGimgBatchTypeHandler.h"
#include "engine/models/GimgModelGroup.h"
#include "engine/models/GimgRenderQueue.h"
#include "game/DemoDisc.h"
#include "platform/gx/GX.h"

namespace {

// Four vertices for each of the six faces instead of eight shared corners, because a corner has a
// different colour on each face that meets there. The indices are 6 faces times 2 triangles times
// 3.
constexpr u32 kCubeVertices = 24;
constexpr u32 kCubeIndices = 36;
constexpr u32 kInsetWidth = 160;
constexpr u32 kInsetHeight = 120;

using Usage = AttributeDescription::Usage;

struct SceneState {
    RendererInterface* renderer = nullptr;
    // Checked loads: the model's and the arm's materials share them.
    TextureBase<TextureImpl>* checker = nullptr;
    TextureBase<TextureImpl>* crate = nullptr;
    TextureBase<TextureImpl>* skin = nullptr;
    ShaderMaterial* skinMaterial = nullptr;   // the arm's picture, on the glass and the inset's cube
    Shader* shader = nullptr;                 // TextureColorShader
    GimgModelGroup* models = nullptr;         // floor and crate, filed with the default handler
    AnimatedModel* arm = nullptr;             // playing its animation without end
    VertexBuffer* cube = nullptr;   // opaque faces
    VertexBuffer* glass = nullptr;  // the same cube, see-through
    IndexBuffer* cubeIndices = nullptr;   // 16-bit
    IndexBuffer* glassIndices = nullptr;  // 8-bit
    PerspectiveCamera* camera = nullptr;
    OrthogonalCamera* camera2D = nullptr;
    RenderTarget* inset = nullptr;  // a second view of the turning cube, shown in a corner
    // The engine's view list holds this member's address, so it must stay in place until
    // BringUpSceneExit erases the entry.
    RenderView view;
    bool ready = false;
};

SceneState gScene;

// MakeCube opens its streams by these usages, and the element types must match: Vector3 for three
// floats, u32 for four colour bytes, Vector2 for two floats.
VertexDescription SceneVertex() {
    VertexDescription d;
    d.Add(AttributeDescription(Usage::USAGE_POSITION, AttributeDescription::TYPE_FLOAT32, 3, 0, 0));
    d.Add(AttributeDescription(Usage::USAGE_COLOR, AttributeDescription::TYPE_UINT8, 4, 0, 0));
    d.Add(AttributeDescription(Usage::USAGE_TEXCOORD, AttributeDescription::TYPE_FLOAT32, 2, 0, 0));
    return d;
}

// Faces wound clockwise as seen from outside (the processor's front faces).
VertexBuffer* MakeCube(u8 alpha) {
    static const f32 v[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    // Each row lists one face's corners as indices into v. Row 0 is the face at z = 1: seen from
    // +z, corners 4, 7, 6, 5 are bottom left, top left, top right and bottom right, which is
    // clockwise. The row number also picks the face's colour.
    static const u8 faces[6][4] = {{4, 7, 6, 5}, {1, 2, 3, 0}, {0, 3, 7, 4},
                                   {5, 6, 2, 1}, {3, 2, 6, 7}, {0, 4, 5, 1}};
    static const u32 colors[6] = {0xFF8080FF, 0x80FF80FF, 0x8080FFFF, 0xFFFF80FF, 0x80FFFFFF, 0xFF80FFFF};
    static const f32 st[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    VertexBuffer* vb = new VertexBuffer(SceneVertex(), kCubeVertices, VERTEX_BUFFER_USAGE_STATIC, false);
    vb->Lock(0, 0, VERTEX_BUFFER_LOCK_WRITE);
    AttributeStream<Vector3> pos = vb->GetAttributeStream<Vector3>(Usage::USAGE_POSITION, 0);
    AttributeStream<u32> color = vb->GetAttributeStream<u32>(Usage::USAGE_COLOR, 0);
    AttributeStream<Vector2> tex = vb->GetAttributeStream<Vector2>(Usage::USAGE_TEXCOORD, 0);
    for (u32 f = 0; f < 6; ++f) {
        for (u32 k = 0; k < 4; ++k) {
            const u32 i = f * 4 + k;
            const f32* p = v[faces[f][k]];
            pos.Set(i, Vector3(p[0], p[1], p[2]));
            // The lowest byte is the alpha: with 110 (0x6E), 0xFF8080FF becomes 0xFF80806E.
            color.Set(i, (colors[f] & 0xFFFFFF00u) | alpha);
            tex.Set(i, Vector2(st[k][0], st[k][1]));
        }
    }
    vb->Unlock();
    return vb;
}

// Two triangles per face, keeping the face's winding.
IndexBuffer* MakeCubeIndices(unsigned format) {
    IndexBuffer* ib = new IndexBuffer(format, kCubeIndices);
    ib->Lock(0, 0, INDEX_BUFFER_LOCK_WRITE);
    static const u32 quad[6] = {0, 1, 2, 0, 2, 3};
    for (u32 f = 0; f < 6; ++f) {
        // Face 1 becomes 4, 5, 6 and 4, 6, 7. The highest index is 5 * 4 + 3 = 23, so the 8-bit
        // format is wide enough too.
        for (u32 k = 0; k < 6; ++k) ib->SetIndex(f * 6 + k, f * 4 + quad[k]);
    }
    ib->Unlock();
    return ib;
}

// The scene is laid out in the processor's eye space (looking along -z):
// rotation about y by a, about x by b, then a move to (tx, ty, tz). Row 2
// negated turns it into the engine's eye space (looking along +z), which
// ApplyMatrices turns back.
Matrix4 Place(f32 a, f32 b, f32 tx, f32 ty, f32 tz) {
    const f32 ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    // With both angles 0 the rows are (1, 0, 0, tx), (0, 1, 0, ty) and (0, 0, -1, -tz), so a tz of
    // -4 puts the centre at z = +4 in the engine's eye space.
    return Matrix4(ca, 0, sa, tx, sa * sb, cb, -ca * sb, ty, sa * cb, -sb, -ca * cb, -tz, 0, 0, 0, 1);
}

// Uses the renderer and shader in gScene, so both must be set before the first call. The world
// matrix is pushed for this one draw and popped again, which keeps it from moving whatever is
// drawn next.
void DrawCube(VertexBuffer* vb, IndexBuffer* ib, const Matrix4& model, ShaderMaterial* material) {
    RenderEngine::Instance()->PushWorldMatrix(model);
    IndexedBufferDrawCall call;
    call.vertexBuffer = vb;
    call.indexBuffer = ib;
    call.primitiveType = GX_TRIANGLES;
    call.primitiveCount = kCubeIndices / 3;
    call.vertexCount = kCubeVertices;
    gScene.renderer->RenderPrimitives(gScene.shader, material, call);
    RenderEngine::Instance()->PopWorldMatrix();
}

}  // namespace

// The first cube alone, close up, drawn into the render target.
void RenderInset(SceneState& s, float time) {
    RenderEngine* engine = RenderEngine::Instance();
    s.inset->BeginRender(0);
    RenderDevice::Instance()->Clear(RenderDevice::CLEAR_COLOR | RenderDevice::CLEAR_DEPTH, ColorRGBA(30, 40, 70, 255),
                                    1.0f, 0);
    PerspectiveCamera insetCamera;
    insetCamera.fieldOfView = 0.9f;
    // The target has its own shape, so the ratio is given by hand: 160 / 120, about 1.33.
    insetCamera.automaticAspect = false;
    insetCamera.aspectRatio = float(kInsetWidth) / float(kInsetHeight);
    insetCamera.nearZ = 0.5f;
    insetCamera.farZ = 50.0f;
    insetCamera.Update(0.0f);
    engine->PushCamera(&insetCamera);
    RenderStatesBuffer states;
    states.Set(RenderState::CullMode, s32(GX_CULL_BACK));
    // The centre is 4 units away and a corner reaches about 1.73 from it, so the turning cube
    // comes no closer than about 2.27 and never meets the near plane at 0.5.
    DrawCube(s.cube, s.cubeIndices, Place(time * 1.1f, time * 0.7f, 0.0f, 0.0f, -4.0f), s.skinMaterial);
    states.Reset();
    engine->PopCamera();
    s.inset->EndRender();
}

// The caller owns the returned material and gives it up with RemoveReference. The scene's own
// reference to the texture is released separately.
ShaderMaterial* MakeMaterial(TextureBase<TextureImpl>* texture) {
    ShaderMaterial* material = new TextureColorShaderMaterial();
    material->SetTexture(texture, 0);
    return material;
}

void BringUpSceneInit(RendererInterface* renderer, MarrowFile* armFile) {
    SceneState& s = gScene;
    RenderDevice* device = RenderDevice::Instance();
    s.renderer = renderer;
    // The pictures are loaded before the models that use them, so an unreadable one stops start-up
    // here with its name.
    s.checker = DemoDisc::LoadTexture(DemoDisc::kChecker, TextureManager::MIPMAP_BUILD);
    s.crate = DemoDisc::LoadTexture(DemoDisc::kCrate, TextureManager::MIPMAP_BUILD);
    s.skin = DemoDisc::LoadTexture(DemoDisc::kArmTexture, TextureManager::MIPMAP_BUILD);
    s.skinMaterial = MakeMaterial(s.skin);
    s.shader = ShaderManager::Instance()->CreateShader("TextureColorShader");

    s.models = DemoDisc::LoadModelGroup(DemoDisc::kModels);
    GimgRenderQueue* queue = GimgRenderQueue::Instance();
    // Files the models under the default handler. BringUpSceneRender draws them by queueing that
    // same handler, and BringUpSceneExit has to remove them before the group is deleted.
    queue->Filter(*s.models, queue->GetDefaultTypeHandler());

    const ModelData armModel = armFile->GetModelData(0);
    s.arm = armModel.CreateAnimatedModel(nullptr, nullptr);
    // Left of the middle, standing on the floor.
    s.arm->transformation.SetTranslation(Vector3(-2.4f, -1.8f, 7.2f));
    AnimationControl* control = s.arm->PlayAnimation(armFile->GetAnimationData(0), nullptr);
    // Zero stands for endless looping, not for no playback.
    control->SetLoopCount(0);

    s.cube = MakeCube(255);
    s.glass = MakeCube(110);
    s.cubeIndices = MakeCubeIndices(1);
    s.glassIndices = MakeCubeIndices(0);

    s.camera = new PerspectiveCamera();
    s.camera->fieldOfView = 1.0f;
    s.camera->nearZ = 0.5f;
    s.camera->farZ = 50.0f;
    s.camera2D = new OrthogonalCamera();
    // The 2D camera is updated just this once; the perspective camera is updated at every render.
    s.camera2D->Update(0.0f);
    s.inset = new RenderTarget(kInsetWidth, kInsetHeight, RENDER_TARGET_FORMAT_RGBA8, RENDER_TARGET_FLAG_NONE, false,
                                "BringUpInset");
    s.inset->clearColorOnCopy = true;
    s.view.camera3D = s.camera;
    s.view.camera2D = s.camera2D;
    s.view.viewPort = device->GetBackBuffer()->GetViewPort();
    RenderEngine::Instance()->renderViews.push_back(&s.view);
    // Set last, since the other entry points take it as proof that every pointer above is filled
    // in.
    s.ready = true;
}

void BringUpSceneRender(float time) {
    SceneState& s = gScene;
    RenderEngine* engine = RenderEngine::Instance();
    RenderView* view = engine->GetCurrentView();
    // Other views may be current when this is called; the scene draws only for the one it
    // registered.
    if (!s.ready || view != &s.view) return;
    s.camera->Update(0.0f);
    RenderInset(s, time);
    // RenderInset drew into its own target, so the view's port is bound again before the main
    // picture.
    view->viewPort->Bind();
    engine->PushCamera(s.camera);

    RenderStatesBuffer states;
    states.Set(RenderState::CullMode, s32(GX_CULL_BACK));
    // The opaque models and the arm write depth first, so that the glass cube drawn after them is
    // hidden wherever they stand in front of it.
    states.Set(RenderState::DepthTest, 1);
    states.Set(RenderState::DepthWrite, 1);
    states.Set(RenderState::BlendMode, s32(GX_BM_NONE));

    // The static scene through the render queue, then the arm.
    GimgRenderQueue* queue = GimgRenderQueue::Instance();
    queue->Queue(queue->GetDefaultTypeHandler());
    s.arm->Queue();

    // A see-through cube in front, blended over the rest without writing depth.
    {
        RenderStatesBuffer glassStates;
        glassStates.Set(RenderState::BlendMode, s32(GX_BM_BLEND));
        // A source alpha of 110 gives the glass 110 / 255, about 43 percent of the result, and
        // leaves about 57 percent to what is behind it.
        glassStates.Set(RenderState::BlendSrc, s32(GX_BL_SRCALPHA));
        glassStates.Set(RenderState::BlendDst, s32(GX_BL_INVSRCALPHA));
        glassStates.Set(RenderState::DepthWrite, 0);
        DrawCube(s.glass, s.glassIndices, Place(time * 0.5f, time * 1.3f, 0.2f, std::sin(time) * 0.8f, -5.5f),
                 s.skinMaterial);
        glassStates.Reset();
    }
    states.Reset();
    engine->PopCamera();

    // The render target's picture on a quad in the top right corner, through the 2D camera.
    engine->PushCamera(view->camera2D);
    RenderStatesBuffer overlay;
    overlay.Set(RenderState::CullMode, s32(GX_CULL_NONE));
    overlay.Set(RenderState::DepthTest, 0);
    // x0 is 640 - 160 - 16 = 464, so the quad spans 464 to 624 across and 16 to 136 down, with a
    // margin of 16 at the top and right.
    const float x0 = 640.0f - kInsetWidth - 16.0f, y0 = 16.0f;
    const Vector3 corners[4] = {{x0, y0, 0.0f},
                                {x0 + kInsetWidth, y0, 0.0f},
                                {x0 + kInsetWidth, y0 + kInsetHeight, 0.0f},
                                {x0, y0 + kInsetHeight, 0.0f}};
    const unsigned white[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    const Vector2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    Render3D::InternalRenderQuad(corners, white, uv, s.inset->GetTexture());
    overlay.Reset();
    engine->PopCamera();
}

void BringUpSceneUpdate(float timeStep) {
    if (gScene.ready) gScene.arm->Update(timeStep);
}

void BringUpSceneExit() {
    SceneState& s = gScene;
    if (!s.ready) return;
    std::vector<RenderView*>& views = RenderEngine::Instance()->renderViews;
    // The engine's list must lose the pointer before the view is reset below.
    std::erase(views, &s.view);
    GimgRenderQueue::Instance()->Remove(*s.models);
    delete s.models;
    delete s.arm;
    delete s.cubeIndices;
    delete s.glassIndices;
    // Vertex buffers, shader, material and textures are reference counted, so the scene gives up
    // its reference instead of deleting them.
    s.cube->RemoveReference();
    s.glass->RemoveReference();
    delete s.camera;
    delete s.camera2D;
    delete s.inset;
    s.shader->RemoveReference();
    s.skinMaterial->RemoveReference();
    s.checker->RemoveReference();
    s.crate->RemoveReference();
    s.skin->RemoveReference();
    // Back to null pointers and ready false, so a second exit returns at once.
    s = SceneState{};
}
