/*
 * Keeps the pictures of one panel's background in a list, with one current and at most one next,
 * and draws them as quads over the viewport. Setting a picture only starts its load and files it
 * in the list. Update then moves the clocks of the fade, the drift and the cross-fade, and Render
 * only reads what they left. No clock moves until the current picture has loaded. Textures are
 * made and deleted through the host; a replaced entry is only marked, and a later update removes
 * it.
 */
#include "ui/CVeskBackground.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/core/Random.h"
#include "base/files/FileSystem.h"
#include "base/math/Vector2.h"
#include "base/math/Vector3.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/device/ViewPort.h"
#include "engine/render/Constants.h"
#include "engine/render/Render3D.h"
#include "engine/render/RenderEngine.h"
#include "engine/render/RenderView.h"
#include "ui/CMain.h"
#include "ui/CVeskTexture.h"
#include "ui/Evt_Vesk_BackgroundFadeInCompleted.h"
#include "ui/Evt_Vesk_BackgroundFadeOutCompleted.h"
#include "workout/events/EventMgr.h"

namespace CVesk {

namespace {

// An event the manager refuses stays ours.
void BackgroundQueue(const IEvent* event) {
    if (!EventMgr::Instance()->QueueEvent(event)) delete event;
}

// The pan of one axis: toward a drawn corner position, both positions in
// percent of the picture. (Panning away from the draw would pin a window at
// the picture's edge for ever: from the rest window no draw lies below 0.)
float BackgroundPanDirection(int drawn, float currentPercent) {
    // Half of 15 is the 7.5 band on either side. With the window at 10 percent, a draw of 20 gives
    // +1, a draw of 15 gives 0 and a draw of 2 gives -1.
    const float half = CVeskBackground::s_PercNoMovement * 0.5f;
    const float difference = float(drawn) - currentPercent;
    if (difference > half) return 1.0f;
    if (difference < -half) return -1.0f;
    return 0.0f;
}

// The range shrinks as the window grows: a size of 0.8 leaves positions 0 to 20, and a full window
// leaves only 0.
int BackgroundDraw(float size) { return Random::Int(101 - int(std::floor(100.0f * size))); }

// Exact comparison is enough: a target that neither pans nor zooms is clamped back to the very
// same values.
bool BackgroundSameWindow(const FRect& a, const FRect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

bool BackgroundStillLoading(const CVeskTexture* texture) { return texture->IsStreaming(); }

// White with the given alpha, as the quad helper takes colours (R in the top byte).
unsigned BackgroundWhite(float alpha) {
    // Keeps the alpha within its byte, so that it cannot spill into the colour bits. An alpha of
    // 0.5 gives 127.
    const float clamped = std::clamp(alpha, 0.0f, 1.0f);
    return 0xFFFFFF00u | unsigned(clamped * 255.0f);
}

}  // namespace

CVeskBackground::CVeskBackground(std::uint32_t panelId, bool driftingEnabled)
    : driftingEnabled(driftingEnabled), panelId(panelId) {}

CVeskBackground::~CVeskBackground() { ClearQueues(); }

// The decoded path serves only to see whether the folder already ends in a separator; the returned
// path keeps the "[ZKPanelBG]" prefix undecoded. A leading slash is cut off and the rest is used
// as it stands.
String CVeskBackground::MakeTexturePath(const char* name) {
    if (name[0] == '/' || name[0] == '\\') return String(name + 1);
    String path("[ZKPanelBG]");
    const String expanded = FileSystem::Instance()->DecodePath(path);
    const int length = expanded.Length();
    const char last = length > 0 ? expanded.c_str()[length - 1] : '\0';
    if (last != '/' && last != '\\') path.Append("/");
    path.Append(name);
    return path;
}

// The entry's role depends on how many are queued. With A visible, B becomes next and C waits
// behind it; setting D then marks C, so C is never shown. Once B has replaced A, the update drops
// A and C and fades to D.
void CVeskBackground::SetTexture(const char* name) {
    if (name == nullptr) return;
    const String path = MakeTexturePath(name);
    CVeskTexture* texture = CMain::Instance()->MakeTexture();
    texture->LoadAsync(path.c_str());
    auto* entry = new Entry{texture, false};
    const size_t before = entries.size();
    if (before == 0) {
        current = entry;
    } else if (before == 1) {
        if (hidden) {
            current->markedForDeletion = true;
            current = entry;
        } else {
            next = entry;
        }
    } else {
        Entry* last = entries.back();
        // The current and next pictures are spared because a cross-fade may be using them; only a
        // waiting one can be skipped.
        if (last != current && last != next) last->markedForDeletion = true;
    }
    entries.push_back(entry);
}

void CVeskBackground::QueueFadeInCompleted() const {
    BackgroundQueue(new Evt_Vesk_BackgroundFadeInCompleted(int(panelId)));
}

void CVeskBackground::QueueFadeOutCompleted() const {
    BackgroundQueue(new Evt_Vesk_BackgroundFadeOutCompleted(int(panelId)));
}

// Without a fade to run, the completion event is queued at once, so a script waiting for it still
// gets it. A call during a running fade-in queues nothing more, as that fade reports its own end.
void CVeskBackground::FadeIn() {
    if (entries.empty()) {
        QueueFadeInCompleted();
        return;
    }
    if (fadingIn) return;
    if (!hidden && !fadingOut) {
        fadeTimer = 0.0f;
        QueueFadeInCompleted();
        return;
    }
    // From hidden the fade starts at 0; an interrupted fade-out turns round
    // where its level stood.
    fadeTimer = hidden ? 0.0f : 1.0f - fadeTimer;
    fadeLevel = fadeTimer;
    fadingIn = true;
    fadingOut = false;
    hidden = false;
}

void CVeskBackground::FadeOut() {
    if (entries.empty() || hidden) {
        // No fade will end here, so a waiting reset is carried out now.
        if (resetPending) ResetDefaultUVs();
        QueueFadeOutCompleted();
        return;
    }
    if (fadingOut) return;
    fadeTimer = fadingIn ? 1.0f - fadeTimer : 0.0f;
    fadeLevel = 1.0f - fadeTimer;
    fadingOut = true;
    fadingIn = false;
    hidden = false;
}

void CVeskBackground::ResetUVs() {
    resetPending = true;
    if (hidden || current == nullptr) ResetDefaultUVs();
}

// A running drift is not stopped, but with both windows equal it stands still until its time is
// up.
void CVeskBackground::ResetDefaultUVs() {
    windowNow = s_StartUV;
    windowTarget = s_StartUV;
    resetPending = false;
}

void CVeskBackground::GetUVs(FRect& out) const {
    // A cosine ease: k is 0 at the start, 0.5 after 12.5 s and 1 at 25 s, with no speed at either
    // end.
    const float k = 0.5f * (1.0f + std::cos(std::numbers::pi_v<float> * driftTimer / s_AnimDuration +
                                            std::numbers::pi_v<float>));
    out.x = windowNow.x + k * (windowTarget.x - windowNow.x);
    out.y = windowNow.y + k * (windowTarget.y - windowNow.y);
    out.width = windowNow.width + k * (windowTarget.width - windowNow.width);
    out.height = windowNow.height + k * (windowTarget.height - windowNow.height);
}

// Looks for a target that differs from the present window, so that a drift does not spend its 25 s
// standing still. The second and third attempts keep the drawn pan and force a zoom in, then out.
// A full window can always shrink to 0.8, and one at 0.75 can grow to 0.95.
void CVeskBackground::CalcNewAnimDirection() {
    const FRect now = windowNow;
    for (int attempt = 1; attempt <= 4; ++attempt) {
        if (attempt == 1 || attempt == 4) {
            dx = BackgroundPanDirection(BackgroundDraw(now.width), 100.0f * now.x);
            dy = BackgroundPanDirection(BackgroundDraw(now.height), 100.0f * now.y);
            dz = float(Random::Int(3) - 1);
        } else {
            dz = attempt == 2 ? -1.0f : 1.0f;
        }
        const float size = std::clamp(now.width + dz * s_MaxZoom, s_MaxZoomLevel, s_MinZoomLevel);
        windowTarget.width = size;
        windowTarget.height = size;
        // The limit uses the larger of the two sizes, which keeps the window inside the picture
        // during the whole drift. From a full window it is 0, so the first zoom stays at the
        // corner. At size 0.8 without zoom it is 0.2, and one pan step from 0 reaches 0.16.
        const float maxX = std::max(0.0f, 1.0f - std::max(now.width, size));
        const float maxY = std::max(0.0f, 1.0f - std::max(now.height, size));
        windowTarget.x = std::clamp(now.x + std::min(now.width, size) * dx * s_MaxMovement, 0.0f, maxX);
        windowTarget.y = std::clamp(now.y + std::min(now.height, size) * dy * s_MaxMovement, 0.0f, maxY);
        if (!BackgroundSameWindow(windowTarget, now)) return;
    }
}

void CVeskBackground::RemoveMarkedEntries() {
    for (auto it = entries.begin(); it != entries.end();) {
        Entry* entry = *it;
        if (!entry->markedForDeletion) {
            ++it;
            continue;
        }
        // Clears the pointers before the entry is freed, so that neither is left dangling.
        if (entry == current) current = nullptr;
        if (entry == next) next = nullptr;
        CMain::Instance()->DeleteTexture(entry->texture);
        delete entry;
        it = entries.erase(it);
    }
}

void CVeskBackground::Update(float dt) {
    // A fade asked for while the picture is loading waits here and so runs its full length once
    // there is something to show.
    if (current == nullptr || !current->texture->HasAsyncLoadCompleted()) return;

    if (fadingIn || fadingOut) {
        fadeTimer += dt;
        if (fadeTimer >= 1.0f) {
            fadeTimer = 0.0f;
            if (fadingOut) {
                hidden = true;
                fadeLevel = 0.0f;
                if (resetPending) ResetDefaultUVs();
                QueueFadeOutCompleted();
            } else {
                fadeLevel = 1.0f;
                QueueFadeInCompleted();
            }
            fadingIn = false;
            fadingOut = false;
        } else {
            fadeLevel = fadingIn ? fadeTimer : 1.0f - fadeTimer;
        }
    }

    // The enabling flag is read only when a new drift is due, so switching it off lets the running
    // one finish.
    if (drifting) {
        driftTimer += dt;
        if (driftTimer >= s_AnimDuration) {
            // The target becomes the new resting window, from which the next drift starts without
            // a jump.
            windowNow = windowTarget;
            waitTimer = 0.0f;
            drifting = false;
        }
    } else if (driftingEnabled) {
        waitTimer += dt;
        if (waitTimer >= s_WaitBetweenAnims) {
            driftTimer = 0.0f;
            CalcNewAnimDirection();
            drifting = true;
        }
    }

    if (!switching) {
        if (entries.size() >= 2) {
            // Must come before the size test below: a picture replaced while hidden leaves only
            // its successor, and then there is nothing to cross-fade to.
            RemoveMarkedEntries();
            // A next picture set while visible switches even when a newer one
            // queued behind it (three entries): that one follows by the same
            // rule once the old current is gone, so the newest always shows.
            if (next != nullptr) {
                switching = true;
            } else if (entries.size() == 2) {
                next = entries.back();
                switching = true;
            }
        }
    } else if (next != nullptr && !BackgroundStillLoading(next->texture)) {
        // Counts only once the next picture has stopped loading; until then the current one stays
        // up alone.
        switchTimer += dt;
        if (switchTimer >= 1.0f) {
            switchTimer = 0.0f;
            // The old picture stays in the list until a following update, when switching is off
            // again and the marked entries are removed.
            current->markedForDeletion = true;
            current = next;
            next = nullptr;
            switching = false;
        }
    }
}

void CVeskBackground::Render() {
    if (current == nullptr || BackgroundStillLoading(current->texture) || hidden) return;
    const RenderView* view = RenderEngine::Instance()->GetCurrentView();
    if (view == nullptr || view->viewPort == nullptr) return;
    const float r = Constants::rasterizationOffset;
    const float width = float(view->viewPort->width);
    const float height = float(view->viewPort->height);
    FRect uv = windowNow;
    // Outside a drift the resting window applies as it is; the drift timer would be stale.
    if (drifting) GetUVs(uv);
    const Vector3 positions[4] = {Vector3(r, r, 0.0f), Vector3(width + r, r, 0.0f),
                                  Vector3(width + r, height + r, 0.0f), Vector3(r, height + r, 0.0f)};
    const Vector2 coordinates[4] = {Vector2(uv.x, uv.y), Vector2(uv.x + uv.width, uv.y),
                                    Vector2(uv.x + uv.width, uv.y + uv.height), Vector2(uv.x, uv.y + uv.height)};
    RenderStatesBuffer states;
    states.Set(RenderState::BlendMode, 1);
    states.Set(RenderState::BlendSrc, 4);
    states.Set(RenderState::BlendDst, 5);
    states.Set(RenderState::CullMode, 0);
    states.Set(RenderState::DepthTest, 0);
    auto draw = [&](const CVeskTexture* texture, float alpha) {
        const unsigned colour = BackgroundWhite(alpha);
        const unsigned colours[4] = {colour, colour, colour, colour};
        Render3D::InternalRenderQuad(positions, colours, coordinates, texture->GetTexture());
    };
    draw(current->texture, fadeLevel);
    if (switching && next != nullptr && next->texture->HasAsyncLoadCompleted()) {
        // Drawn second, over the current picture and with the same window. The panel's fade scales
        // it too: 0.4 s into the switch at fade level 0.5, its alpha is 0.2.
        draw(next->texture, switchTimer * fadeLevel);
    }
    states.Reset();
}

// Drops marked and unmarked entries alike and clears both pointers, so Update and Render do
// nothing until a picture is set again. The fade and drift state is kept.
void CVeskBackground::ClearQueues() {
    for (Entry* entry : entries) {
        CMain::Instance()->DeleteTexture(entry->texture);
        delete entry;
    }
    entries.clear();
    current = nullptr;
    next = nullptr;
    switching = false;
}

}  // namespace CVesk
