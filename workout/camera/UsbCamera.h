#pragma once
// The optional USB camera and its picture: a search thread looks for the
// supported camera on both ports during the first 5 s after Init; while the
// picture is enabled the device stays open and one frame is read per Update,
// tiled into an IA8 texture, and Render draws it, converted to RGB and
// mirrored, into the 320 x 240 target "UsbCameraWii".
//
// Threads: the search thread touches only the camera library's probe and
// `port`/`isFound` (port stored first, released by isFound); the main thread
// does everything else. Exit stops the search and joins it.
#include <atomic>

#include "base/core/Singleton.h"

class OrthogonalCamera;
class RenderTarget;
class Shader;
class ShaderMaterial;
class Thread;
class TextureImpl;
class VertexDeclaration;
struct ThreadArgument;
template <class Impl>
class TextureBase;

class UsbCamera : public Singleton<UsbCamera, 4> {
public:
    UsbCamera() = default;
    // Releases nothing: Exit does.
    virtual ~UsbCamera() = default;

    // Creates every resource and starts the search (unless the library fails).
    void Init();
    // Frees every resource, stops and joins the search, shuts the library down.
    void Exit();
    // Only while a camera is found; otherwise the request is not remembered.
    void SetEnabled(bool enabled);
    // Removal check, opening and closing, one frame read.
    void Update(float dt);
    // Draws the mirrored picture into the target while a camera is found.
    void Render(OrthogonalCamera* camera);  // the camera is not used
    // Opens the device (only while found); a failed open is retried next Update.
    void Attach();
    // Only while found: the frame texture's bytes all 0xFF.
    void ClearTexture();
    // The search thread's body; returns 0.
    unsigned SearchForCamera(const ThreadArgument& argument);
    // The name of a camera library status ("UNKNOWN" for codes it lacks).
    static const char* GetErrorMessage(int status);

    bool IsFound() const { return isFound.load(std::memory_order_acquire); }
    bool IsEnabled() const { return isEnabled; }
    bool IsOpen() const { return isOpen; }
    bool IsAttached() const { return isOpen && isEnabled && hasFrame; }
    // Attached, and the target holds a frame read since the device opened
    // (Render has run since the first one): what a screen may show.
    bool HasPicture() const { return IsAttached() && pictureDrawn; }
    RenderTarget* GetRenderTarget() const { return renderTarget; }

    // For tests and tools: the textures (null outside Init-Exit) and the port.
    TextureBase<TextureImpl>* GetFrameTexture() const { return frameTexture; }
    TextureBase<TextureImpl>* GetMaskTexture() const { return maskTexture; }
    int GetPort() const { return IsFound() ? port.load(std::memory_order_relaxed) : -1; }

private:
    void CloseDevice();
    void Lose();

    std::atomic<bool> isFound{false};
    bool isInitialized = false;
    bool isEnabled = false;
    bool isOpen = false;
    bool hasFrame = false;
    // Render drew a frame of the open device into the target; cleared with hasFrame.
    bool pictureDrawn = false;
    std::atomic<int> port{-1};
    int width = 320;
    int height = 240;
    TextureBase<TextureImpl>* frameTexture = nullptr;
    TextureBase<TextureImpl>* maskTexture = nullptr;
    RenderTarget* renderTarget = nullptr;
    OrthogonalCamera* camera = nullptr;
    Thread* searchThread = nullptr;
    unsigned char* frameBuffer = nullptr;
    Shader* shader = nullptr;
    ShaderMaterial* material = nullptr;
    VertexDeclaration* vertexDeclaration = nullptr;
    int deviceHandle = -1;
    bool foundTraced = false;  // "camera found" written (at the first Update that sees it)
};
