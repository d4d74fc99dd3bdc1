#pragma once
// The workout level's choice of camera: the default controller, free flight,
// orbit, or the n-th animated camera file found in "[CAM]" (mode 3 + n).
// The mode is serialised as "CameraMode". The manager owns its free-fly,
// orbiting and animated controllers; the current one is one of them or the
// default controller (never set: null).
#include <vector>

#include "base/core/Object.h"
#include "base/core/String.h"
#include "engine/render/Transformation.h"

class CameraController;
class FreeFlyController;
class KVNAnimatedCameraController;
class OrbitingCameraController;

class CameraManager : public Object {
public:
    enum CameraMode : u32 { Default = 0, FreeFly = 1, Orbit = 2, FirstAnimated = 3 };

    // Mode 0, free flight current, no animated controller, no camera files.
    CameraManager();
    ~CameraManager() override;
    CameraManager(const CameraManager&) = delete;
    CameraManager& operator=(const CameraManager&) = delete;

    // Lists the level's camera files ("*.mrw" below "[CAM]", without the
    // marker and skeleton files); the current controller becomes the default
    // one and the animated controller is deleted.
    void Scan();
    // An animated mode beyond the list stores the mode and changes nothing else.
    void SwitchMode(u32 mode);
    // The current controller, then the free-fly controller in every case
    // (so free flight advances twice per frame while it is current).
    void Update(float dt);

    void SetPosition(const Vector3& p);
    void SetPivotPoint(const Vector3& p);

    // The current controller's, else the free-fly controller's.
    Transformation& GetTransformation();
    CameraController* GetActiveController();

    // "CameraMode"; a value read switches to it.
    void Serialize(Serializer* serializer) override;

    u32 GetMode() const { return mode; }
    const std::vector<String>& GetCameraFiles() const { return cameraFiles; }
    FreeFlyController* GetFreeFlyController() const { return freeFly; }
    OrbitingCameraController* GetOrbitingController() const { return orbiting; }
    KVNAnimatedCameraController* GetAnimatedController() const { return animated; }

private:
    u32 mode = Default;
    CameraController* current = nullptr;
    CameraController* defaultController = nullptr;
    FreeFlyController* freeFly = nullptr;
    OrbitingCameraController* orbiting = nullptr;
    KVNAnimatedCameraController* animated = nullptr;
    std::vector<String> cameraFiles;
};
