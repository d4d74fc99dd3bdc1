#include <filesystem>
#include <fstream>
#include <string>

#include "base/files/FileSystem.h"
#include "engine/device/BroadwayHollywoodSync.h"
#include "engine/device/RenderDevice.h"
#include "engine/render/OrthogonalCamera.h"
#include "engine/render/Render3D.h"
#include "engine/render/RenderEngine.h"
#include "engine/shaders/ShaderManager.h"
#include "game/console/DvdStatusMonitor.h"
#include "game/video/VornVideo.h"
#include "platform/audio/AudioHost.h"
#include "platform/dvd/DVD.h"
#include "platform/os/OSTime.h"
#include "platform/vi/VI.h"
#include "tools/fuzz/GameLoaders.h"
#include "tools/halctool/HalcTool.h"

namespace fuzz {
namespace {

// Updates at most: a video of more frames plays its first seconds only.
constexpr int kVideoUpdates = 240;

// The render device, the engine and a 2D camera, made once for the process
// (the video's frame textures are made and drawn under the device's lock).
OrthogonalCamera* VideoScreen() {
    static OrthogonalCamera* camera = [] {
        VIInit();
        static BackBufferDescription description;
        RenderDevice::Instance()->Init(description);
        RenderEngine::Instance()->Init();
        Render3D::Init();
        auto* made = new OrthogonalCamera();
        made->Update(0.0f);
        return made;
    }();
    return camera;
}

// The disc-error screen a refused video enters probes this file on the disc.
void PutProbeFile(const std::filesystem::path& root) {
    const std::filesystem::path probe = root / DvdStatusMonitor::DUMMY_FILE;
    if (std::filesystem::exists(probe)) return;
    std::error_code ignored;
    std::filesystem::create_directories(probe.parent_path(), ignored);
    std::ofstream(probe, std::ios::binary) << std::string(64, 'p');
}

}  // namespace

int GameLoaders::Video(const char* path) {
    const std::filesystem::path input(path);
    const std::filesystem::path root = input.parent_path().parent_path();
    PutProbeFile(root);
    DVDSetRoot(root.c_str());
    const std::string name = "/" + input.parent_path().filename().string() + "/" + input.filename().string();
    OrthogonalCamera* camera = VideoScreen();
    // The engine's shaders for this input only: other targets in the same
    // process set them up and take them down themselves.
    const bool ownShaders = ShaderManager::defaultShaders[0] == nullptr;
    if (ownShaders) ShaderManager::Instance()->Init();
    OSSetVirtualTime(true);
    AudioHostReset();
    VornVideo::Initialize();
    VornVideo::UseDefaultSound(0);
    int status = 0;
    {
        VornVideo video;
        if (!video.Open(name.c_str(), false, true)) {
            status = halctool::Fail("'%s': the video does not open", path);
        } else {
            const IVector2 size = video.GetVideoSize();
            RenderEngine::Instance()->PushCamera(camera);
            CriticalSection& device = RenderDevice::Instance()->GetCriticalSection();
            for (int update = 0; update < kVideoUpdates; ++update) {
                if (video.IsFinished()) {
                    if (update > kVideoUpdates / 2) break;
                    video.Restart();  // as the credits loop
                }
                video.Update(1.0f / 60.0f);
                DVDWaitIdle();
                OSAdvanceVirtualTime(OS_TIMER_CLOCK / 60);
                if (update % 8 == 0 && size.x > 0 && size.y > 0) {
                    device.Lock();
                    video.Render(0.0f, 0.0f, 640.0f / float(size.x), 480.0f / float(size.y));
                    device.Unlock();
                }
                // The frame's end, as the engine frame has it after presenting.
                BroadwayHollywoodSync::OnFrameFinished();
            }
            RenderEngine::Instance()->PopCamera();
            video.SetVolume(0.5f);
            video.Close();
        }
    }
    AudioHostReset();
    OSSetVirtualTime(false);
    if (ownShaders) ShaderManager::Instance()->Exit();
    return status;
}

}  // namespace fuzz
