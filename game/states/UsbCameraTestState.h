#pragma once
// "UsbCameraTestState", a developer screen: the USB camera's frame as the
// camera sees it (not mirrored), 320 x 240 at (50, 10) on black. A press of
// the remote's button 1 flips the camera picture on or off; Exit leaves it
// as it is.
#include "engine/textures/TextureBase.h"
#include "game/GameState.h"

class CameraController;
class FreeFlyController;
class Shader;
class ShaderMaterial;
class TextureImpl;
class VertexDeclaration;

class UsbCameraTestState : public GameState {
public:
    UsbCameraTestState() = default;
    UsbCameraTestState(const UsbCameraTestState&) : UsbCameraTestState() {}
    UsbCameraTestState& operator=(const UsbCameraTestState&) = delete;
    ~UsbCameraTestState() override;

    const char* GetName() const override { return "UsbCameraTestState"; }
    void Init(GameStateParameters*) override;
    void InitAsync(GameStateParameters*) override {}
    void PostInit(GameStateParameters*) override {}
    void Exit() override;
    void Update(float dt) override;
    void Render() const override;

    // The frame quad: frame (slot 0, its size sets the quad's; 320 x 240
    // without one) and mask (texture map 1) as the camera hands them over.
    void DrawFrame(const TextureBase<TextureImpl>* frame, const TextureBase<TextureImpl>* mask) const;

    CameraController* GetController() const { return cameraController; }

private:
    CameraController* cameraController = nullptr;   // the current one
    FreeFlyController* freeFlyController = nullptr;  // owned
    Shader* shader = nullptr;                        // a reference owned
    ShaderMaterial* material = nullptr;              // a reference owned
    VertexDeclaration* vertexDeclaration = nullptr;  // owned
    unsigned toggleInput = 0;                        // "gamepad/event down 1"; 0 when unknown
};
