#pragma once
// The engine's application frame. The constructor brings the engine's
// services up in a fixed order around the game's user application and ends by
// calling its Init; Run is the frame loop; the destructor calls the user
// application's Exit and shuts the services down in reverse order.
//
// Services that do not exist yet have their place in that order as a private
// step (StartX / StopX) that does nothing; each service joins the frame when
// it lands, at its step.
//
#include "base/core/String.h"
#include "engine/device/BackBufferDescription.h"
#include "platform/os/OSTime.h"
#include "platform/os/OSTypes.h"

class HalcyrumUserApplication;
class CorvelVirtualDesktop;
class OrthogonalCamera;

class HalcyrumApplication {
public:
    HalcyrumApplication(int argc, const char** argv, HalcyrumUserApplication* user);
    ~HalcyrumApplication();
    HalcyrumApplication(const HalcyrumApplication&) = delete;
    HalcyrumApplication& operator=(const HalcyrumApplication&) = delete;

    // The frame loop; returns when the user application reports finished.
    void Run();

    // Input devices, then the input controller (also called by the memory browser).
    void UpdateInput(float timeStep);

    // The frame's own per-frame hooks: nothing in this engine. Their time is
    // left out of the next frame time.
    void Update(float timeStep);
    void Render() const;

    // Out-of-memory callback, installed while the frame exists: formats
    // "Out of Memory (Heap: %d Size: %d bytes)" and shows it; does not return.
    static int OnOutOfMem(unsigned long size, unsigned int& heap);

    // "R8G8B8" and "R6G6B6A6" -> 6, "R5G6B5" -> 4, anything else -> 6.
    u32 ConvertBackBufferFormat(const String& format) const;
    // "none" -> 0, "2x" -> 1, anything else -> 0.
    u32 ConvertAntiAliasingFormat(const String& antiAliasing) const;
    // Takes a settings key and does nothing.
    void AssertSetting(const char* key) const;

    const BackBufferDescription& GetBackBufferDescription() const { return backBufferDescription; }

    // Seconds of console time-base ticks.
    static float TicksToSeconds(OSTime ticks);
    // Milliseconds since midnight of the console clock (the random seed without settings).
    static int MillisecondsSinceMidnight();

    // The one frame while it exists.
    static HalcyrumApplication* instance;

    OrthogonalCamera* GetOrthographicCamera() const { return orthographicCamera; }

private:
    // Start-up steps without their service yet; shutdown steps mirror them.
    void StartFileSystem();
    void StartSettings();
    void StartGamepad();
    void FillBackBufferDescription();
    void StartRenderDevice();
    void CreateOrthographicCamera();
    void SeedRandom();
    void StartInputController();
    void StartTexturesAndShaders();
    void StartDebugText();
    void StartRenderers();
    void StartMaterials();
    void StartMarrow();
    void StartRenderEngineAndCursor();
    void InstallFatalErrorHandler();
    void InstallOutOfMemoryCallback();

    void RemoveOutOfMemoryCallback();
    void StopRenderServices();
    void StopInputController();
    void StopRenderDevice();
    void DeleteOrthographicCamera();
    void StopSettingsAndFileSystem();

    // Frame-loop steps without their service yet.
    void ClearToBlack();
    void UpdateOrthographicCamera(float timeStep);
    void UpdateMouseCursor(float timeStep);
    void LockRenderDevice();
    void UnlockRenderDevice();
    void PresentBackBuffer();
    void PushOrthographicCamera();
    void PopCamera();

    BackBufferDescription backBufferDescription;
    HalcyrumUserApplication* userApplication;  // not owned
    CorvelVirtualDesktop* virtualDesktop = nullptr;
    OrthogonalCamera* orthographicCamera = nullptr;
};
