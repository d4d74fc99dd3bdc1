/*
 * Starts the rendering engine, draws a trainer into the frame buffer and writes the frame as a PNG
 * file. The constructor brings the engine up and keeps the device's critical section locked until
 * the destructor releases it. Render places the trainer by its bounding box, draws it, reads the
 * pixels back and encodes them in memory before the file is opened. The renderer is held in a
 * variable shared by the whole file, so only one of these objects may exist at a time.
 */
#include "tools/halctool/TrainerPicture.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "base/files/MemoryFile.h"
#include "base/image/Image.h"
#include "base/image/PngWriter.h"
#include "base/math/Quaternion.h"
#include "engine/animation/AnimatedModel.h"
#include "engine/animation/Marrow.h"
#include "engine/animation/MarrowUtil.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/BackBufferDescription.h"
#include "engine/device/ImmediateRenderer.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/RenderState.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/device/ViewPort.h"
#include "engine/render/PerspectiveCamera.h"
#include "engine/render/Render3D.h"
#include "engine/render/RenderEngine.h"
#include "engine/render/Renderer.h"
#include "engine/shaders/MaterialDescriptionRegistry.h"
#include "engine/shaders/MaterialShaderAssembly.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/textures/TextureManager.h"
#include "platform/gx/GX.h"
#include "platform/gx/GXHost.h"
#include "platform/gx/GXHostSync.h"
#include "platform/os/OSTime.h"
#include "platform/vi/VI.h"
#include "tools/halctool/HostMemory.h"
#include "workout/trainer/Trainer.h"

namespace {

ImmediateRenderer* immediate = nullptr;

}  // namespace

TrainerPicture::TrainerPicture() {
    OSSetVirtualTime(true);
    GXHostReset();
    GXHostSetWorkerCount(1);
    GXHostSetDeferred(false);
    VIInit();
    BackBufferDescription description;
    RenderDevice::Instance()->Init(description);
    RenderEngine::Instance()->Init();
    // Held from here to the destructor, so the object should be made, used and destroyed on one
    // thread.
    RenderDevice::Instance()->GetCriticalSection().Lock();
    TextureManager::Instance()->Init();
    ShaderManager::Instance()->Init();
    Render3D::Init();
    MaterialDescriptionRegistry::Instance()->Init();
    MaterialShaderAssembly::Init();
    Marrow::Init();
    MarrowUtil::Init();
    immediate = new ImmediateRenderer();
    Renderer::activeRenderer = immediate;
}

TrainerPicture::~TrainerPicture() {
    // The global pointer is cleared before the delete so that it never refers to a freed renderer.
    Renderer::activeRenderer = nullptr;
    delete immediate;
    immediate = nullptr;
    MarrowUtil::Exit();
    MaterialShaderAssembly::Exit();
    Render3D::Exit();
    ShaderManager::Instance()->Exit();
    MaterialDescriptionRegistry::Instance()->Exit();
    TextureManager::Instance()->Exit();
    RenderDevice::Instance()->GetCriticalSection().Unlock();
    RenderEngine::Instance()->Exit();
    RenderDevice::Instance()->Exit();
    OSSetVirtualTime(false);
}

bool TrainerPicture::Render(Trainer& trainer, const char* path) {
    AnimatedModel* model = trainer.GetModel();
    if (model == nullptr) return false;
    // The trainer faces +z and the camera looks along +z: turned half round,
    // its box centre twice the box's height beyond the box's depth before the
    // camera, whatever the unit of its world (metres or centimetres).
    const AxisAlignedBox box = model->boundingBox;
    const Vector3 centre((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
                         (box.min.z + box.max.z) * 0.5f);
    const float depth = (box.max.z - box.min.z) * 0.5f;
    const float tall = box.max.y - box.min.y;
    // A box 1.8 high gives a distance of 3.6. A zero, negative, infinite or NaN height falls back
    // to 4, which keeps the camera planes below usable.
    const float distance = tall > 0.0f && std::isfinite(tall) ? 2.0f * tall : 4.0f;
    Transformation placement;
    placement.SetRotation(Quaternion(Vector3(0, 1, 0), 3.14159265f));
    // The half turn takes the box centre to (-x, y, -z), so adding this translation leaves it at
    // (0, 0, distance + depth). The near face of the box then lies exactly at distance.
    placement.SetTranslation(Vector3(centre.x, -centre.y, distance + depth + centre.z));
    trainer.SetTransformation(placement);

    PerspectiveCamera camera;
    // Both planes scale with the distance so that the trainer stays between them in any unit: a
    // distance of 4 gives 0.1 and 50.
    camera.nearZ = distance / 40.0f;
    camera.farZ = distance * 12.5f;
    camera.Update(0.0f);
    RenderDevice* device = RenderDevice::Instance();
    RenderEngine* engine = RenderEngine::Instance();
    // The engine is given the address of a local object, so it must be popped before this function
    // returns; no return may be added in between.
    engine->PushCamera(&camera);
    trainer.VfxPreRender();  // the lightmaps first: they draw into the frame's corner
    device->GetBackBuffer()->BeginRender();
    // The clear has to follow the lightmap drawing, as it wipes what that left in the frame.
    device->Clear(RenderDevice::CLEAR_COLOR | RenderDevice::CLEAR_DEPTH, ColorRGBA(40, 48, 64, 255), 1.0f, 0);
    {
        RenderStatesBuffer states;
        states.Set(RenderState::CullMode, 0);
        trainer.Render3d(false);
        states.Reset();
    }
    // Waits until the drawing has finished; the pixels read below would otherwise be incomplete.
    GXDrawDone();
    engine->PopCamera();

    const HostMemory hostMemory;  // the picture is the tool's: host-side work on host memory
    const int width = 640, height = 480;
    Image image(width, height, 32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const GXColor c = GXHostReadEfbColor(u32(x), u32(y));
            // Alpha is set to opaque, whatever the drawing left in the frame buffer.
            image.SetPixelRGBA(x, y, ColorRGBA(c.r, c.g, c.b, 255));
        }
    }
    // Twice the four bytes of a raw pixel plus some room for headers, 2461696 bytes in all, since
    // compression can enlarge data that does not shrink. The memory file writes straight into this
    // storage, so the vector must not be resized while it is in use.
    std::vector<unsigned char> buffer(size_t(width) * size_t(height) * 8 + 4096);
    MemoryFile memory(buffer.data(), u32(buffer.size()), false);
    PngWriter writer;
    if (!writer.Write(&image, &memory)) return false;
    const size_t size = memory.Tell();
    FILE* f = std::fopen(path, "wb");
    const bool ok = f != nullptr && std::fwrite(buffer.data(), 1, size, f) == size;
    // The file is closed before the write result is looked at, so it is closed on failure too, and
    // an error that only shows when the last data is flushed still counts. A partial picture is
    // removed.
    if (f == nullptr || std::fclose(f) != 0 || !ok) {
        std::remove(path);
        return false;
    }
    return true;
}
