/*
 * Runs the console's HOME Menu inside the game, from loading its files to carrying out the
 * player's choice. LoadData prepares the memory, then Update reads one file after another without
 * blocking on the drive and creates the menu when the last is in. From there a HOME press opens
 * it, each frame feeds it the four controllers, and a choice either returns to the game or leads
 * to PerformExit. While the menu is disabled, a press shows a fading icon instead. Render draws
 * whichever is up and, after the menu, makes the engine forget its cached graphics state.
 */
#include "game/console/HomeButton.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/core/FatalError.h"
#include "base/image/Image.h"
#include "base/input/GamepadInputWii.h"
#include "base/math/Matrix4.h"
#include "base/memory/MemoryAlignment.h"
#include "base/memory/MemoryAllocation.h"
#include "base/memory/MemoryHint.h"
#include "base/serialization/ResourceManager.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/BroadwayHollywoodSync.h"
#include "engine/device/OutputDevice.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/device/RenderStatesCache.h"
#include "engine/device/VertexDeclaration.h"
#include "engine/render/Constants.h"
#include "engine/render/Render3D.h"
#include "engine/render/RenderEngine.h"
#include "engine/shaders/TextureUnit.h"
#include "engine/textures/TextureBase.h"
#include "engine/textures/TextureManager.h"
#include "game/GameTrace.h"
#include "game/console/Q5GameResources.h"
#include "game/services/ResetHandling.h"
#include "platform/gx/GX.h"
#include "platform/sc/SC.h"
#include "platform/vi/VI.h"
#include "platform/wpad/WPAD.h"

namespace {

// The second memory bank, falling back to the default heap.
constexpr unsigned kHeapMem2 = 1;
constexpr unsigned kHeapDefault = 0;
constexpr size_t kPathCapacity = 144;
constexpr int kIconSide = Q5GameResources::kHomeButtonIconSize;

// A size of 0 still gives 32 bytes. The block must go back through FreeDvdBuffer, whose delete
// names the same 32-byte alignment.
u8* HomeAllocMem2(u32 size) {
    MemoryHint hint(kHeapMem2, kHeapDefault);
    return new (MemoryAlignment{32}) u8[size > 0 ? size : 32];
}

// For a data file's length: null when neither heap can hold it now.
u8* HomeTryAllocMem2(u64 size) {
    MemoryHint hint(kHeapMem2, kHeapDefault);
    return static_cast<u8*>(MemoryAllocation::TryAlloc(size > 0 ? size : 32, 32));
}

void HomeClamp(Vec2* pos) {
    pos->x = std::clamp(pos->x, -1.0f, 1.0f);
    pos->y = std::clamp(pos->y, -1.0f, 1.0f);
}

// The graphics library's orthographic projection: depth -near .. -far to -1 .. 0.
void HomeOrtho(Mtx44 m, float top, float bottom, float left, float right, float nearZ, float farZ) {
    std::memset(m, 0, sizeof(Mtx44));
    // Left and right map to -1 and 1, as do bottom and top. With -416 and 416 the scale is 1/416
    // and the offset 0.
    m[0][0] = 2.0f / (right - left);
    m[0][3] = -(right + left) / (right - left);
    m[1][1] = 2.0f / (top - bottom);
    m[1][3] = -(top + bottom) / (top - bottom);
    m[2][2] = -1.0f / (farZ - nearZ);
    m[2][3] = -farZ / (farZ - nearZ);
    m[3][3] = 1.0f;
}

bool HomeWideScreen() {
    const OutputDevice* output = RenderDevice::Instance()->GetOutputDevice();
    return output != nullptr && output->IsWideScreen();
}

}  // namespace

HomeButton::HomeButton() : eventCallback(&HomeButton::EmptyEventCallback) {
    if (const OutputDevice* output = RenderDevice::Instance()->GetOutputDevice()) {
        if (output->GetRefreshRate() > 0) refreshRate = float(output->GetRefreshRate());
    }
    if (handlesReset) ResetHandling::Init();
    Q5GameResources::IsRegistered();
    ResourceManager* resources = ResourceManager::Instance();
    const unsigned char* pixels = resources->GetData(Q5GameResources::kHomeButtonIconName);
    const unsigned length = resources->GetLength(Q5GameResources::kHomeButtonIconName);
    Image image(kIconSide, kIconSide, 32);
    const size_t bytes = size_t(image.pitch) * size_t(image.height);
    // Cleared first and copied by the smaller of the two sizes: short icon data leaves the rest
    // transparent, and long data cannot run past the image.
    std::memset(image.pixels, 0, bytes);
    if (pixels != nullptr) std::memcpy(image.pixels, pixels, std::min<size_t>(length, bytes));
    TextureBase<TextureImpl>* texture =
        TextureManager::Instance()->CreateTexture(kIconSide, kIconSide, TEXTURE_FORMAT_RGBA8, 1);
    texture->FromImage(&image, 0);
    SetIconTexture(texture);
    // SetIconTexture took its own reference, so the one from creation is dropped here.
    texture->RemoveReference();
}

HomeButton::~HomeButton() {
    SetIconTexture(nullptr);
    // Frees everything once the menu was created; before that it does nothing, which leaves the
    // loading state to the branch below.
    UnloadData();
    if (state == STATE_LOADING) {
        // Not created yet: the drive may still be writing into a buffer.
        if (file.IsValid()) {
            while (file.GetAsyncStatus() == 0) {
            }
        }
        FreeDvdBuffer(workMemory);
        FreeDvdBuffer(soundWorkMemory);
        FreeDvdBuffer(layoutData);
        FreeDvdBuffer(speakerSoundData);
        FreeDvdBuffer(messageData);
        FreeDvdBuffer(configData);
        FreeDvdBuffer(soundData);
        delete dataInfo;
        delete controllerData;
    }
    file.Close();
}

// The path is a prefix for file names that begin with a slash. No file is opened here: the first
// UpdateLoading does that.
void HomeButton::LoadData(const String& path) {
    dataPath = path;
    dataInfo = new HBMDataInfo{};
    dataInfo->soundCallback = &HomeButton::SoundCallback;
    dataInfo->backgroundFlag = 0;
    dataInfo->cursor = 0;
    dataInfo->messageFlag = messageFlag ? 0 : -1;
    dataInfo->workMemorySize = kWorkMemorySize;
    dataInfo->frameTimeFactor = FrameTimeFactor();
    // The ratio of the wide to the normal menu width, about 1.368; RenderMenu uses the halves of
    // the same widths, 416 and 304.
    dataInfo->adjust = Vec2{832.0f / 608.0f, 1.0f};
    dataInfo->allocator = nullptr;
    controllerData = new HBMControllerData{};
    workMemory = HomeAllocMem2(kWorkMemorySize);
    soundWorkMemory = HomeAllocMem2(kSoundWorkMemorySize);
    dataInfo->workMemory = workMemory;
    state = STATE_LOADING;
}

void HomeButton::UnloadData() {
    // Relies on the order of the states: loading must stay below ready, or buffers still being
    // read would be freed here.
    if (state < STATE_READY) return;
    // The menu and its sound are shut down before the memory they were given is freed.
    HBMDelete();
    HBMDeleteSound();
    for (u8** buffer : {&workMemory, &soundWorkMemory, &layoutData, &speakerSoundData, &messageData, &configData,
                        &soundData}) {
        FreeDvdBuffer(*buffer);
        *buffer = nullptr;
    }
    delete dataInfo;
    dataInfo = nullptr;
    delete controllerData;
    controllerData = nullptr;
}

// Indexed by the console's own language setting, not by DvdStatusMonitor's numbering: 3 is French
// here and German there. A value outside 0 to 6 gets the first name.
const char* HomeButton::LayoutFileName(int language) {
    static const char* const kNames[7] = {"/homeBtn.arc",     "/homeBtn_ENG.arc", "/homeBtn_GER.arc",
                                          "/homeBtn_FRA.arc", "/homeBtn_SPA.arc", "/homeBtn_ITA.arc",
                                          "/homeBtn_NED.arc"};
    return language >= 0 && language < 7 ? kNames[language] : kNames[0];
}

// One step per call. A pending read ends the call at once; otherwise the first buffer that is
// still null names the next file to start. A buffer pointer is set when its read starts, so only
// the status test above the chain tells that the data has arrived. Five calls start reads, and a
// later one creates the menu.
void HomeButton::UpdateLoading() {
    if (file.IsValid() && file.GetAsyncStatus() == 0) return;
    char path[kPathCapacity];
    // Builds into the shared path buffer, so a result lasts until the next call. The longest name
    // used, "/HomeButtonSe.arc", has 17 characters: a prefix of 126 gives 143 and fits with its
    // terminator, while 127 gives 144 and is fatal.
    const auto makePath = [&](const char* name) {
        const int n = std::snprintf(path, sizeof path, "%s%s", dataPath.c_str(), name);
        // A cut path would name another file.
        if (n < 0 || size_t(n) >= sizeof path) FatalError("HOME Menu data path \"%s%s\" is too long", dataPath.c_str(), name);
        return path;
    };
    unsigned size = 0;
    if (layoutData == nullptr) {
        // The system settings must have been loaded before the language is read from them.
        while (SCCheckStatus() != SC_STATUS_READY) {
        }
        int language = SCGetLanguage();
        if (language < 0 || language > 6) language = 0;
        dataInfo->language = language;
        layoutData = ReadDvdFile(makePath(LayoutFileName(language)), size);
        dataInfo->layoutData = layoutData;
    } else if (speakerSoundData == nullptr) {
        speakerSoundData = ReadDvdFile(makePath("/SpeakerSe.arc"), size);
        dataInfo->speakerSoundData = speakerSoundData;
    } else if (messageData == nullptr) {
        messageData = ReadDvdFile(makePath("/home.csv"), size);
        dataInfo->messageData = messageData;
    } else if (configData == nullptr) {
        configData = ReadDvdFile(makePath("/config.txt"), size);
        dataInfo->configData = configData;
        // This is the rounded buffer size, not the file's length: a text of 100 bytes is passed as
        // 128.
        dataInfo->configSize = size;
    } else if (soundData == nullptr) {
        soundData = ReadDvdFile(makePath("/HomeButtonSe.arc"), size);
    } else {
        // Reached only when the fifth read is no longer pending, so both calls get filled buffers.
        HBMCreate(dataInfo);
        HBMCreateSound(soundData, soundWorkMemory, kSoundWorkMemorySize);
        state = STATE_READY;
    }
}

void HomeButton::Update(float dt) {
    switch (state) {
    case STATE_LOADING:
        UpdateLoading();
        break;
    case STATE_READY:
        // The menu does not open while the icon is still on screen.
        if (isEnabled && iconTimer <= 0.0f && IsButtonPressed()) Show();
        break;
    case STATE_SHOWING:
        UpdateShowing();
        break;
    case STATE_FINISHED:
        // Tried again each frame, because PerformExit returns without acting while a save delays
        // it.
        PerformExit();
        break;
    default:
        break;
    }
    // Tested after the switch, so a press that has just opened the menu cannot also start the
    // icon. A press while the icon is up does not restart its timer.
    if (state != STATE_SHOWING) {
        if (isIconEnabled && !isEnabled && iconTexture != nullptr && iconTimer <= 0.0f && IsButtonPressed()) {
            iconTimer = kIconSeconds;
        }
        if (iconTimer > 0.0f) iconTimer -= dt;
    }
    if (handlesReset) ResetHandling::Update();
}

void HomeButton::UpdateShowing() {
    // A reset or power-off requested from outside fades the menu out; the loop below goes on until
    // HBMCalc reports the end.
    if (handlesReset && (ResetHandling::IsResetRequested() || ResetHandling::IsPowerDownRequested())) FadeOut();
    // The controller entries must be filled before HBMCalc reads them.
    for (int channel = 0; channel < 4; ++channel) UpdateController(channel);
    dataInfo->frameTimeFactor = FrameTimeFactor();
    dataInfo->messageFlag = messageFlag ? 0 : -1;
    HBMUpdateSound();
    // A negative result means the menu is still running; the choice is asked for only after that.
    if (HBMCalc(controllerData) < 0) return;
    const s32 choice = HBMGetSelectBtnNum();
    HBMIsReassignedControllers();
    switch (choice) {
    case HBM_SELECT_CLOSE:
        // Changed before the callback, so a handler that calls Show finds the ready state it
        // requires.
        state = STATE_READY;
        GameTrace::Line("hbm close");
        eventCallback(EVENT_CLOSED);
        break;
    case HBM_SELECT_MENU:
    case HBM_SELECT_RESET:
        selectedAction = choice;
        state = STATE_FINISHED;
        // Tried at once; if a save is in progress, the finished state repeats it from Update.
        PerformExit();
        break;
    default:
        break;
    }
}

void HomeButton::UpdateController(int channel) {
    HBMController& entry = controllerData->controllers[channel];
    const GamepadInputWii* pads = GamepadInputWii::Instance();
    entry.deviceType = 0;
    const KPADStatus* sample = pads->GetKPADStatusRaw(unsigned(channel), 0);
    entry.kpad = sample;
    const s32 probe = pads->GetProbeResultRaw(unsigned(channel));
    // A busy channel or a failed transfer is treated as passing: the sample and the last cursor
    // position stay. Other errors mark the controller as absent.
    if (probe == WPAD_ERR_BUSY || probe == WPAD_ERR_TRANSFER) return;
    if (probe != WPAD_ERR_NONE || sample == nullptr) {
        entry.kpad = nullptr;
        return;
    }
    bool moved = false;
    // The extension record is shared with the Nunchuk's: read it as a
    // Classic Controller's only when one is attached.
    if (sample->dev_type == WPAD_DEV_CLASSIC) {
        // Both are worked out before they are combined; joining the calls with || would skip the
        // stick whenever the directional buttons moved the cursor.
        const bool digital = CalcDigitalCursorPos(sample->ex_status.cl.hold, &entry.pos);
        const bool analog =
            CalcAnalogCursorPos(sample->ex_status.cl.lstick.x, sample->ex_status.cl.lstick.y, &entry.pos);
        moved = digital || analog;
    }
    // The pointer sets the position outright, while the Classic Controller moves it in steps from
    // where it was. Pointing counts only in a frame without such a step.
    if (!moved && sample->dpd_valid_fg > 0) entry.pos = Vec2{sample->pos.x, sample->pos.y};
}

void HomeButton::PerformExit() {
    // A chosen exit must not cut a save off: it waits for the storage.
    if (!handlesReset || exitPerformed || ResetHandling::IsDelayActive()) return;
    // Set before acting, since Update keeps calling this in the finished state and the exit must
    // be requested once.
    exitPerformed = true;
    // The values 1 and 2 are the menu's choice as UpdateShowing stored it.
    if (selectedAction == 1) {
        ResetHandling::ReturnToMenu();
    } else if (selectedAction == 2) {
        // A pending power-off or reset goes first.
        ResetHandling::Update();
        ResetHandling::Reset();
    }
}

void HomeButton::Render() const {
    if (state == STATE_SHOWING) RenderMenu();
    if (isIconEnabled && iconTexture != nullptr && iconTimer > 0.0f) RenderIcon();
}

void HomeButton::RenderMenu() const {
    // The menu draws through the graphics library directly, behind the engine's back, so a mark
    // and a wait on each side separate its commands from the engine's.
    BroadwayHollywoodSync::Label before;
    BroadwayHollywoodSync::MarkLabel(before);
    BroadwayHollywoodSync::WaitForLabel(before);
    RenderEngine* engine = RenderEngine::Instance();
    engine->PushWorldMatrix(Matrix4::IDENTITY);
    engine->PushViewMatrix(Matrix4::IDENTITY);
    engine->PushProjectionMatrix(Matrix4::IDENTITY);
    const bool wide = HomeWideScreen();
    HBMSetAdjustFlag(wide ? 1 : 0);
    dataInfo->backgroundFlag = isTranslucent ? 0 : 1;
    const GXRenderModeObj* mode = RenderDevice::Instance()->GetRenderMode();
    const bool pal = VIGetTvFormat() == VI_PAL;
    // Scales the menu's layout to the video mode's size. On a 4:3 mode that is not PAL, with a
    // height of 480 and a width of 670, sy is 480 / 456 = 1.053, so the view spans 240 units up
    // and down and 304 to each side.
    const float sy = float(mode->viHeight) / (pal ? 542.0f : 456.0f);
    float half;
    if (wide) {
        half = 416.0f * float(mode->viWidth) / (pal ? 682.0f : 686.0f);
    } else {
        half = 304.0f * float(mode->viWidth) / (pal ? 666.0f : 670.0f);
    }
    Mtx44 projection;
    HomeOrtho(projection, 228.0f * sy, -228.0f * sy, -half, half, 0.0f, 500.0f);
    GXSetProjection(projection, GX_ORTHOGRAPHIC);
    HBMDraw();
    // What the menu changes and the engine does not track.
    GXSetNumIndStages(0);
    GXSetTevSwapModeTable(GX_TEV_SWAP0, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);
    GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP0);
    GXSetNumChans(0);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    GXSetAlphaUpdate(GX_TRUE);
    BroadwayHollywoodSync::Label after;
    BroadwayHollywoodSync::MarkLabel(after);
    BroadwayHollywoodSync::WaitForLabel(after);
    // Everything the engine believes it sent may have changed: send anew.
    for (auto& entry : RenderStatesCacheBase::states) entry.appliedValue = -1;
    RenderStatesCacheBase::lastDirty = kRenderStateCount - 1;
    for (u8& flag : RenderStatesCache::groupDirtyFlags) flag = 1;
    VertexDeclaration::InvalidateCache();
    TextureUnit::InvalidateCache();
    engine->PopProjectionMatrix();
    engine->PopViewMatrix();
    engine->PopWorldMatrix();
}

u8 HomeButton::IconAlpha(float timer) {
    if (timer <= 0.0f) return 0;
    float alpha;
    if (timer > 1.25f) {
        alpha = 1.0f - (timer - 1.25f) / 0.25f;
    } else if (timer > 0.25f) {
        alpha = 1.0f;
    } else {
        alpha = timer / 0.25f;
    }
    const int value = int(255.0f * alpha);
    return u8(std::clamp(value, 0, 255));
}

void HomeButton::RenderIcon() const {
    RenderStatesBuffer states;
    states.Set(RenderState::DepthTest, 0);
    states.Set(RenderState::DepthWrite, 1);
    states.Set(RenderState::AlphaTest, 0);
    states.Set(RenderState::BlendMode, s32(GX_BM_BLEND));
    states.Set(RenderState::BlendSrc, s32(GX_BL_SRCALPHA));
    states.Set(RenderState::BlendDst, s32(GX_BL_INVSRCALPHA));
    const float o = Constants::rasterizationOffset;
    const float x0 = iconRect.x + o, y0 = iconRect.y + o;
    const float x1 = iconRect.x + iconRect.width + o, y1 = iconRect.y + iconRect.height + o;
    const Vector3 corners[4] = {{x0, y0, 0.0f}, {x1, y0, 0.0f}, {x1, y1, 0.0f}, {x0, y1, 0.0f}};
    // White, with the alpha in the lowest byte: half strength gives 0xFFFFFF7F, so the texture
    // keeps its colours and only fades.
    const unsigned colour = 0xFFFFFF00u | IconAlpha(iconTimer);
    const unsigned colours[4] = {colour, colour, colour, colour};
    const Vector2 texCoords[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    Render3D::InternalRenderQuad(corners, colours, texCoords, iconTexture);
    states.Reset();
}

void HomeButton::Show() {
    if (state != STATE_READY) return;
    state = STATE_SHOWING;
    GameTrace::Line("hbm open");
    // The game hears of the opening before the menu itself is started.
    eventCallback(EVENT_OPENED);
    HBMInit();
}

void HomeButton::FadeOut() {
    if (state == STATE_SHOWING) HBMStartBlackOut();
}

void HomeButton::SetTranslucent(bool translucent) { isTranslucent = translucent; }

void HomeButton::SetEventCallback(const Delegate<void, HomeButton::Event>& callback) {
    // An empty delegate is replaced by one that does nothing, so the places that raise events need
    // no test.
    eventCallback = callback.IsEmpty() ? Delegate<void, HomeButton::Event>(&HomeButton::EmptyEventCallback)
                                       : callback;
}

void HomeButton::SetIconTexture(TextureBase<TextureImpl>* texture) {
    // The new reference is taken before the old one is dropped; otherwise setting the same texture
    // again could destroy it in between.
    if (texture != nullptr) texture->AddReference();
    if (iconTexture != nullptr) iconTexture->RemoveReference();
    iconTexture = texture;
    if (texture == nullptr) return;
    while (SCCheckStatus() != SC_STATUS_READY) {
    }
    float width = float(texture->GetImpl()->GetWidth());
    // A wide television stretches the picture by 4/3, which 0.75 cancels. A 64-pixel texture
    // becomes 48 wide and, on a 640-pixel buffer, starts at x = 296. The rectangle is worked out
    // when the texture is set, not per frame.
    if (SCGetAspectRatio() == SC_ASPECT_RATIO_16x9) width *= 0.75f;
    const float height = float(texture->GetImpl()->GetHeight());
    const BackBuffer* back = RenderDevice::Instance()->GetBackBuffer();
    const float backWidth = back != nullptr ? float(back->GetWidth()) : 640.0f;
    iconRect.Set((backWidth - width) * 0.5f, 20.0f, width, height);
}

// Returns while the read is still running: the caller gets a buffer that is being filled and must
// wait for the file's status before using it. The file stays open for that time and is closed by
// the next call or the destructor.
u8* HomeButton::ReadDvdFile(const char* path, unsigned int& size) {
    if (file.IsValid()) file.Close();
    if (!file.Open(path, File::FILE_ACCESS_READ | File::FILE_ACCESS_BINARY)) {
        // Not read, not measured: the menu cannot work without its data.
        FatalError("HOME Menu data file \"%s\" does not open", path != nullptr ? path : "");
        size = 0;
        return nullptr;
    }
    // Rounded in 64 bits: a length within 31 bytes of 4 GiB must not wrap to
    // a buffer smaller than the file. A file the heaps cannot hold is as
    // fatal as one that does not open, and is not read.
    const u64 rounded = (u64(file.Length()) + 31u) & ~u64(31u);
    u8* buffer = rounded <= MemoryAllocation::kLargestRequest ? HomeTryAllocMem2(rounded) : nullptr;
    if (buffer == nullptr) {
        file.Close();
        FatalError("HOME Menu data file \"%s\" does not fit in memory", path != nullptr ? path : "");
        size = 0;
        return nullptr;
    }
    size = u32(rounded);
    // An empty file still has a 32-byte buffer, so that much is cleared although size is 0.
    std::memset(buffer, 0, rounded > 0 ? rounded : 32);
    file.ReadAsync(buffer, size);
    return buffer;
}

void HomeButton::FreeDvdBuffer(u8* buffer) {
    // Must name the alignment the block was allocated with, which a plain delete[] would not.
    if (buffer != nullptr) operator delete[](buffer, MemoryAlignment{32});
}

// Ignores the menu's sound events.
int HomeButton::SoundCallback(int, int) { return 0; }

// A stick fully to one side moves 1 / 28.444445 = 0.03515625 per call, the same step as the
// directional buttons, so crossing the screen from -1 to 1 takes 57 calls. There is no dead zone:
// the smallest deflection counts as movement and overrides the pointer.
bool HomeButton::CalcAnalogCursorPos(float x, float y, Vec2* pos) {
    constexpr float kStickDivisor = 28.444445f;  // 256 / 9
    const float dx = x / kStickDivisor, dy = y / kStickDivisor;
    if (dx == 0.0f && dy == 0.0f) return false;
    pos->x += dx;
    // Subtracted, because up is positive on the stick but negative on the screen.
    pos->y -= dy;
    HomeClamp(pos);
    return true;
}

bool HomeButton::CalcDigitalCursorPos(unsigned int buttons, Vec2* pos) {
    constexpr float kStep = 0.03515625f;       // 9 / 256
    constexpr float kDiagonal = 0.024858983f;  // kStep / sqrt(2)
    float dx = 0.0f, dy = 0.0f;
    // The mask keeps the four direction bits and drops the other buttons. Opposite pairs such as
    // 0x4001, up with down, match no case and count as no movement, which leaves the cursor to the
    // pointer. Diagonals use the shorter step on both axes, so the cursor covers the same distance
    // in all eight directions.
    switch (buttons & 0xC003u) {
    case 0x0001u: dy = -kStep; break;                       // up
    case 0x0002u: dx = -kStep; break;                       // left
    case 0x4000u: dy = kStep; break;                        // down
    case 0x8000u: dx = kStep; break;                        // right
    case 0x0003u: dx = -kDiagonal; dy = -kDiagonal; break;  // up-left
    case 0x8001u: dx = kDiagonal; dy = -kDiagonal; break;   // up-right
    case 0x4002u: dx = -kDiagonal; dy = kDiagonal; break;   // down-left
    case 0xC000u: dx = kDiagonal; dy = kDiagonal; break;    // down-right
    default: return false;
    }
    pos->x += dx;
    pos->y += dy;
    HomeClamp(pos);
    return true;
}

bool HomeButton::IsButtonPressed() const {
    const GamepadInputWii* pads = GamepadInputWii::Instance();
    for (unsigned channel = 0; channel < 4; ++channel) {
        // Looks at the press itself, not at the button being held, so holding HOME does not open
        // the menu again after it closes.
        if (pads->GetButtonDownEvents(channel) & KPAD_BUTTON_HOME) return true;
    }
    return false;
}

void HomeButton::EmptyEventCallback(HomeButton::Event) {}
