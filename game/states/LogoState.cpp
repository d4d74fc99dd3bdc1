/*
 * Plays the logo video and then two splash pictures, and supplies the drawing, skip and
 * video-opening helpers that LogoAndStartupState also uses. InitAsync loads everything and leaves
 * videoIndex at -1, which the first Update turns into a restart of the video. While videoIndex is
 * 0 Update returns early, so the picture timers stand still; afterwards phase runs 0, 1, 2 for
 * each picture and ChangeSplashScreen advances or finishes. Render only reads this state and hands
 * it to RenderLogoScreen.
 */
#include "game/states/LogoState.h"

#include "base/core/VortaneAutoRegister.h"
#include "base/input/InputController.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/OutputDevice.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/render/Constants.h"
#include "engine/render/OrthogonalCamera.h"
#include "engine/render/Render3D.h"
#include "engine/render/RenderEngine.h"
#include "engine/textures/TextureManager.h"
#include "game/GameApplication.h"
#include "game/GameEnvironment.h"
#include "game/video/VornVideo.h"
#include "platform/gx/GXEnum.h"
#include "platform/vi/VI.h"

namespace {

// The game input mapper's start-up skip: any button but HOME on any remote.
constexpr unsigned kLogoSkipInput = 0x40614000;

}  // namespace

LogoState::~LogoState() { Exit(); }

const char* LogoState::GetLogoVideoPath(u32 tvFormat) {
    if (tvFormat == VI_NTSC || tvFormat == VI_EURGB60) return "[PFP]/Videos/Logo_Mendrel_NTSC_SD.vrn";
    return "[PFP]/Videos/Logo_Mendrel_PAL_SD.vrn";
}

const char* LogoState::GetLogoVideoPath() {
    const OutputDevice* output = RenderDevice::Instance()->GetOutputDevice();
    // Without an output device the format comes from the console's video interface instead.
    return GetLogoVideoPath(output != nullptr ? u32(output->GetTvFormat()) : VIGetTvFormat());
}

bool LogoState::IsSkipPressed() { return InputController::Instance()->ReadInput(kLogoSkipInput, -1, 0) != 0.0f; }

VornVideo* LogoState::OpenLogoVideo() {
    VornVideo* video = new VornVideo();
    // On failure the half-made object is deleted here; on success the caller owns the video and
    // must close and delete it, as Exit does.
    if (!video->Open(GetLogoVideoPath(), true)) {
        delete video;
        return nullptr;
    }
    return video;
}

void LogoState::InitAsync(GameStateParameters*) {
    InitializeLocaDb();
    PrecacheShaders();
    delete videos[0];
    videos[0] = OpenLogoVideo();
    // Playback begins with the first Update and not here during loading.
    videoIndex = -1;
    TextureManager* textures = TextureManager::Instance();
    splash[0] = textures->LoadTexture(String("[CP]/Startup/ondravel_logo.tga"), TextureManager::MIPMAP_NONE);
    splash[1] = textures->LoadTexture(String("[CP]/Startup/vortane_logo.tga"), TextureManager::MIPMAP_NONE);
}

void LogoState::Exit() {
    // Each picture holds one texture reference from LoadTexture. Nulling the pointers makes Exit
    // repeatable, which the destructor relies on.
    for (TextureBase<TextureImpl>*& picture : splash) {
        if (picture != nullptr) picture->RemoveReference();
        picture = nullptr;
    }
    if (videos[0] != nullptr) {
        videos[0]->Close();
        delete videos[0];
        videos[0] = nullptr;
    }
}

void LogoState::Update(float timeStep) {
    GameState::Update(timeStep);
    if (finished) return;
    if (camera2d != nullptr) camera2d->Update(timeStep);

    if (videoIndex == -1) {
        videoIndex = 0;
        if (videos[0] != nullptr) videos[0]->Restart();
    }
    if (videoIndex == 0) {
        VornVideo* video = videos[0];
        // A null video counts as finished, so the first picture begins its fade in this same
        // update.
        if (video == nullptr || video->IsFinished()) {
            videoIndex = 1;
        } else {
            video->Update(timeStep);
        }
    }
    if (videoIndex == 0) return;  // the video cannot be skipped

    splashTime += timeStep;
    if (phase == 0) {
        // At speed 2 the fade takes 0.5 s: a step of 0.1 s adds 0.2, and five such steps reach 1.
        alpha += fadeSpeed * timeStep;
        if (alpha >= 1.0f) {
            alpha = 1.0f;
            phase = 1;
        }
    } else if (phase == 1) {
        // splashTime includes the fade-in, so a picture is up for about 5.5 s: 5 s to the end of
        // the hold and 0.5 s of fade-out.
        if (splashTime > holdTime) phase = 2;
    } else if (phase == 2) {
        alpha -= fadeSpeed * timeStep;
        if (alpha <= 0.0f) {
            alpha = 0.0f;
            ChangeSplashScreen();
        }
    }
    // A skip starts the fade-out from the current alpha, so there is no jump. The finished test
    // matters because ChangeSplashScreen may have ended the state a few lines above. As splashTime
    // restarts for each picture, a button held down cannot skip the next one until its own first
    // second has passed.
    if (!finished && IsSkipPressed() && splashTime > minimumTime) phase = 2;
}

void LogoState::ChangeSplashScreen() {
    ++splashIndex;
    splashTime = 0.0f;
    alpha = 0.0f;
    phase = 0;
    if (splashIndex >= 2) {
        finished = true;
        // Brings the index back inside the two-entry array, since Render goes on reading
        // splash[splashIndex].
        splashIndex = 1;
    }
}

void LogoState::Render() const {
    RenderLogoScreen(*this, videos[0], videoIndex == 0, splash[splashIndex], alpha);
}

void LogoState::RenderLogoScreen(const GameState& state, VornVideo* video, bool videoPlaying,
                                 const TextureBase<TextureImpl>* picture, float alpha) {
    const OrthogonalCamera* camera = state.GetCamera2d();
    if (camera == nullptr) return;  // before PreInit or after PostExit: no screen
    RenderDevice* device = RenderDevice::Instance();
    RenderEngine* engine = RenderEngine::Instance();
    const BackBuffer* back = device->GetBackBuffer();
    const float width = back != nullptr ? float(back->GetWidth()) : 640.0f;
    const float height = back != nullptr ? float(back->GetHeight()) : 480.0f;
    // The begin calls nest as state, back buffer, camera, device, and the end calls below undo
    // them in reverse order.
    state.BeginRender();
    if (back != nullptr) back->BeginRender();
    engine->PushCamera(camera);
    device->BeginRender();
    device->Clear(RenderDevice::CLEAR_COLOR, ColorRGBA(0, 0, 0, 255), 1.0f, 0);
    // These states apply to both branches and are reset only after the device's EndRender; each
    // branch sets and resets its own buffer inside them.
    RenderStatesBuffer outer;
    outer.Set(RenderState::DepthTest, s32(0));
    outer.Set(RenderState::CullMode, s32(0));
    if (videoPlaying && video != nullptr) {
        RenderStatesBuffer states;
        states.Set(RenderState::AlphaTest, s32(0));
        states.Set(RenderState::BlendMode, s32(GX_BM_NONE));
        states.Set(RenderState::DepthTest, s32(0));
        states.Set(RenderState::CullMode, s32(0));
        const IVector2 size = video->GetVideoSize();
        // Stretches the video to the back buffer on each axis separately: a 320x240 video on
        // 640x480 gets a scale of 2 both ways. The size test keeps a zero dimension out of the
        // division.
        if (size.x > 0 && size.y > 0) video->Render(0.0f, 0.0f, width / float(size.x), height / float(size.y));
        states.Reset();
    } else if (!videoPlaying) {
        RenderStatesBuffer states;
        states.Set(RenderState::BlendMode, s32(GX_BM_BLEND));
        states.Set(RenderState::BlendSrc, s32(GX_BL_SRCALPHA));
        states.Set(RenderState::BlendDst, s32(GX_BL_INVSRCALPHA));
        const float o = Constants::rasterizationOffset;
        const Vector3 corners[4] = {{o, o, 0.0f}, {width + o, o, 0.0f}, {width + o, height + o, 0.0f},
                                    {o, height + o, 0.0f}};
        const Vector2 uv[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
        float scaled = alpha * 255.0f;
        // Written as a negated comparison so that NaN also gives 0. The range is clamped before
        // the cast because converting an out-of-range float to unsigned is undefined. Alpha 0.5
        // gives 127.5, cut to 127.
        const unsigned byte = !(scaled > 0.0f) ? 0u : scaled >= 255.0f ? 255u : unsigned(scaled);
        // Alpha sits in the lowest byte: 127 gives 0xFFFFFF7F, white at about half opacity.
        const unsigned white = 0xFFFFFF00u | byte;
        const unsigned colours[4] = {white, white, white, white};
        if (picture != nullptr) Render3D::InternalRenderQuad(corners, colours, uv, picture);
        states.Reset();
    }
    device->EndRender();
    outer.Reset();
    engine->PopCamera();
    if (back != nullptr) back->EndRender();
    state.EndRender();
}

VORTANE_AUTO_REGISTER(GameState, LogoState)
