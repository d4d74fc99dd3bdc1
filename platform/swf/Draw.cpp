// Drawing the display list through the rendering call-outs: depth first,
// one matrix push per object (quarter pixels: translations / 5), fills as
// vertex caches made, fed, drawn and deleted here, edit texts as renderer
// texts fed run by run, masks through the mask call-outs.
#include <algorithm>
#include <cmath>

#include "platform/swf/PlatformPlayer.h"
#include "platform/swf/SICallouts.h"
#include "platform/swf/VertexCacheCleanup.h"

namespace {

// Twips to quarter pixels: / 5, rounded.
int32_t Quarter(int64_t twips) { return int32_t((twips * 13107 + 0x8000) >> 16); }

FI_ColorTransform ToFI(const swf::CXForm& cx) {
    return FI_ColorTransform{cx.mul[3], cx.add[3], cx.mul[0], cx.add[0], cx.mul[1], cx.add[1], cx.mul[2], cx.add[2]};
}

// Next code point of UTF-8 text (invalid bytes read as themselves).
uint32_t NextCodePoint(const char*& p, const char* end) {
    const uint8_t c = uint8_t(*p++);
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (extra == 0 || end - p < extra) {
        return c;
    }
    uint32_t v = c & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        const uint8_t n = uint8_t(p[i]);
        if ((n & 0xC0) != 0x80) {
            return c;
        }
        v = v << 6 | (n & 0x3F);
    }
    p += extra;
    return v;
}

// A quarter-pixel x aligned to the drawing grid: (x + s) >> s << s.
int32_t OnGrid(int32_t x, int s) { return int32_t(uint32_t((x + s) >> s) << s); }

}  // namespace

void PlatformPlayer::Draw() {
    PC_Object* handle = Handle();
    PC_SI_BeginRendering(handle);
    // The game's renderer starts every frame untextured while the port still
    // holds the texture sent last, maybe frames ago (frames with nothing to
    // draw send none): while it holds one, what is applied is unknown until
    // sent again.
    appliedTextureKnown_ = !portTextured_;
    appliedTexture_ = nullptr;
    DrawList(root_, swf::CXForm(), swf::Matrix());
    DrawFocusRect();
    PC_SI_EndRendering(handle);
}

void PlatformPlayer::DrawList(ScriptThread* thread, const swf::CXForm& parentCx, const swf::Matrix& parentWorld) {
    PC_Object* handle = Handle();
    // Open masks of this list, innermost last; at most one per object.
    uint16_t open[16];
    int opened = 0;
    const swf::Vector<SObject*>& list = thread->DisplayList();
    for (SObject* object : list) {
        while (opened > 0 && open[opened - 1] < object->depth) {
            PC_SI_EndMasked(handle);
            --opened;
        }
        if (!object->visible) {
            continue;
        }
        const swf::CXForm cx = object->cxform.Then(parentCx);
        const swf::Matrix world = object->matrix.Then(parentWorld);
        const swf::CharacterKind kind = object->character->kind;
        if (object->clipDepth != 0 && (kind == swf::CharacterKind::Shape || kind == swf::CharacterKind::EditText)) {
            if (opened == 16) {
                continue;  // masks nested this deep are left out with what they cover
            }
            if (opened == 0) {
                PC_SI_StartMask(handle);
            } else {
                PC_SI_IncrementMask(handle);
            }
            DrawObject(thread, object, cx, world);
            PC_SI_EndMask(handle);
            PC_SI_StartMasked(handle);
            open[opened++] = object->clipDepth;
            continue;
        }
        DrawObject(thread, object, cx, world);
    }
    while (opened > 0) {
        PC_SI_EndMasked(handle);
        --opened;
    }
}

void PlatformPlayer::DrawObject(ScriptThread* owner, SObject* object, const swf::CXForm& cx, const swf::Matrix& world) {
    PC_Object* handle = Handle();
    void* element = object->thread != nullptr ? object->thread->movieElement : nullptr;
    if (element != nullptr) {
        PC_SI_ExecuteMovieElementCallback(handle, element, FI_MOVIE_ELEMENT_CALLBACK_PRE_RENDER);
    }
    // An edit text places itself (DrawEditText); every other object is drawn
    // under its matrix.
    const bool ownMatrix = object->character->kind != swf::CharacterKind::EditText;
    const swf::Matrix& m = object->matrix;
    if (ownMatrix) {
        PC_SI_PushMatrix(handle);
        PC_SI_MultiplyMatrixTransformation(handle, m.a, m.b, m.c, m.d, m.tx / 5.0f, m.ty / 5.0f);
    }
    switch (object->character->kind) {
        case swf::CharacterKind::Shape:
            DrawShape(static_cast<const swf::ShapeCharacter*>(object->character), cx, world);
            break;
        case swf::CharacterKind::EditText: {
            // Texts are not cut: one wholly outside the clip rectangle is left out.
            const auto* text = static_cast<const swf::EditTextCharacter*>(object->character);
            if (!OutsideClip(text->bounds, world)) {
                DrawEditText(object, text, EditTextShown(owner, object, text), world);
            }
            break;
        }
        case swf::CharacterKind::Sprite:
            if (object->thread != nullptr) {
                DrawList(object->thread, cx, world);
            }
            break;
        default:
            break;
    }
    if (ownMatrix) {
        PC_SI_PopMatrix(handle);
    }
    if (element != nullptr) {
        PC_SI_ExecuteMovieElementCallback(handle, element, FI_MOVIE_ELEMENT_CALLBACK_POST_RENDER);
    }
}

bool PlatformPlayer::OutsideClip(const swf::Rect& box, const swf::Matrix& world) const {
    const swf::Rect& clip = clipRect;
    if (clip.xMin >= clip.xMax || clip.yMin >= clip.yMax) {
        return false;
    }
    double xMin = INFINITY, xMax = -INFINITY, yMin = INFINITY, yMax = -INFINITY;
    for (const double x : {double(box.xMin), double(box.xMax)}) {
        for (const double y : {double(box.yMin), double(box.yMax)}) {
            // Twips to the stage's quarter pixels.
            const double sx = (world.a * x + world.c * y + world.tx) / 5.0;
            const double sy = (world.b * x + world.d * y + world.ty) / 5.0;
            xMin = std::min(xMin, sx);
            xMax = std::max(xMax, sx);
            yMin = std::min(yMin, sy);
            yMax = std::max(yMax, sy);
        }
    }
    return xMax <= clip.xMin || xMin >= clip.xMax || yMax <= clip.yMin || yMin >= clip.yMax;
}

bool PlatformPlayer::ClipTriangles(const swf::Vector<FI_Vertex>& triangles, const swf::Matrix& world,
                                   swf::Vector<FI_Vertex>& out) const {
    const swf::Rect& clip = clipRect;
    if (clip.xMin >= clip.xMax || clip.yMin >= clip.yMax) {
        return false;
    }
    // Vertices are quarter pixels of the shape; the stage's are world's with
    // its translation in quarter pixels too.
    struct P {
        double x, y;
    };
    const double a = world.a, b = world.b, c = world.c, d = world.d, tx = world.tx / 5.0, ty = world.ty / 5.0;
    auto toStage = [&](const FI_Vertex& v) { return P{a * v.x + c * v.y + tx, b * v.x + d * v.y + ty}; };
    bool inside = true;
    for (const FI_Vertex& v : triangles) {
        const P p = toStage(v);
        if (p.x < clip.xMin || p.x > clip.xMax || p.y < clip.yMin || p.y > clip.yMax) {
            inside = false;
            break;
        }
    }
    if (inside) {
        return false;
    }
    out.clear();
    const double det = a * d - b * c;
    if (det == 0) {
        return true;  // a shape of no area: nothing to draw
    }
    // Each triangle cut by the four edges in turn (at most 7 corners), then
    // fanned and mapped back into the shape's space.
    for (std::size_t t = 0; t + 3 <= triangles.size(); t += 3) {
        P poly[8], next[8];
        int n = 3;
        for (int i = 0; i < 3; ++i) {
            poly[i] = toStage(triangles[t + i]);
        }
        for (int edge = 0; edge < 4 && n > 0; ++edge) {
            auto distance = [&](const P& p) {
                switch (edge) {
                    case 0: return p.x - clip.xMin;
                    case 1: return clip.xMax - p.x;
                    case 2: return p.y - clip.yMin;
                    default: return clip.yMax - p.y;
                }
            };
            int m = 0;
            for (int i = 0; i < n; ++i) {
                const P& from = poly[i];
                const P& to = poly[(i + 1) % n];
                const double df = distance(from), dt = distance(to);
                if (df >= 0) {
                    next[m++] = from;
                }
                if ((df > 0 && dt < 0) || (df < 0 && dt > 0)) {
                    const double s = df / (df - dt);
                    next[m++] = P{from.x + (to.x - from.x) * s, from.y + (to.y - from.y) * s};
                }
            }
            n = m;
            std::copy(next, next + n, poly);
        }
        auto toShape = [&](const P& p) {
            const double x = p.x - tx, y = p.y - ty;
            return FI_Vertex{float((d * x - c * y) / det), float((a * y - b * x) / det)};
        };
        for (int i = 1; i + 1 < n; ++i) {
            out.push_back(toShape(poly[0]));
            out.push_back(toShape(poly[i]));
            out.push_back(toShape(poly[i + 1]));
        }
    }
    return true;
}

void PlatformPlayer::DrawShape(const swf::ShapeCharacter* shape, const swf::CXForm& cx, const swf::Matrix& world) {
    PC_Object* handle = Handle();
    swf::Vector<FI_Vertex> clipped{swf::Allocator<FI_Vertex>(Context())};
    for (const swf::FillMesh& fill : shape->fills) {
        const swf::Vector<FI_Vertex>& triangles = ClipTriangles(fill.triangles, world, clipped) ? clipped : fill.triangles;
        if (triangles.empty()) {
            continue;
        }
        const bool textured = fill.type != swf::FillSolid;
        void* texture = nullptr;
        const swf::BitmapCharacter* bitmap = nullptr;
        void* gradient = nullptr;  // a bitmap fill naming a gradient draws the renderer's gradient
        if (textured) {
            const swf::Character* c = FindCharacter(shape->movie, fill.bitmapId);
            if (c != nullptr && c->kind == swf::CharacterKind::Gradient) {
                gradient = static_cast<const swf::GradientCharacter*>(c)->gradient;
                if (gradient == nullptr) {
                    continue;
                }
            } else if (c == nullptr || c->kind != swf::CharacterKind::Bitmap) {
                continue;
            } else {
                bitmap = static_cast<const swf::BitmapCharacter*>(c);
                texture = bitmap->texture;
                if (texture == nullptr || bitmap->width == 0 || bitmap->height == 0) {
                    continue;
                }
            }
        }
        const FI_ColorTransform transform = ToFI(cx);
        PC_SI_SetPixelHandling(handle, transform, FI_BLEND_NORMAL);
        if (!textured) {
            SendColor(fill.color.r, fill.color.g, fill.color.b, fill.color.a);
            // Else the port would take a rectangle for a quad of the stale texture.
            if (!appliedTextureKnown_ || appliedTexture_ != nullptr) {
                PC_SI_ApplyTexture(handle, nullptr, false, false);
                appliedTexture_ = nullptr;
                appliedTextureKnown_ = true;
                portTextured_ = false;
            }
        } else {
            SendColor(255, 255, 255, 255);
            const bool smooth = fill.type == swf::FillBitmapRepeat || fill.type == swf::FillBitmapClip;
            const bool repeat = fill.type == swf::FillBitmapRepeat || fill.type == swf::FillBitmapRepeatHard;
            if (gradient != nullptr) {
                // The renderer binds the gradient's texture: a later solid fill unbinds it.
                PC_SI_ApplyGradient(handle, gradient);
                appliedTexture_ = gradient;
                appliedTextureKnown_ = true;
                portTextured_ = true;
            } else {
                PC_SI_ApplyTexture(handle, texture, smooth, true);  // a bitmap: the port takes its texture
                appliedTexture_ = texture;
                appliedTextureKnown_ = true;
                portTextured_ = true;
            }
            const FI_AddressingMode mode = repeat ? FI_ADDRESS_REPEAT : FI_ADDRESS_CLAMP;
            PC_SI_SetAddressingMode(handle, mode, mode);
            // Quarter pixels to texture coordinates: the fill matrix in
            // quarter pixels, inverted, then scaled to 0..1 over the texture.
            swf::Matrix quarter = fill.matrix;
            quarter.a /= 5;
            quarter.b /= 5;
            quarter.c /= 5;
            quarter.d /= 5;
            quarter.tx /= 5;
            quarter.ty /= 5;
            swf::Matrix inverse;
            quarter.Invert(inverse);
            // A gradient is a 1 x 1 bitmap to the fill matrix.
            const float sx = gradient != nullptr ? 1.0f : 1.0f / bitmap->width;
            const float sy = gradient != nullptr ? 1.0f : 1.0f / bitmap->height;
            PC_SI_SetMatrixMode(handle, 1);
            PC_SI_LoadMatrixTransformation(handle, inverse.a * sx, inverse.b * sy, inverse.c * sx, inverse.d * sy,
                                           inverse.tx * sx, inverse.ty * sy);
            PC_SI_SetMatrixMode(handle, 0);
        }
        DrawTriangles(triangles, textured);
    }
}

void PlatformPlayer::DrawTriangles(const swf::Vector<FI_Vertex>& triangles, bool textured) {
    PC_Object* handle = Handle();
    // Caches hold whole triangles.
    uint32_t slab = slabSize_ - slabSize_ % 3;
    slab = slab < 3 ? 3 : slab;
    const uint32_t total = uint32_t(triangles.size());
    for (uint32_t first = 0; first < total; first += slab) {
        const uint32_t count = std::min(slab, total - first);
        uint32_t bytes = 0;
        bool xyOnly = false, rendererCache = false, memory = false;
        void* cache = PC_SI_CreateVertexCache(handle, count, bytes, false, xyOnly, rendererCache, memory);
        if (cache == nullptr) {
            continue;
        }
        PC_SI_FeedVertexCache(handle, cache, triangles.data() + first, count, 0);
        PC_SI_RenderVertexCache(handle, cache, count, FI_PRIMITIVE_TRIANGLES, 0, textured);
        PC_SI_DeleteVertexCache(handle, cache);
    }
}

swf::String PlatformPlayer::EditTextShown(ScriptThread* owner, const SObject* object,
                                          const swf::EditTextCharacter* text) {
    using swf::script::ScriptValue;
    // Only timelines a script has reached hold variables: nothing is made here.
    if (!text->variable.empty() && owner != nullptr && owner->script != nullptr && script_.GlobalsReady()) {
        // "name", "path.name" or "path:name", the path from the text's own timeline.
        const std::size_t split = text->variable.find_last_of(":.");
        swf::script::ScriptObject* timeline = owner->script;
        const char* name = text->variable.c_str();
        if (split != swf::String::npos) {
            const swf::String path = text->variable.substr(0, split);
            timeline = script_.Target(owner->script, path.c_str());
            name += split + 1;
        }
        const ScriptValue* value = timeline != nullptr ? timeline->Find(name) : nullptr;
        // Primitives only: drawing never runs a script's toString.
        if (value != nullptr && value->GetType() != ScriptValue::Type::Undefined &&
            value->GetType() != ScriptValue::Type::Object) {
            return value->ToString();
        }
    }
    return object->hasText ? object->text : text->text;
}

void PlatformPlayer::WriteTextVariable(const SObject* object, const swf::String& text) {
    if (object == nullptr || object->character == nullptr ||
        object->character->kind != swf::CharacterKind::EditText) {
        return;
    }
    const auto* character = static_cast<const swf::EditTextCharacter*>(object->character);
    if (character->variable.empty() || root_ == nullptr) {
        return;
    }
    // The timeline whose display list holds the text: the variable's path starts there.
    ScriptThread* owner = nullptr;
    swf::Vector<ScriptThread*> stack{swf::Allocator<ScriptThread*>(Context())};
    stack.push_back(root_);
    while (!stack.empty() && owner == nullptr) {
        ScriptThread* t = stack.back();
        stack.pop_back();
        for (SObject* o : t->DisplayList()) {
            if (o == object) {
                owner = t;
                break;
            }
            if (o->thread != nullptr) {
                stack.push_back(o->thread);
            }
        }
    }
    if (owner == nullptr) {
        return;
    }
    const std::size_t split = character->variable.find_last_of(":.");
    swf::script::ScriptObject* timeline = script_.ClipObject(owner);
    const char* name = character->variable.c_str();
    if (split != swf::String::npos) {
        const swf::String path = character->variable.substr(0, split);
        timeline = script_.Target(timeline, path.c_str());
        name += split + 1;
    }
    if (timeline != nullptr) {
        script_.SetMember(script_.Value(timeline), name, script_.Text(text.c_str()));
    }
}

void PlatformPlayer::DrawEditText(SObject* object, const swf::EditTextCharacter* text, const swf::String& shown,
                                  const swf::Matrix& world) {
    PC_Object* handle = Handle();
    DeleteRendererText(object);
    object->textOriginX = 0;
    object->textOriginY = 0;
    if (shown.empty()) {
        return;
    }
    const swf::Character* c = FindCharacter(text->movie, text->fontId);
    if (c == nullptr || c->kind != swf::CharacterKind::Font ||
        static_cast<const swf::FontCharacter*>(c)->descriptor == nullptr) {
        return;  // only the middleware's fonts are drawn
    }
    const auto* font = static_cast<const swf::FontCharacter*>(c);
    object->rendererText = PC_SI_CreateText(handle);
    if (object->rendererText == nullptr) {
        return;
    }
    object->textSerial = ++textSerial_;
    const int64_t height = text->height;
    auto scaled = [&](int64_t units) { return (units * height + 10240) / 20480; };  // font units to twips
    const int64_t ascent = scaled(font->ascent);
    const int64_t lineHeight = ascent + scaled(font->descent) + text->leading;
    const bool axisAligned = world.b == 0 && world.c == 0 && world.a > 0 && world.d > 0;
    const swf::Rect& bounds = text->bounds;
    const int gridShift = pixelGrid / 2;
    const int64_t left = int64_t(bounds.xMin) + 40 + text->leftMargin;  // 2-pixel gutter
    const int64_t right = int64_t(bounds.xMax) - 40 - text->rightMargin;

    // Lines of code points, decoded into host stack memory of this entry.
    const char* p = shown.data();
    const char* end = p + shown.size();
    const std::size_t capacity = shown.size();
    auto* codes = static_cast<uint16_t*>(SI_GetCalloutTable() != nullptr && SI_GetCalloutTable()->SI_StackAlloc
                                             ? SI_GetCalloutTable()->SI_StackAlloc(handle, capacity * 2 + 2,
                                                                                   __FILE__, __LINE__)
                                             : nullptr);
    if (codes == nullptr) {
        return;
    }
    int line = 0;
    while (p < end || line == 0) {
        std::size_t count = 0;
        while (p < end) {
            const uint32_t cp = NextCodePoint(p, end);
            if (cp == '\r' || cp == '\n') {
                if (cp == '\r' && p < end && *p == '\n') {
                    ++p;
                }
                break;
            }
            codes[count++] = uint16_t(cp > 0xFFFF ? 0xFFFD : cp);
        }
        int64_t width = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const uint16_t g = font->Glyph(codes[i]);
            if (g != 0xFFFF && g < font->advances.size()) {
                width += scaled(font->advances[g]);
            }
        }
        int64_t x = left + (line == 0 ? text->indent : 0);
        if (text->align == 1) {
            x = right - width;
        } else if (text->align == 2) {
            x = left + (right - left - width) / 2;
        }
        // The run is clipped only when it does not fit in the field.
        const bool clip = x < bounds.xMin || x + width > bounds.xMax;
        // The renderer places glyphs by the line's top: the run's baseline
        // (top + ascent) less the ascent, one y for the whole run.
        const int64_t top = int64_t(bounds.yMin) + 40 + line * lineHeight;
        const int32_t y = Quarter(top);
        const uint16_t pixels = uint16_t(std::min<int64_t>((height + 10) / 20, 0xFFFF));
        void* buffer = PC_SI_CreateTextBuffer(handle, object->rendererText, font->descriptor, pixels,
                                              text->color.r, text->color.g, text->color.b, 255, uint32_t(count));
        object->textHasBuffer = object->textHasBuffer || buffer != nullptr;
        CleanUpVertexCaches(object);
        if (buffer != nullptr) {
            int64_t advance = 0;
            for (std::size_t i = 0; i < count; ++i) {
                const uint16_t code = codes[i];
                const uint16_t g = font->Glyph(code);
                if (g == 0xFFFF) {
                    PC_SI_FeedCharacter(handle, buffer, code, 0, 0);
                    continue;
                }
                const bool inTable = g < font->advances.size();
                const int64_t step = inTable ? scaled(font->advances[g]) : 0;
                const int64_t at = x + advance;
                if (axisAligned && (at + step <= bounds.xMin || at >= bounds.xMax)) {
                    advance += step;
                    continue;
                }
                if (!inTable) {
                    NotifyError(3);  // a font that lies about its glyphs: the run ends here
                    break;
                }
                if (code != 32 && code != 160) {
                    PC_SI_FeedCharacter(handle, buffer, code, OnGrid(Quarter(x) + Quarter(advance), gridShift), y);
                }
                advance += step;
            }
            PC_SI_EndCharacterFeed(handle, buffer, Quarter(bounds.xMin), Quarter(bounds.xMax), clip);
        }
        ++line;
        if (p >= end) {
            break;
        }
    }
    // The text's origin first, then the object's own transformation (its
    // coefficients as they are, as quarter pixels scale like twips; its
    // translation in quarter pixels). A text used as a mask is bracketed by
    // the mask call-outs of the list that holds it.
    const swf::Matrix& m = object->matrix;
    PC_SI_SetMatrixMode(handle, 0);
    PC_SI_PushMatrix(handle);
    PC_SI_TranslateMatrix(handle, object->textOriginX, object->textOriginY, 0);
    PC_SI_MultiplyMatrixTransformation(handle, m.a, m.b, m.c, m.d, m.tx / 5.0f, m.ty / 5.0f);
    PC_SI_DrawText(handle, object->rendererText);
    PC_SI_PopMatrix(handle);
}

void PlatformPlayer::CleanUpVertexCaches(SObject* locked) {
    PC_Object* handle = Handle();
    bool rendererOver = false, memoryOver = false;
    PC_SI_IsVertexCacheCleanupRequired(handle, rendererOver, memoryOver);
    if (!rendererOver && !memoryOver) {
        return;
    }
    // The device objects are the edit texts' renderer texts, oldest first.
    swf::Vector<SObject*> objects{swf::Allocator<SObject*>(Context())};
    swf::Vector<ScriptThread*> stack{swf::Allocator<ScriptThread*>(Context())};
    stack.push_back(root_);
    while (!stack.empty()) {
        ScriptThread* t = stack.back();
        stack.pop_back();
        for (SObject* o : t->DisplayList()) {
            if (o->rendererText != nullptr) {
                objects.push_back(o);
            }
            if (o->thread != nullptr) {
                stack.push_back(o->thread);
            }
        }
    }
    std::sort(objects.begin(), objects.end(),
              [](const SObject* a, const SObject* b) { return a->textSerial < b->textSerial; });
    // A text's quads live in the renderer's buffers, counted as renderer
    // caches; the port's own copies of vertices belong to fills, which this
    // core never keeps past their draw. So a text helps only the first budget.
    swf::Vector<swf::DeviceObjectHold> holds{objects.size(), swf::DeviceObjectHold{},
                                             swf::Allocator<swf::DeviceObjectHold>(Context())};
    for (std::size_t i = 0; i < objects.size(); ++i) {
        holds[i].rendererCache = objects[i]->textHasBuffer;
        holds[i].locked = objects[i] == locked;
    }
    swf::CleanUpDeviceObjects(
        holds.data(), holds.size(), rendererOver, memoryOver, [&](std::size_t i) { DeleteRendererText(objects[i]); },
        [&](bool& renderer, bool& memory) { PC_SI_IsVertexCacheCleanupRequired(handle, renderer, memory); });
}
