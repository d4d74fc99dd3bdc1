// halctool camera OUT.png [--frames N] [--port 0|1|none]: the synthetic USB
// camera on PORT (0) through the game's camera code, headless on the virtual
// clock: Init, 1/60 s steps (each letting the search make its next pass)
// until the camera is found or 5 s passed, then the picture enabled and N (1)
// updates each followed by Render; prints "found PORT|none" and "read R" (the
// non-empty reads) and writes the 320 x 240 target as PNG.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "base/files/MemoryFile.h"
#include "base/image/Image.h"
#include "base/image/PngWriter.h"
#include "engine/device/RenderTarget.h"
#include "engine/textures/TextureBase.h"
#include "engine/textures/TextureUtil.h"
#include "platform/gx/GX.h"
#include "platform/os/OSTime.h"
#include "platform/usbcam/CAM.h"
#include "tools/halctool/HalcTool.h"
#include "tools/halctool/HostMemory.h"
#include "tools/halctool/TrainerPicture.h"
#include "workout/camera/UsbCamera.h"

namespace {

constexpr OSTime kCameraStep = OS_TIMER_CLOCK / 60;

// The RGB565 target as an RGBA picture, channels widened by repeating their top bits.
bool WriteCameraPng(const TextureImpl* impl, const char* path) {
    const HostMemory hostMemory;  // the picture is the tool's: host-side work on host memory
    const int w = int(impl->GetWidth()), h = int(impl->GetHeight());
    std::vector<u8> bytes(impl->GetStorage(), impl->GetStorage() + size_t(w) * size_t(h) * 2);
    TextureUtil::UnswizzleTexture(bytes.data(), TEXTURE_FORMAT_RGB565, unsigned(w), unsigned(h));
    Image image(w, h, 32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 2;
            const unsigned c = unsigned(bytes[i]) << 8 | bytes[i + 1];
            const unsigned r = c >> 11, g = (c >> 5) & 63, b = c & 31;
            image.SetPixelRGBA(x, y, ColorRGBA(u8(r << 3 | r >> 2), u8(g << 2 | g >> 4), u8(b << 3 | b >> 2), 255));
        }
    }
    std::vector<unsigned char> buffer(size_t(w) * size_t(h) * 8 + 4096);
    MemoryFile memory(buffer.data(), u32(buffer.size()), false);
    PngWriter writer;
    if (!writer.Write(&image, &memory)) return false;
    return halctool::WriteHostFile(path, buffer.data(), memory.Tell());
}

int CameraCommand(int argc, char** argv) {
    if (argc < 1) return halctool::Usage("camera");
    const char* out = argv[0];
    long frames = 1;
    int port = 0;
    for (int i = 1; i < argc; i += 2) {
        if (i + 1 >= argc) return halctool::Usage("camera");
        if (std::strcmp(argv[i], "--frames") == 0) {
            char* end = nullptr;
            frames = std::strtol(argv[i + 1], &end, 10);
            if (end == argv[i + 1] || *end != '\0' || frames < 1 || frames > 100000) return halctool::Usage("camera");
        } else if (std::strcmp(argv[i], "--port") == 0) {
            const char* p = argv[i + 1];
            if (std::strcmp(p, "0") == 0) port = 0;
            else if (std::strcmp(p, "1") == 0) port = 1;
            else if (std::strcmp(p, "none") == 0) port = -1;
            else return halctool::Usage("camera");
        } else {
            return halctool::Usage("camera");
        }
    }

    TrainerPicture engine;
    CAMHostReset();
    if (port >= 0) CAMHostAttach(port);
    int status = 0;
    {
        UsbCamera camera;
        camera.Init();
        const OSTime start = OSGetTime();
        while (!camera.IsFound() && OSGetTime() - start < OSTime(5) * OS_TIMER_CLOCK) OSAdvanceVirtualTime(kCameraStep);
        if (!camera.IsFound()) {
            std::printf("found none\n");
        } else {
            std::printf("found %d\n", camera.GetPort());
            camera.SetEnabled(true);
            for (long k = 0; k < frames; ++k) {
                if (k > 0) OSAdvanceVirtualTime(kCameraStep);
                camera.Update(1.0f / 60.0f);
                camera.Render(nullptr);
            }
            GXDrawDone();
            std::printf("read %u\n", CAMHostReadCount());
            if (!WriteCameraPng(camera.GetRenderTarget()->GetTexture()->GetImpl(), out)) {
                status = halctool::Fail("cannot write %s", out);
            }
        }
        camera.Exit();
    }
    CAMHostReset();
    return status;
}

}  // namespace

HALCTOOL_COMMAND("camera", "camera OUT.png [--frames N] [--port 0|1|none]", CameraCommand);
