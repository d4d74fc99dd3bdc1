/*
 * Chooses which camera controller supplies the placement and forwards calls to it. Scan fills the
 * list of animated camera files, SwitchMode picks a fixed controller or builds one from that list,
 * and Update and GetTransformation work on the current controller, with free flight standing in
 * for the placement when there is none. Scan has to run before an animated mode can find a file.
 */
#include "engine/camera/CameraManager.h"

#include "base/files/FileSystem.h"
#include "base/files/FileUtil.h"
#include "base/files/PathUtil.h"
#include "base/files/PlatformPath.h"
#include "base/serialization/Serializer.h"
#include "engine/camera/CameraControllerUtil.h"
#include "engine/camera/FreeFlyController.h"
#include "engine/camera/KVNAnimatedCameraController.h"
#include "engine/camera/OrbitingCameraController.h"

namespace {

bool ContainsNoCase(const String& text, const char* part) { return text.FindNoCase(String(part)) >= 0; }

}  // namespace

CameraManager::CameraManager() : freeFly(new FreeFlyController()), orbiting(new OrbitingCameraController()) {
    current = freeFly;
}

CameraManager::~CameraManager() {
    delete freeFly;
    delete orbiting;
    delete animated;
    cameraFiles.clear();
}

void CameraManager::Scan() {
    // Moved off first, since current may point at the animated controller deleted next. The stored
    // mode is left as it is.
    current = defaultController;
    delete animated;
    animated = nullptr;

    const String folder = FileSystem::Instance()->DecodePath(String("[CAM]"));
    std::vector<String> found = FileUtil::EnumerateFiles(PlatformPath::Decode(String("[CAM]")).c_str(), "*.mrw", true,
                                                         FileUtil::FILE_ENUMERATION_FILES, false);
    // The file system's own decoding of the folder is searched only when the platform path gave
    // nothing.
    if (found.empty()) {
        found = FileUtil::EnumerateFiles(folder.c_str(), "*.mrw", true, FileUtil::FILE_ENUMERATION_FILES, false);
    }
    cameraFiles.clear();
    for (const String& entry : found) {
        // These two files are inputs to every animated camera, so they must not be offered as
        // cameras themselves.
        if (ContainsNoCase(entry, "geoCameraMarker.mrw") || ContainsNoCase(entry, "cameraSkeleton.mrw")) {
            continue;
        }
        // Only the name is kept, because SwitchMode puts the folder in front again.
        cameraFiles.push_back(PathUtil::GetFileName(entry));
    }
}

void CameraManager::SwitchMode(u32 newMode) {
    mode = newMode;
    switch (newMode) {
        case Default:
            current = defaultController;
            return;
        case FreeFly:
            current = freeFly;
            return;
        case Orbit:
            current = orbiting;
            return;
        default:
            break;
    }
    // Modes 0 to 2 have returned above, so the subtraction cannot wrap; mode 5 gives index 2, the
    // third file.
    const u32 index = newMode - FirstAnimated;
    if (index >= cameraFiles.size()) {
        return;
    }
    // Until it is assigned again below, current may still point at the controller deleted here, so
    // nothing in between may use it.
    delete animated;
    animated = nullptr;
    const String folder = FileSystem::Instance()->DecodePath(String("[CAM]"));
    animated = CameraControllerUtil::CreateAnimatedCameraController(
        folder + "/geoCameraMarker.mrw", folder + "/cameraSkeleton.mrw", folder + "/" + cameraFiles[index], false);
    // This is null when no controller could be made; GetActiveController then falls back to free
    // flight.
    current = animated;
}

void CameraManager::Update(float dt) {
    if (current != nullptr) {
        current->Update(dt);
    }
    freeFly->Update(dt);
}

void CameraManager::SetPosition(const Vector3& p) {
    freeFly->SetPosition(p);
    orbiting->SetPosition(p);
}

void CameraManager::SetPivotPoint(const Vector3& p) { orbiting->SetPivotPoint(p); }

Transformation& CameraManager::GetTransformation() { return GetActiveController()->GetTransformation(); }

CameraController* CameraManager::GetActiveController() { return current != nullptr ? current : freeFly; }

void CameraManager::Serialize(Serializer* serializer) {
    if (serializer->Update("CameraMode", &mode)) {
        SwitchMode(mode);
    }
}
