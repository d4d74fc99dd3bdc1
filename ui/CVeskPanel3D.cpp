/*
 * Draws a movie as a plane in the scene and can play a camera animation tied to a model's bone.
 * SetAnimation builds the camera controller from a model file and an animation file, Update
 * advances it before the panel itself, and Render joins the movie's own view with the engine's
 * projection and the panel's offset. The panel owns the controller, which SetAnimation replaces
 * and the destructor deletes.
 */
#include "ui/CVeskPanel3D.h"

#include <cmath>

#include "base/math/Matrix4Util.h"
#include "animation_format/runtime/MarrowRuntime.h"
#include "engine/animation/AnimationData.h"
#include "engine/animation/MarrowResourceManager.h"
#include "engine/animation/ModelData.h"
#include "engine/camera/AnimatedCameraController.h"
#include "engine/render/RenderEngine.h"
#include "ui/CVeskPlayer.h"
#include "ui/CVeskRenderer.h"

namespace CVesk {

CVeskPanel3D::~CVeskPanel3D() { delete cameraController; }

int CVeskPanel3D::Init(const char* folderName, const char* movieName, Script* script) {
    const int status = IVeskPanel::Init(folderName, movieName, script);
    player->EnableBitmapListRendering(false);
    return status;
}

namespace {

// Registered and loaded; one reference for the caller, or null when not found.
MarrowFile* LoadStub(const String& path) {
    MarrowResourceManager* manager = MarrowResourceManager::Instance();
    MarrowFile* file = manager->CreateFileStub(path);
    if (file != nullptr) manager->LoadFileStub(file);
    return file;
}

// A camera on the bone of model 0 of the model file, played by animation 0 of
// the animation file converted to 100 units per metre, y up, back -z.
AnimatedCameraController* CreateAnimatedCameraController(const String& modelPath, const String& animationPath,
                                                         const char* bone) {
    MarrowFile* modelFile = LoadStub(modelPath);
    if (modelFile == nullptr) return nullptr;
    ModelData model;
    s32 boneIndex = -1;
    if (modelFile->GetModelDataCount() > 0) {
        model = modelFile->GetModelData(0);
        boneIndex = model.FindBoneIndex(bone);
    }
    modelFile->RemoveReference();  // the handle holds the file from here on
    // The index is still -1 when the file holds no model or the model lacks the bone. The file
    // reference is already released by now, so returning here leaks nothing.
    if (boneIndex < 0) return nullptr;

    MarrowFile* animationFile = LoadStub(animationPath);
    if (animationFile == nullptr) return nullptr;
    AnimationData animation;
    if (animationFile->GetAnimationDataCount() > 0) {
        animation = animationFile->GetAnimationData(0);
        static const f32 kOrigin[3] = {0.0f, 0.0f, 0.0f};
        static const f32 kRight[3] = {1.0f, 0.0f, 0.0f};
        static const f32 kUp[3] = {0.0f, 1.0f, 0.0f};
        static const f32 kBack[3] = {0.0f, 0.0f, -1.0f};
        f32 affine[3], linear[9], inverse[9];
        // Works out the conversion from the units and axes in the file's own info to the ones
        // given here. The next call applies it to the animation's data, which has to happen before
        // the controller starts to play it.
        MarrowComputeBasisConversion(animationFile->GetFileInfo(), 100.0f, kOrigin, kRight, kUp, kBack, affine, linear,
                                     inverse);
        MarrowTransformAnimation(animation.GetItem(), affine, linear, inverse, 0.00001f, 0.00001f);
    }
    animationFile->RemoveReference();
    // The handle is still empty when the file contained no animation.
    if (animation.GetItem() == nullptr) return nullptr;
    return new AnimatedCameraController(model, u32(boneIndex), animation);
}

}  // namespace

void CVeskPanel3D::SetAnimation(const String& model, const String& animation) {
    // The old controller goes first, and a failed creation stores null, so the panel then has no
    // camera instead of keeping the previous one.
    delete cameraController;
    cameraController = CreateAnimatedCameraController(model, animation, "panel_joint");
}

void CVeskPanel3D::Update(float dt) {
    if (cameraController != nullptr) cameraController->Update(dt);
    IVeskPanel::Update(dt);
}

Matrix4 CVeskPanel3D::ViewMatrix(unsigned short width, unsigned short height, float degrees) {
    // For a 640 by 480 movie this is a shift by (-320, 240, 0), half the size on each axis.
    const Matrix4 t = Matrix4Util::CreateTranslation(Vector3(-float(width) * 0.5f, float(height) * 0.5f, 0.0f));
    const float a = degrees * 3.14159265358979f / 180.0f;
    const float c = std::cos(a), s = std::sin(a);
    // The second row negates y, while the first and third turn x and z by the angle. At 0 degrees
    // only the flip of y remains.
    const Matrix4 r(c, 0.0f, s, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, -s, 0.0f, c, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    return t * r;
}

void CVeskPanel3D::Render(IRenderTarget*) {
    if (player == nullptr || renderer == nullptr) return;
    unsigned short w = 0, h = 0;
    player->GetViewportSize(w, h);
    renderer->viewMatrix = ViewMatrix(w, h, rotation);
    RenderEngine* engine = RenderEngine::Instance();
    // The offset goes on the engine's view stack, apart from the renderer's viewMatrix, which
    // holds only the movie's centring and rotation.
    engine->PushViewMatrix(Matrix4Util::CreateTranslation(offset));
    // Taking the engine's current projection gives the plane the same perspective as the scene.
    renderer->projectionMatrix = engine->GetProjectionMatrix();
    player->Render();
    // Balances the push above. The early return comes before that push, so the stack is level on
    // both ways out.
    engine->PopViewMatrix();
}

}  // namespace CVesk
