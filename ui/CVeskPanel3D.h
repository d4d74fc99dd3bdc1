#pragma once
// A panel drawn as a plane in the 3D scene, placed by its offset and turned
// about the vertical axis by its rotation.
#include "base/math/Matrix4.h"
#include "base/math/Vector3.h"
#include "ui/IVeskPanel.h"

class AnimatedCameraController;

namespace CVesk {

class CVeskPanel3D : public IVeskPanel {
public:
    using IVeskPanel::IVeskPanel;
    ~CVeskPanel3D() override;

    void Update(float dt) override;
    void Render(IRenderTarget* target) override;
    bool IsPanel2D() const override { return false; }
    Types::EPanelType GetType() const override { return Types::PANEL_TYPE_3D; }
    int Init(const char* folder, const char* movie, Script* script) override;

    // The camera controller follows the model's "panel_joint" bone through
    // the animation (brought to the game's axes); none when a file, the model,
    // the bone or the animation is missing. Update advances it.
    void SetAnimation(const String& model, const String& animation);
    const AnimatedCameraController* GetCameraController() const { return cameraController; }

    // The movie's view: its centre on the origin, y up, turned by degrees.
    static Matrix4 ViewMatrix(unsigned short width, unsigned short height, float degrees);

    Vector3 offset{0.0f, 0.0f, 0.0f};
    float rotation = 0.0f;

private:
    AnimatedCameraController* cameraController = nullptr;
};

}  // namespace CVesk
