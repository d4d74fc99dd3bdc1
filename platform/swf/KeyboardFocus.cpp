// Keyboard focus of the player: Tab moves it from button clip to button clip
// (clips with a press, release or roll handler, in drawing order, wrapping),
// and while a clip holds it and "_focusrect" allows, a frame in the focus
// rectangle colour ("setfocusrectcolor") is drawn around the clip's content
// on top of the frame. The whole frame is drawn at every update, so a new
// colour shows in the next frame's rectangle.
#include <algorithm>

#include "platform/swf/PlatformPlayer.h"
#include "platform/swf/SICallouts.h"
#include "platform/swf/script/ScriptObject.h"

using swf::script::ScriptObject;
using swf::script::ScriptValue;

void PlatformPlayer::MoveKeyboardFocus() {
    if (root_ == nullptr) {
        return;
    }
    ScriptThread* current = FocusedClip();
    ScriptThread* first = nullptr;
    ScriptThread* next = nullptr;
    bool passed = current == nullptr;
    swf::Vector<ScriptThread*> walk{swf::Allocator<ScriptThread*>(Context())};
    walk.push_back(root_);
    while (!walk.empty() && next == nullptr) {
        ScriptThread* t = walk.back();
        walk.pop_back();
        if (IsButtonClip(t)) {
            if (first == nullptr) {
                first = t;
            }
            if (t == current) {
                passed = true;
            } else if (passed) {
                next = t;
            }
        }
        const swf::Vector<SObject*>& list = t->DisplayList();
        for (std::size_t i = list.size(); i-- > 0;) {
            if (list[i]->thread != nullptr) {
                walk.push_back(list[i]->thread);
            }
        }
    }
    ScriptThread* target = next != nullptr ? next : first;
    focus_ = target != nullptr ? script_.Value(target->script) : ScriptValue(Context());
}

ScriptThread* PlatformPlayer::FocusedClip() const {
    return focus_.IsObject() ? focus_.AsObject()->clip : nullptr;
}

bool PlatformPlayer::FocusRectShown() const {
    const ScriptThread* clip = FocusedClip();
    if (clip == nullptr) {
        return false;
    }
    // The clip's own "_focusrect" first, then the main timeline's; shown by default.
    for (const ScriptThread* t : {clip, static_cast<const ScriptThread*>(root_)}) {
        if (t != nullptr && t->script != nullptr) {
            if (const ScriptValue* v = static_cast<const ScriptObject*>(t->script)->Find("_focusrect")) {
                return v->ToBoolean();
            }
        }
    }
    return true;
}

void PlatformPlayer::DrawFocusRect() {
    if (!FocusRectShown()) {
        return;
    }
    const ScriptThread* clip = FocusedClip();
    // A clip hidden itself or by one of its parents shows no frame.
    int hops = 0;
    for (const ScriptThread* t = clip; t != nullptr && t->Owner() != nullptr && hops <= MaxNesting;
         t = t->parent, ++hops) {
        if (!t->Owner()->visible) {
            return;
        }
    }
    double box[4];  // twips of the stage
    if (!ContentBounds(clip, WorldMatrix(clip), box, 0)) {
        return;
    }
    // Quarter pixels; a frame two pixels wide just inside the box.
    const float l = float(box[0] / 5), t = float(box[1] / 5), r = float(box[2] / 5), b = float(box[3] / 5);
    const float w = std::min({8.0f, (r - l) / 2, (b - t) / 2});
    if (!(w > 0)) {
        return;
    }
    swf::Vector<FI_Vertex> triangles{swf::Allocator<FI_Vertex>(Context())};
    auto bar = [&](float x0, float y0, float x1, float y1) {
        for (const FI_Vertex v : {FI_Vertex{x0, y0}, FI_Vertex{x1, y0}, FI_Vertex{x1, y1}, FI_Vertex{x1, y1},
                                  FI_Vertex{x0, y1}, FI_Vertex{x0, y0}}) {
            triangles.push_back(v);
        }
    };
    bar(l, t, r, t + w);
    bar(l, b - w, r, b);
    bar(l, t + w, l + w, b - w);
    bar(r - w, t + w, r, b - w);
    PC_Object* handle = Handle();
    PC_SI_SetPixelHandling(handle, FI_ColorTransform{256, 0, 256, 0, 256, 0, 256, 0}, FI_BLEND_NORMAL);
    SendColor(focusRectColor[0], focusRectColor[1], focusRectColor[2], 255);
    if (!appliedTextureKnown_ || appliedTexture_ != nullptr) {
        PC_SI_ApplyTexture(handle, nullptr, false, false);
        appliedTexture_ = nullptr;
        appliedTextureKnown_ = true;
        portTextured_ = false;
    }
    swf::Vector<FI_Vertex> clipped{swf::Allocator<FI_Vertex>(Context())};
    DrawTriangles(ClipTriangles(triangles, swf::Matrix(), clipped) ? clipped : triangles, false);
}
