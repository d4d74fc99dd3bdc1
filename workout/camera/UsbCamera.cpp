/*
 * Finds a USB camera, reads its frames and draws them into a 320 x 240 target. Init builds the
 * resources and hands the port search to a thread, which reports through port and isFound. Update
 * then runs on the main thread: it probes for removal, opens or closes the device to match
 * isEnabled, and carries a frame from frameBuffer through FastSwizzle into frameTexture. Render
 * draws that texture with the mask on unit 1 and notes whether a real frame was drawn. Init must
 * run first, and Exit joins the search before it shuts the library down.
 */
#include "workout/camera/UsbCamera.h"

#include <cassert>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/math/ColorRGBA.h"
#include "base/memory/MemoryHint.h"
#include "base/threads/Thread.h"
#include "base/threads/ThreadArgument.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/RenderImmediate.h"
#include "engine/device/RenderState.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/device/RenderTarget.h"
#include "engine/device/VertexDeclaration.h"
#include "engine/device/VertexDescription.h"
#include "engine/render/OrthogonalCamera.h"
#include "engine/render/RenderEngine.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/shaders/TextureShaderMaterial.h"
#include "engine/shaders/TextureUnit.h"
#include "engine/textures/TextureBase.h"
#include "platform/gx/GX.h"
#include "platform/os/OSThread.h"
#include "platform/os/OSTime.h"
#include "platform/usbcam/CAM.h"
#include "workout/camera/UsbCameraHooks.h"
#include "workout/camera/UsbCameraTiling.h"

namespace {

constexpr unsigned kUsbBandBytes = 2560;  // 4 rows of 640 bytes
constexpr unsigned kUsbBands = 60;
constexpr unsigned kUsbTilesPerBand = 80;
constexpr unsigned kUsbRowBytes = 640;
constexpr std::size_t kUsbAlign = 32;
constexpr double kUsbSearchSeconds = 5.0;

// One band of linear rows into its 80 tiles; out is written sequentially.
inline void UsbTileBand(const unsigned char* band, unsigned char* out) {
    // Tile t starts 8 bytes further along each row, and rows are 640 bytes apart: tile 1 takes
    // band bytes 8-15, 648-655, 1288-1295 and 1928-1935 and writes them to output bytes 32-63.
    for (unsigned t = 0; t < kUsbTilesPerBand; ++t) {
        const unsigned char* in = band + t * 8;
        std::memcpy(out, in, 8);
        std::memcpy(out + 8, in + kUsbRowBytes, 8);
        std::memcpy(out + 16, in + 2 * kUsbRowBytes, 8);
        std::memcpy(out + 24, in + 3 * kUsbRowBytes, 8);
        out += 32;
    }
}

// The camera library's allocator: the second memory bank's heap, 32-byte
// aligned blocks (the library asks for no more).
void* my_alloc(unsigned int size, unsigned int alignment) {
    // A null return is this allocator's failure signal, both for a stricter alignment and for a
    // full heap, since the nothrow form does not throw.
    if (alignment > kUsbAlign) return nullptr;
    MemoryHint hint(1, 0);
    return ::operator new[](size, std::align_val_t(kUsbAlign), std::nothrow);
}

// Blocks come from the aligned operator new, so they must go back through the aligned delete with
// the same 32.
void my_free(void* block) {
    if (block != nullptr) ::operator delete[](block, std::align_val_t(kUsbAlign));
}

VertexDescription UsbCameraVertex() {
    using Usage = AttributeDescription::Usage;
    VertexDescription d;
    // The attribute order, position and then texture coordinates 0 to 2, is the order in which
    // Render sends each vertex; change both together.
    d.Add(AttributeDescription(Usage::USAGE_POSITION, AttributeDescription::TYPE_FLOAT32, 3, 0, 0));
    for (unsigned i = 0; i < 3; ++i) {
        d.Add(AttributeDescription(Usage::USAGE_TEXCOORD, AttributeDescription::TYPE_FLOAT32, 2, i, 0));
    }
    return d;
}

TextureBase<TextureImpl>* UsbCameraTexture(int width, int height) {
    auto* texture = new TextureBase<TextureImpl>(unsigned(width), unsigned(height), TEXTURE_FORMAT_IA8, 1, 1);
    TextureImpl* impl = texture->GetImpl();
    // Render looks one column to either side, which at the picture's edge falls outside 0 to 1;
    // clamping keeps the lookup from wrapping to the opposite edge.
    impl->SetAddressMode(TEXTURE_ADDRESS_S, TEXTURE_ADDRESS_CLAMP);
    impl->SetAddressMode(TEXTURE_ADDRESS_T, TEXTURE_ADDRESS_CLAMP);
    // Neighbouring texels carry different chroma components, U and V in turn, so linear filtering
    // would mix them; point sampling keeps them apart.
    impl->SetFilterType(TEXTURE_FILTER_MIN, TEXTURE_FILTER_POINT);
    impl->SetFilterType(TEXTURE_FILTER_MAG, TEXTURE_FILTER_POINT);
    return texture;
}

}  // namespace

void InPlaceSwizzle(unsigned char* image) {
    unsigned char scratch[kUsbBandBytes];
    for (unsigned b = 0; b < kUsbBands; ++b) {
        unsigned char* band = image + b * kUsbBandBytes;
        // Tiling directly in the band would overwrite input: tile 0 fills bytes 0-31, but bytes
        // 8-31 still hold the first rows of tiles 1 to 3.
        std::memcpy(scratch, band, kUsbBandBytes);
        UsbTileBand(scratch, band);
    }
}

// The bands are copied with memcpy, so source and destination must not overlap; both must hold the
// full 153600 bytes, 60 bands of 2560.
void FastSwizzle(const unsigned char* source, unsigned char* destination) {
    assert(reinterpret_cast<std::uintptr_t>(destination) % kUsbAlign == 0 && "FastSwizzle: destination not aligned");
    for (unsigned b = 0; b < kUsbBands; ++b) {
        UsbTileBand(source + b * kUsbBandBytes, destination + b * kUsbBandBytes);
    }
}

const char* UsbCamera::GetErrorMessage(int status) {
    switch (status) {
        case CAM_ERR_NONE: return "CAM_ERR_NONE";
        case CAM_VEN_ERROR_FIRMWARE_VERSION: return "CAM_VEN_ERROR_FIRMWARE_VERSION";
        case CAM_VEN_ERROR_BUSY: return "CAM_VEN_ERROR_BUSY";
        case CAM_ERR_NO_DEVICE: return "CAM_ERR_NO_DEVICE";
        case CAM_ERR_INVALID_PARAM: return "CAM_ERR_INVALID_PARAM";
        case CAM_ERR_NOMEM: return "CAM_ERR_NOMEM";
        case CAM_ERR_ALREADY_INITIALIZED: return "CAM_ERR_ALREADY_INITIALIZED";
        case CAM_ERR_NOT_YET_INITIALIZED: return "CAM_ERR_NOT_YET_INITIALIZED";
        case CAM_ERR_ALREADY_OPENED: return "CAM_ERR_ALREADY_OPENED";
        case CAM_ERR_BUFFER_TOO_SMALL: return "CAM_ERR_BUFFER_TOO_SMALL";
        case CAM_ERR_NOT_SUPPORTED: return "CAM_ERR_NOT_SUPPORTED";
        case CAM_ERR_NO_BUFFER: return "CAM_ERR_NO_BUFFER";
        case CAM_ERR_ALREADY_CLOSING: return "CAM_ERR_ALREADY_CLOSING";
        default: return "UNKNOWN";
    }
}

void UsbCamera::Init() {
    isInitialized = true;
    isEnabled = false;
    frameTexture = nullptr;
    shader = ShaderManager::Instance()->CreateShader(String("UsbCameraTestShader"));
    material = new TextureShaderMaterial();
    material->MarkNeeded(0);
    vertexDeclaration = new VertexDeclaration(UsbCameraVertex());
    frameTexture = UsbCameraTexture(width, height);

    maskTexture = UsbCameraTexture(320, 240);
    TextureImpl* mask = maskTexture->GetImpl();
    mask->Lock(IRect(), TEXTURE_LOCK_WRITE, 0);
    unsigned char* maskBytes = mask->GetLockedData();
    // Two bytes per pixel, alpha first: even columns get alpha 0x00 and odd ones 0xFF, which the
    // shader's stage 3 reads to tell U columns from V columns. A row is 640 bytes, a multiple of
    // 4, so every row starts the pattern afresh.
    static constexpr unsigned char kUsbMaskPattern[4] = {0x00, 0xFF, 0xFF, 0x00};
    for (unsigned i = 0; i < kUsbCameraFrameBytes; ++i) maskBytes[i] = kUsbMaskPattern[i % 4];
    InPlaceSwizzle(maskBytes);
    mask->Unlock(0);

    renderTarget = new RenderTarget(320, 240, RENDER_TARGET_FORMAT_RGB565, RENDER_TARGET_FLAG_NONE, false,
                                    "UsbCameraWii");
    // y runs from the target's top down.
    camera = new OrthogonalCamera();
    camera->left = 0.0f;
    camera->right = 320.0f;
    camera->top = 0.0f;
    camera->bottom = 240.0f;
    camera->nearZ = 0.0f;
    camera->farZ = 1.0f;
    camera->Update(0.0f);

    frameBuffer = static_cast<unsigned char*>(::operator new[](kUsbCameraFrameBytes, std::align_val_t(kUsbAlign)));

    const s32 status = CAMInit(&my_alloc, &my_free);
    if (status != CAM_ERR_NONE) {
        // Nothing shows the name; the camera stays unavailable for this run.
        (void)GetErrorMessage(status);
        isFound.store(false, std::memory_order_release);
        return;
    }
    searchThread = new Thread(Thread::Body(this, &UsbCamera::SearchForCamera), nullptr, 16, 0, 0,
                              "UsbCamera SearchForCamera");
}

void UsbCamera::Exit() {
    if (frameBuffer != nullptr) ::operator delete[](frameBuffer, std::align_val_t(kUsbAlign));
    frameBuffer = nullptr;
    delete camera;
    camera = nullptr;
    delete renderTarget;
    renderTarget = nullptr;
    // Clears the running flag and joins the search (no cancellation on the host).
    delete searchThread;
    searchThread = nullptr;
    if (maskTexture != nullptr) maskTexture->RemoveReference();
    maskTexture = nullptr;
    if (frameTexture != nullptr) frameTexture->RemoveReference();
    frameTexture = nullptr;
    if (isInitialized) CAMShutdown();
    delete vertexDeclaration;
    vertexDeclaration = nullptr;
    if (material != nullptr) material->RemoveReference();
    material = nullptr;
    if (shader != nullptr) shader->RemoveReference();
    shader = nullptr;
    isInitialized = false;
    // The device went with the library.
    isOpen = false;
    hasFrame = false;
    pictureDrawn = false;
    deviceHandle = -1;
}

unsigned UsbCamera::SearchForCamera(const ThreadArgument& argument) {
    const OSTime start = OSGetTime();
    // Without a thread in the argument nothing can ask for a stop, and the loop ends on a find or
    // on the time limit.
    while (argument.thread == nullptr || argument.thread->running.load()) {
        const double elapsed = double(OSGetTime() - start) / double(OS_TIMER_CLOCK);
        if (elapsed > kUsbSearchSeconds) break;
        for (int p = 0; p < CAM_PORT_COUNT; ++p) {
            CAMDeviceDescription description{};
            if (CAMProbe(p, &description) == CAM_ERR_NONE && description.vendorId == CAM_SUPPORTED_VENDOR &&
                description.productId == CAM_SUPPORTED_PRODUCT) {
                // With these two stores swapped, the main thread could see isFound set and still
                // probe port -1.
                port.store(p, std::memory_order_relaxed);
                isFound.store(true, std::memory_order_release);
                return 0;
            }
        }
        OSSleepTicks(OSMillisecondsToTicks(10));
    }
    return 0;
}

void UsbCamera::SetEnabled(bool enabled) {
    if (IsFound()) isEnabled = enabled;
}

void UsbCamera::CloseDevice() {
    if (!IsFound() || !isOpen) return;
    CAMClose(deviceHandle);
    deviceHandle = -1;
    isOpen = false;
    hasFrame = false;
    pictureDrawn = false;
    UsbCameraHooks::Trace("camera close");
}

void UsbCamera::Lose() {
    // CloseDevice and ClearTexture both return early when no camera is found, so isFound is
    // cleared after them. No new search is started here.
    CloseDevice();
    ClearTexture();
    isFound.store(false, std::memory_order_release);
    port.store(-1, std::memory_order_relaxed);
    UsbCameraHooks::Trace("camera lost");
}

void UsbCamera::Update(float dt) {
    if (!isInitialized || !IsFound()) return;
    const int p = port.load(std::memory_order_relaxed);
    if (!foundTraced) {
        // Traced from the main thread: the trace names the calling thread in one word.
        foundTraced = true;
        char line[32];
        std::snprintf(line, sizeof(line), "camera found %d", p);
        UsbCameraHooks::Trace(line);
    }
    CAMDeviceDescription description{};
    // Probing on every call also catches a camera unplugged while the device is closed, when no
    // CAMRead runs to report it.
    if (CAMProbe(p, &description) != CAM_ERR_NONE) {
        Lose();
        return;
    }
    if (isEnabled) {
        if (!isOpen) Attach();
    } else if (isOpen) {
        CloseDevice();
        ClearTexture();
    }
    if (!isOpen) return;
    camera->Update(dt);
    TextureImpl* impl = frameTexture->GetImpl();
    impl->Lock(IRect(), TEXTURE_LOCK_WRITE, 0);
    // Goes in as the buffer's capacity, 320 * 240 * 2 = 153600 bytes; a successful read that
    // leaves it 0 brought no frame, so nothing is tiled and hasFrame keeps its value.
    u32 size = u32(width * height * 2);
    const s32 status = CAMRead(deviceHandle, frameBuffer, &size);
    if (status == CAM_ERR_NONE && size != 0) {
        FastSwizzle(frameBuffer, impl->GetLockedData());
        hasFrame = true;
    }
    impl->Unlock(0);
    // Waits until the texture is unlocked, because Lose locks it again through ClearTexture.
    if (status == CAM_ERR_NO_DEVICE) Lose();
}

void UsbCamera::Attach() {
    if (!isInitialized || !IsFound()) return;
    isOpen = false;
    hasFrame = false;
    pictureDrawn = false;
    CAMDeviceDescription description{};
    const int p = port.load(std::memory_order_relaxed);
    if (CAMProbe(p, &description) != CAM_ERR_NONE) return;
    CAMFormat format{};
    format.kind = 1;
    format.resolution = 2;
    format.rate = 1;
    format.buffering = 2;
    deviceHandle = CAMOpen(p, &format);
    // A negative handle means the open failed; handle 0 counts as open.
    isOpen = deviceHandle >= 0;
    if (isOpen) UsbCameraHooks::Trace("camera open");
}

void UsbCamera::ClearTexture() {
    if (!IsFound() || frameTexture == nullptr) return;
    TextureImpl* impl = frameTexture->GetImpl();
    impl->Lock(IRect(), TEXTURE_LOCK_WRITE, 0);
    const u32 bytes = impl->GetLockedPitch() * u32(height);
    // The length is capped at the locked size, so the fill cannot run past the locked memory
    // whatever the pitch.
    std::memset(impl->GetLockedData(), 0xFF, bytes < impl->GetLockedSize() ? bytes : impl->GetLockedSize());
    impl->Unlock(0);
}

void UsbCamera::Render(OrthogonalCamera*) {
    if (!IsFound() || renderTarget == nullptr) return;
    RenderDevice* device = RenderDevice::Instance();
    renderTarget->BeginRender(0);
    device->BeginRender();
    device->Clear(RenderDevice::CLEAR_COLOR | RenderDevice::CLEAR_DEPTH, ColorRGBA(0, 0, 0, 255), 1.0f, 0);
    RenderStatesBuffer states;
    states.Set(RenderState::DepthWrite, s32(0));
    states.Set(RenderState::BlendMode, s32(0));
    states.Set(RenderState::BlendSrc, s32(4));
    states.Set(RenderState::BlendDst, s32(5));
    states.Set(RenderState::CullMode, s32(0));
    states.Set(RenderState::DepthTest, s32(0));
    RenderEngine* engine = RenderEngine::Instance();
    engine->PushCamera(camera);
    material->SetTexture(frameTexture, 0);
    TextureImpl* mask = maskTexture->GetImpl();
    // The shader binds only the material's slot 0 itself, so the mask must be on unit 1 before the
    // draw.
    TextureUnit::Bind(1, mask->GetTexObj(), mask);

    const float w = float(width), h = float(height);
    const float du = 0.5f / w, dv = 0.5f / h;
    // One column in texture coordinates, 1 / 320 = 0.003125: the second and third coordinate sets
    // use it to reach the chroma of the neighbours on either side.
    const float texel = 1.0f / float(frameTexture->GetImpl()->GetWidth());
    // Screen x runs from 0 to 320 while u runs from 319.5 / 320 down to 0.5 / 320, and this
    // reversal mirrors the picture.
    const float corners[4][4] = {
        {0.0f, 0.0f, 1.0f - du, dv}, {w, 0.0f, du, dv}, {w, h, du, 1.0f + dv}, {0.0f, h, 1.0f - du, 1.0f + dv}};
    RenderImmediate::Begin(shader, material, vertexDeclaration, PRIMITIVE_QUADS, 4, 1);
    if (RenderImmediate::IsOpen()) {
        for (const auto& c : corners) {
            GXPosition3f32(c[0], c[1], 0.0f);
            GXTexCoord2f32(c[2], c[3]);
            GXTexCoord2f32(c[2] - texel, c[3]);
            GXTexCoord2f32(c[2] + texel, c[3]);
        }
        RenderImmediate::End();
    }

    material->ReleaseTexture(0);
    mask->Unbind(1);
    engine->PopCamera();
    states.Reset();
    device->EndRender();
    renderTarget->EndRender();
    // Before the first frame the draw still runs, but HasPicture must stay false, so the flag
    // follows hasFrame instead of being set outright.
    pictureDrawn = hasFrame;
}
