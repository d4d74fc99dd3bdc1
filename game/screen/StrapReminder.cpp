/*
 * Runs the reminder as a small state machine: Update advances the fade, the page timers and the
 * input test, and Render draws what they left. The states go from FADING_IN through SHOWN to
 * FADING_OUT and DONE, and both methods do nothing once DONE is reached. Time is the sum of the dt
 * values given to Update, so the schedule stands still while nobody calls it. GetTexturePaths is
 * independent of the object and names the two pictures to load beforehand.
 */
#include "game/screen/StrapReminder.h"

#include "base/files/Filename.h"
#include "base/input/InputController.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/OutputDevice.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/render/Constants.h"
#include "engine/render/Render3D.h"
#include "engine/textures/TextureBase.h"
#include "platform/gx/GXEnum.h"
#include "platform/sc/SC.h"

namespace {

constexpr float kStrapFadeTime = 0.5f;
constexpr float kStrapPageTime = 5.0f;
constexpr float kStrapCrossFadeTime = 0.25f;
constexpr float kStrapInputAfter = 1.5f;
// No page change starts after this time. The countdown runs only after the fade-in, so changes
// start near 5.5, 10.5 and 15.5 s, and the one due at 20.5 s, when the reminder leaves, is
// suppressed.
constexpr float kStrapLastPageChange = 18.5f;
constexpr float kStrapFadeOutAt = 20.5f;

// The buttons that dismiss the reminder; the last two are the Nunchuk's.
constexpr const char* kStrapButtons[] = {
    "gamepad/event down a",    "gamepad/event down b",     "gamepad/event down up", "gamepad/event down down",
    "gamepad/event down left", "gamepad/event down right", "gamepad/event down 1",  "gamepad/event down 2",
    "gamepad/event down plus", "gamepad/event down minus", "gamepad/event down c",  "gamepad/event down z",
};
constexpr int kStrapNunchukButtons = 2;

struct StrapFiles {
    const char* a;
    const char* b;
};

// A language without pictures of its own in Europe or America gets the English ones, and the other
// regions ignore the language. A value outside the enum yields two null pointers, which the caller
// tests.
StrapFiles StrapFilesFor(StrapReminder::Region region, u8 language) {
    switch (region) {
        case StrapReminder::EUROPE:
            switch (language) {
                case SC_LANG_GERMAN: return {"/EU/strapA_German.tga", "/EU/strapB_German.tga"};
                case SC_LANG_FRENCH: return {"/EU/strapA_French.tga", "/EU/strapB_French.tga"};
                case SC_LANG_SPANISH: return {"/EU/strapA_Spanish.tga", "/EU/strapB_Spanish.tga"};
                case SC_LANG_ITALIAN: return {"/EU/strapA_Italian.tga", "/EU/strapB_Italian.tga"};
                case SC_LANG_DUTCH: return {"/EU/strapA_Dutch.tga", "/EU/strapB_Dutch.tga"};
                default: return {"/EU/strapA_English.tga", "/EU/strapB_English.tga"};
            }
        case StrapReminder::AMERICA:
            switch (language) {
                case SC_LANG_FRENCH: return {"/US/strapA_French.tga", "/US/strapB_French.tga"};
                case SC_LANG_SPANISH: return {"/US/strapA_Spanish.tga", "/US/strapB_Spanish.tga"};
                default: return {"/US/strapA_English.tga", "/US/strapB_English.tga"};
            }
        case StrapReminder::JAPAN: return {"/JP/strapA_jp.tga", "/JP/strapB_jp.tga"};
        case StrapReminder::KOREA: return {"/KR/strapA_Korean_20081008.tga", "/KR/strapB_Korean_20081008.tga"};
        case StrapReminder::TAIWAN: return {"/TW/strapA_Taiwanese.tga", "/TW/strapB_Taiwanese.tga"};
        case StrapReminder::CHINA: return {"/CN/strapA_Chinese.tga", "/CN/strapB_Chinese.tga"};
    }
    return {nullptr, nullptr};
}

void StrapQuad(const Vector3* corners, unsigned colour, const Vector2* uv, const TextureBase<TextureImpl>* texture) {
    const unsigned colours[4] = {colour, colour, colour, colour};
    Render3D::InternalRenderQuad(corners, colours, uv, texture);
}

}  // namespace

StrapReminder::StrapReminder(TextureBase<TextureImpl>* page0, TextureBase<TextureImpl>* page1)
    : pages{page0, page1} {
    // The id array in the header has a fixed length, so a button added to the table must lengthen
    // it too.
    static_assert(sizeof kStrapButtons / sizeof kStrapButtons[0] == sizeof buttonIds / sizeof buttonIds[0]);
    InputController* input = InputController::Instance();
    for (size_t i = 0; i < sizeof kStrapButtons / sizeof kStrapButtons[0]; ++i) {
        if (!input->FindInputId(kStrapButtons[i], buttonIds[i])) buttonIds[i] = 0;
    }
    for (TextureBase<TextureImpl>* page : pages) {
        // Paired with the release in the destructor; a null page is allowed and skipped in both.
        if (page != nullptr) page->AddReference();
    }
}

StrapReminder::~StrapReminder() {
    for (TextureBase<TextureImpl>* page : pages) {
        if (page != nullptr) page->RemoveReference();
    }
}

bool StrapReminder::IsPressed(int channel) const {
    InputController* input = InputController::Instance();
    // Leaving out the Nunchuk's buttons works by shortening the loop, so they must stay at the end
    // of the table.
    const int count = int(sizeof kStrapButtons / sizeof kStrapButtons[0]) - (nunchukEnabled ? 0 : kStrapNunchukButtons);
    for (int i = 0; i < count; ++i) {
        if (buttonIds[i] != 0 && input->ReadInput(buttonIds[i], channel, 0) != 0.0f) return true;
    }
    return false;
}

void StrapReminder::Update(float dt) {
    if (state == DONE) return;
    elapsed += dt;
    if (state == FADING_IN) {
        alpha += dt / kStrapFadeTime;
        if (alpha >= 1.0f) {
            alpha = 1.0f;
            state = SHOWN;
        }
    } else if (state == FADING_OUT) {
        alpha -= dt / kStrapFadeTime;
        if (alpha <= 0.0f) {
            alpha = 0.0f;
            state = DONE;
        }
    } else {
        pageCountdown -= dt;
    }
    // While fading out the page timers stand still: a cross-fade under way freezes at its mix and
    // both pages fade together.
    if (state == FADING_OUT || state == DONE) return;

    if (elapsed > kStrapInputAfter) {
        for (int channel = 0; channel < 4; ++channel) {
            // The time limit is tested inside the channel loop, so at 20.5 s the first channel
            // already starts the fade-out without a button.
            if (IsPressed(channel) || elapsed >= kStrapFadeOutAt) {
                state = FADING_OUT;
                break;
            }
        }
    }
    if (crossFadeTimer > 0.0f) {
        crossFadeTimer -= dt;
        if (crossFadeTimer <= 0.0f) {
            crossFadeTimer = 0.0f;
            // The page number changes only when the cross-fade ends; until then shownPage is the
            // outgoing page, which Render relies on.
            shownPage ^= 1;
        }
    }
    // Tested after the running cross-fade has been advanced, so a new one starts with its full
    // time and is not shortened by this dt.
    if (pageCountdown <= 0.0f && elapsed <= kStrapLastPageChange && state != FADING_OUT) {
        crossFadeTimer = kStrapCrossFadeTime;
        pageCountdown = kStrapPageTime;
    }
}

unsigned StrapReminder::AlphaByte(float value) {
    const float scaled = value * 255.0f;
    // Written as a negated test because a NaN fails every comparison; converting it or a negative
    // value to unsigned would be undefined. For ordinary values 0.5 gives 127.5 and so 127.
    if (!(scaled > 0.0f)) return 0;  // NaN too
    if (scaled >= 255.0f) return 255;
    return unsigned(scaled);
}

void StrapReminder::Render() const {
    if (state == DONE) return;
    RenderStatesBuffer states;
    states.Set(RenderState::DepthTest, s32(0));
    states.Set(RenderState::DepthWrite, s32(1));
    states.Set(RenderState::AlphaTest, s32(0));
    states.Set(RenderState::BlendMode, s32(GX_BM_BLEND));
    states.Set(RenderState::BlendSrc, s32(GX_BL_SRCALPHA));
    states.Set(RenderState::BlendDst, s32(GX_BL_INVSRCALPHA));

    RenderDevice* device = RenderDevice::Instance();
    const BackBuffer* back = device->GetBackBuffer();
    const OutputDevice* output = device->GetOutputDevice();
    const float backWidth = back != nullptr ? float(back->GetWidth()) : 640.0f;
    const float backHeight = back != nullptr ? float(back->GetHeight()) : 480.0f;
    // The picture keeps its proportions when output and back buffer differ.
    float r = 1.0f;
    if (output != nullptr && output->GetHeight() > 0 && backHeight > 0.0f && backWidth > 0.0f) {
        // r is the output's aspect over the back buffer's, used as the width of the u range: 854 x
        // 480 over 640 x 480 gives 1.334, so u runs from -0.167 to 1.167 and the picture fills the
        // middle three quarters. An r below 1 crops the sides instead.
        r = (float(output->GetWidth()) / float(output->GetHeight())) / (backWidth / backHeight);
    }
    const float u0 = (1.0f - r) * 0.5f;
    const float o = Constants::rasterizationOffset;
    const Vector3 corners[4] = {{o, o, 0.0f}, {backWidth + o, o, 0.0f}, {backWidth + o, backHeight + o, 0.0f},
                                {o, backHeight + o, 0.0f}};
    const Vector2 uv[4] = {{u0, 0.0f}, {u0 + r, 0.0f}, {u0 + r, 1.0f}, {u0, 1.0f}};

    // The black ground, opaque because alpha is the low byte, is drawn only on the way in: the
    // pages rise out of black, but fade out over whatever was drawn before.
    if (state == FADING_IN) {
        const unsigned black[4] = {0x000000FFu, 0x000000FFu, 0x000000FFu, 0x000000FFu};
        Render3D::InternalRenderQuad(corners, black);
    }
    const unsigned whole = 0xFFFFFF00u | AlphaByte(alpha);
    if (crossFadeTimer > 0.0f) {
        const float phase = crossFadeTimer / kStrapCrossFadeTime;
        // The incoming page lies underneath at the whole alpha and the outgoing one thins out
        // above it. Halfway, at alpha 1, the upper page has alpha byte 127; fading both at once
        // would let the background shine through.
        StrapQuad(corners, whole, uv, pages[shownPage ^ 1]);
        StrapQuad(corners, 0xFFFFFF00u | AlphaByte(alpha * phase), uv, pages[shownPage]);
    } else {
        StrapQuad(corners, whole, uv, pages[shownPage]);
    }
    states.Reset();
}

void StrapReminder::GetTexturePaths(Region region, const String& basePath, Filename& a, Filename& b) {
    // The language is read only after the settings have stopped being busy.
    while (SCCheckStatus() == SC_STATUS_BUSY) {
    }
    const StrapFiles files = StrapFilesFor(region, SCGetLanguage());
    if (files.a == nullptr) return;
    a.Set(basePath + files.a);
    b.Set(basePath + files.b);
}
