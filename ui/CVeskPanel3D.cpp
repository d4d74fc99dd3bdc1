#include "ui/CVeskPanel3D.h"

#include <cmath>

#include "base/math/Matrix4Util.h"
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

void CVeskPanel3D::SetAnimation(const String& model, const String& animation) {
    modelName = model;
    animationName = animation;
}

void CVeskPanel3D::Update(float dt) {
    if (cameraController != nullptr) cameraController->Update(dt);
    IVeskPanel::Update(dt);
}

Matrix4 CVeskPanel3D::ViewMatrix(unsigned short width, unsigned short height, float degrees) {
    const Matrix4 t = Matrix4Util::CreateTranslation(Vector3(-float(width) * 0.5f, float(height) * 0.5f, 0.0f));
    const float a = degrees * 3.14159265358979f / 180.0f;
    const float c = std::cos(a), s = std::sin(a);
    const Matrix4 r(c, 0.0f, s, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, -s, 0.0f, c, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    return t * r;
}

void CVeskPanel3D::Render(IRenderTarget*) {
    if (player == nullptr || renderer == nullptr) return;
    unsigned short w = 0, h = 0;
    player->GetViewportSize(w, h);
    renderer->viewMatrix = ViewMatrix(w, h, rotation);
    RenderEngine* engine = RenderEngine::Instance();
    engine->PushViewMatrix(Matrix4Util::CreateTranslation(offset));
    renderer->projectionMatrix = engine->GetProjectionMatrix();
    player->Render();
    engine->PopViewMatrix();
}

}  // namespace CVesk
