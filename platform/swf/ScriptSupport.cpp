// What scripts ask of the player: clip properties, gotos, attaching and
// removing clips, hit tests, fscommand2, navigation, middleware natives, and
// the clip events of a play step.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>
#include <strings.h>

#include "platform/swf/ASValuePrivate.h"
#include "platform/swf/MovieHeader.h"
#include "platform/swf/PlatformPlayer.h"
#include "platform/swf/PlatformText.h"
#include "platform/swf/SwfTestHooks.h"
#include "platform/swf/URLStreams.h"
#include "platform/swf/SICallouts.h"
#include "platform/swf/script/Builtins.h"
#include "platform/swf/script/ScriptObject.h"
#include "platform/vorn/VornJpeg.h"

using swf::script::ActionVM;
using swf::script::ObjectKind;
using swf::script::ScriptObject;
using swf::script::ScriptValue;

namespace {

// Only script functions and native functions count. A handler member that holds a number or a
// plain object is treated as absent, so it neither queues an unload nor turns a clip into a
// button.
bool Callable(const ScriptValue& v) {
    return v.IsObject() && (v.AsObject()->kind == ObjectKind::Function || v.AsObject()->kind == ObjectKind::Native);
}

// A clip with a callable member under one of these names takes the pointer, see IsButtonClip.
// RunInput calls the same five names, so a new handler has to be added in both places.
const char* const kButtonHandlers[] = {"onPress", "onRelease", "onReleaseOutside", "onRollOver", "onRollOut"};

}  // namespace

// Answers 0 when no call-out table is installed or when its tick entry is null, so a time of 0 can
// also mean that there is no clock. The const_cast is there because Handle() is called on a
// non-const player.
uint32_t PlatformPlayer::TimerMs() const {
    const SI_CalloutTable* table = SI_GetCalloutTable();
    return table != nullptr && table->SI_GetTickTime != nullptr
               ? table->SI_GetTickTime(const_cast<PlatformPlayer*>(this)->Handle())
               : 0;
}

void PlatformPlayer::GotoFrame(ScriptThread* thread, int frame, bool play) {
    // The tags a goto walks are the script's work: a frame script that jumps
    // back and forth ends with the step's budget like any loop.
    const uint64_t before = thread->TagsRead();
    // Seek adds to the thread's running tag count. The difference from the count taken before is
    // charged below, so a jump over 300 tags costs 300 units of work and a short one costs little.
    thread->Seek(frame);
    thread->playing = play;
    script_.Work(std::size_t(thread->TagsRead() - before));
}

// Looking up a label may read tags of the timeline. They are charged to the script's budget in the
// same way as in GotoFrame, so a loop of lookups is not free.
int PlatformPlayer::LabelFrame(const ScriptThread* thread, const char* label, std::size_t length) {
    const uint64_t before = thread->TagsRead();
    const int frame = thread->FrameOfLabel(label, length);
    script_.Work(std::size_t(thread->TagsRead() - before));
    return frame;
}

// Combines the clip's own matrix with that of each ancestor, innermost first, giving the map from
// clip coordinates to stage coordinates in twips. The root has no owner, so its result is the
// identity. The hop limit ends the walk even if the parent chain were longer than the allowed
// nesting.
swf::Matrix PlatformPlayer::WorldMatrix(const ScriptThread* thread) const {
    swf::Matrix m;
    int hops = 0;
    for (const ScriptThread* t = thread; t != nullptr && t->Owner() != nullptr && hops <= MaxNesting;
         t = t->parent, ++hops) {
        m = m.Then(t->Owner()->matrix);
    }
    return m;
}

// Measures visible content in the space that world maps to. The box is left, top, right, bottom in
// twips and holds values only when the result is true: on false nothing has been written to it, so
// callers must test the result first.
bool PlatformPlayer::ContentBounds(const ScriptThread* thread, const swf::Matrix& world, double box[4],
                                   int depth) const {
    bool any = false;
    for (const SObject* o : thread->DisplayList()) {
        if (!o->visible || o->character == nullptr) {
            continue;
        }
        const swf::Matrix m = o->matrix.Then(world);
        if (o->thread != nullptr) {
            if (depth < MaxNesting && ContentBounds(o->thread, m, box, depth + 1)) {
                any = true;
            }
            // A sprite instance has no bounds of its own; its extent comes from its children, so
            // the rectangle code below is for leaf characters.
            continue;
        }
        const swf::Rect* r = nullptr;
        if (o->character->kind == swf::CharacterKind::Shape) {
            r = &static_cast<const swf::ShapeCharacter*>(o->character)->bounds;
        } else if (o->character->kind == swf::CharacterKind::EditText) {
            r = &static_cast<const swf::EditTextCharacter*>(o->character)->bounds;
        }
        // Only shapes and edit texts have bounds read here. Other kinds of character add nothing
        // to a clip's size or hit area.
        if (r == nullptr) {
            continue;
        }
        // All four corners are mapped, since under rotation any of them can become an extreme. A
        // 100 by 50 rectangle turned by 90 degrees has corners at x from -50 to 0 and y from 0 to
        // 100, which mapping just two corners would not give for every angle.
        const double xs[2] = {double(r->xMin), double(r->xMax)}, ys[2] = {double(r->yMin), double(r->yMax)};
        for (const double x : xs) {
            for (const double y : ys) {
                const double wx = m.a * x + m.c * y + m.tx, wy = m.b * x + m.d * y + m.ty;
                if (!any) {
                    box[0] = box[2] = wx;
                    box[1] = box[3] = wy;
                    any = true;
                } else {
                    box[0] = std::min(box[0], wx);
                    box[1] = std::min(box[1], wy);
                    box[2] = std::max(box[2], wx);
                    box[3] = std::max(box[3], wy);
                }
            }
        }
    }
    return any;
}

// Takes stage pixels and tests the bounding box of the visible content, not its outline: a point
// in the empty corner of a round shape still hits. A clip without measurable content is never hit.
bool PlatformPlayer::HitTest(const ScriptThread* thread, double x, double y) const {
    if (std::isnan(x) || std::isnan(y) || x <= double(INT32_MIN) || y <= double(INT32_MIN)) {
        return false;  // nowhere hits nothing
    }
    double box[4];
    if (!ContentBounds(thread, WorldMatrix(thread), box, 0)) {
        return false;
    }
    // The box is in twips, 20 to a pixel, and half open. Content from pixel 10 to 20 spans 200 to
    // 400, so x = 10 hits and x = 20 (400) does not, and two clips side by side never both claim
    // the shared edge.
    const double tx = x * 20, ty = y * 20;
    return tx >= box[0] && tx < box[2] && ty >= box[1] && ty < box[3];
}

bool PlatformPlayer::ClipsOverlap(const ScriptThread* a, const ScriptThread* b) const {
    double p[4], q[4];
    if (!ContentBounds(a, WorldMatrix(a), p, 0) || !ContentBounds(b, WorldMatrix(b), q, 0)) {
        return false;
    }
    // The comparisons are strict, so clips that merely touch do not overlap: 0 to 100 and 100 to
    // 200 twips fail on 100 < 100.
    return p[0] < q[2] && q[0] < p[2] && p[1] < q[3] && q[1] < p[3];
}

// Writes one numbered property into the placed object and returns whether it was applied. NaN, a
// null object, an unknown number or a size that can't be measured returns false and leaves the
// object unchanged. Positions and sizes arrive in pixels, scales and alpha in percent, rotation in
// degrees.
bool PlatformPlayer::SetObjectProperty(SObject* object, int property, double value) {
    SwfTest_ReportInjectedError(this);
    if (std::isnan(value) || object == nullptr) {
        return false;
    }
    swf::Matrix& m = object->matrix;
    // The lengths of the matrix's two axis vectors are the current horizontal and vertical scales,
    // whatever the rotation. With a = 0.6 and b = 0.8, sx is 1.
    const double sx = std::hypot(m.a, m.b), sy = std::hypot(m.c, m.d);
    switch (property) {
        case 0:
            m.tx = float(value * 20);
            return true;
        case 1:
            m.ty = float(value * 20);
            return true;
        case 2:
            // A clip scaled to zero has no direction left to stretch and would divide by zero, so
            // its axis starts again unrotated. Otherwise the axis keeps its direction and gets a
            // new length: a = 0.6, b = 0.8 set to 200 becomes 1.2 and 1.6.
            if (sx == 0) {
                m.a = float(value / 100);
                m.b = 0;
            } else {
                m.a = float(m.a * value / 100 / sx);
                m.b = float(m.b * value / 100 / sx);
            }
            return true;
        case 3:
            if (sy == 0) {
                m.c = 0;
                m.d = float(value / 100);
            } else {
                m.c = float(m.c * value / 100 / sy);
                m.d = float(m.d * value / 100 / sy);
            }
            return true;
        case 6: {
            // The multiplier is fixed point with 256 as one, so 100 percent stores 256 and 50
            // stores 128. The clamp comes before the cast because converting a double outside the
            // int16_t range is undefined. Fractions are cut: 33 stores 84 and reads back as
            // 32.8125.
            const double a = std::fmax(-32768, std::fmin(32767, value * 256 / 100));
            object->cxform.mul[3] = int16_t(a);
            return true;
        }
        case 7:
            object->visible = value != 0;
            return true;
        case 10: {
            // The angle is absolute, not added to the present one, and both axes are rebuilt from
            // their lengths. Scales 2 and 1 at 90 degrees give a = 0, b = 2, c = -1, d = 0.
            const double r = value * M_PI / 180;
            m.a = float(sx * std::cos(r));
            m.b = float(sx * std::sin(r));
            m.c = float(-sy * std::sin(r));
            m.d = float(sy * std::cos(r));
            return true;
        }
        case 8:
        case 9: {
            // The size of the content in the parent's space.
            double box[4];
            // Only sprite instances can be sized this way, and an empty one has nothing to
            // measure. A width or height of zero is turned down below for the same reason: no
            // factor would bring it to the wanted size.
            if (object->thread == nullptr || !ContentBounds(object->thread, m, box, 0)) {
                return false;
            }
            const double now = property == 8 ? box[2] - box[0] : box[3] - box[1];
            if (now <= 0) {
                return false;
            }
            // A size is turned into a scale percentage and handed to property 2 or 3. Content 100
            // pixels wide at scale 1 measures 2000 twips; asking for 50 gives 1 * 100 * (1000 /
            // 2000) = 50 percent.
            const double scale = (property == 8 ? sx : sy) * 100 * (value * 20 / now);
            return SetObjectProperty(object, property == 8 ? 2 : 3, scale);
        }
        default:
            return false;
    }
}

// Reads what SetObjectProperty and SetClipProperty write, converted back to script units. The root
// has no owner, so it answers with an identity matrix, alpha 100 and visible.
ScriptValue PlatformPlayer::GetClipProperty(ActionVM& vm, ScriptThread* thread, int property) {
    const SObject* o = thread->Owner();
    const swf::Matrix m = o != nullptr ? o->matrix : swf::Matrix();
    switch (property) {
        case 0: return vm.Number(double(m.tx) / 20);
        case 1: return vm.Number(double(m.ty) / 20);
        case 2: return vm.Number(std::hypot(m.a, m.b) * 100);
        case 3: return vm.Number(std::hypot(m.c, m.d) * 100);
        // A timeline that has not yet shown a frame still reports 1, since scripts count frames
        // from 1.
        case 4: return vm.Number(std::max(1, thread->Frame()));
        case 5:
        case 12: return vm.Number(thread->totalFrames);
        case 6: return vm.Number(o != nullptr ? double(o->cxform.mul[3]) * 100 / 256 : 100);
        case 7: return ScriptValue::Boolean(Context(), o == nullptr || o->visible);
        case 8:
        case 9: {
            double box[4];
            // Measured through the clip's own matrix alone, so the size is in the parent's space
            // and doesn't change when an ancestor is scaled. The setter measures the same way,
            // which keeps reading and writing in step.
            if (!ContentBounds(thread, m, box, 0)) {
                return vm.Number(0);
            }
            return vm.Number((property == 8 ? box[2] - box[0] : box[3] - box[1]) / 20);
        }
        case 10: return vm.Number(std::atan2(m.b, m.a) * 180 / M_PI);
        case 11: {
            // The path is built from the clip upwards, each name and then its slash going in at
            // the front. For clip b inside a it grows from "/b" to "/a/b". The root adds nothing
            // and answers "/".
            swf::String path{swf::Allocator<char>(Context())};
            int hops = 0;
            for (const ScriptThread* t = thread; t != nullptr && t->Owner() != nullptr && hops <= MaxNesting;
                 t = t->parent, ++hops) {
                path.insert(0, t->Owner()->name);
                path.insert(0, "/");
            }
            return vm.Text(path.empty() ? "/" : path.c_str());
        }
        case 13: return vm.Text(o != nullptr ? o->name.c_str() : "");
        case 14:
        case 15: return vm.Text("");
        case 20:
        case 21: {
            // INT32_MIN marks a pointer that is nowhere; without this test it would be mapped as a
            // real and very distant point.
            if (mouseX_ == INT32_MIN) {
                return vm.Number(0);
            }
            // The pointer is kept in stage pixels, so it is taken to twips, through the inverse of
            // the clip's world matrix, and back to pixels. For an unscaled clip at x = 100 and a
            // pointer at 130: 2600 - 2000 = 600 twips, or 30.
            swf::Matrix inverse;
            WorldMatrix(thread).Invert(inverse);
            const double x = mouseX_ * 20.0, y = mouseY_ * 20.0;
            const double lx = inverse.a * x + inverse.c * y + inverse.tx, ly = inverse.b * x + inverse.d * y + inverse.ty;
            return vm.Number((property == 20 ? lx : ly) / 20);
        }
        case 24: {
            if (thread->movieElement == nullptr) {
                return vm.Undefined();
            }
            const char16_t* id = PC_SI_GetMovieElementId(Handle(), thread->movieElement);
            return vm.Text(id != nullptr ? swf::Utf8Of(Context(), id, swf::Utf16Units(id, 1u << 20)).c_str() : "");
        }
        default: {
            // 16-19 and 23 are stored on the clip.
            ScriptObject* object = vm.ClipObject(thread);
            const char* const names[] = {"_highquality", "_focusrect", "_soundbuftime", "_quality"};
            const char* name = property >= 16 && property <= 19 ? names[property - 16] : property == 23 ? "_blendMode" : nullptr;
            if (name == nullptr) {
                return vm.Undefined();
            }
            // A value a script has stored wins. The defaults below are only returned, not written
            // to the clip, so reading a property does not create a member.
            if (const ScriptValue* v = object->Find(name)) {
                return *v;
            }
            switch (property) {
                case 16: return vm.Number(1);
                case 17: return vm.Number(1);
                case 18: return vm.Number(5);
                case 19: return vm.Text("HIGH");
                default: return vm.Text("normal");
            }
        }
    }
}

// Takes each property where it is kept: the name on the placed object, 16 to 19 and 23 as members
// of the clip's script object, 24 as a host registration, the rest through SetObjectProperty.
// Numbers the latter doesn't know, such as the frame counts, are ignored.
void PlatformPlayer::SetClipProperty(ActionVM& vm, ScriptThread* thread, int property, const ScriptValue& value) {
    switch (property) {
        case 13:
            // The root has no placed object to carry a name, so renaming it does nothing.
            if (thread->Owner() != nullptr) {
                thread->Owner()->name = vm.ToText(value);
            }
            return;
        case 16:
        case 17:
        case 18:
        case 19:
        case 23: {
            const char* const names[] = {"_highquality", "_focusrect", "_soundbuftime", "_quality"};
            vm.ClipObject(thread)->Set(property == 23 ? "_blendMode" : names[property - 16], value);
            return;
        }
        case 24: {
            // The clip's movie element: unbound first, then bound by a non-empty name.
            if (thread->movieElement != nullptr) {
                void* element = thread->movieElement;
                PC_SI_UnregisterMovieElement(Handle(), element);
                // Cleared at once so that the unregistered element is not passed to the host
                // again. A value that is empty or not a string stops here and leaves the clip
                // unbound.
                thread->movieElement = nullptr;
            }
            if (value.GetType() == ScriptValue::Type::String && !value.StringValue().empty()) {
                const swf::Vector<char16_t> name = swf::Utf16Of(Context(), value.StringValue().c_str(), std::strlen(value.StringValue().c_str()));
                PC_SI_RegisterMovieElement(Handle(), thread, name.data());
            }
            return;
        }
        default:
            if (thread->Owner() != nullptr) {
                SetObjectProperty(thread->Owner(), property, vm.ToNumber(value));
            }
            return;
    }
}

// fscommand2: PlatformServices.cpp.

int PlatformPlayer::DoNavigateToURL(const char* url, const char* target) {
    // fscommand(command, argument) arrives as the URL "FSCommand:command".
    if (strncasecmp(url, "FSCommand:", 10) == 0) {
        // Skips the ten characters of the prefix, matched in any letter case, so "fscommand:play"
        // runs the command "play" with target as its argument. Such a URL never reaches the host's
        // GetURL.
        return PlatformFSCommand(url + 10, target);
    }
    FI_URLStreamInfo call{url, nullptr, target, 0, 0, 0};
    // eventInfo tells the host in which input event the request was made. RunInput fills it for
    // the length of a key event, so a navigation from a key handler carries that key.
    PC_SI_GetURL(this, &call, &eventInfo);
    return 0;
}

void PlatformPlayer::RegisterNativeClasses(ScriptObject* target) { PC_SI_RegisterNativeObjects(Handle(), target); }

namespace {

// The parameters holder of one native call, filled with the arguments.
void* Parameters(PlatformPlayer* player, const ScriptValue* args, std::size_t count) {
    PC_Object* handle = player->Handle();
    void* holder = PC_SI_CreateParametersHolder(handle, uint32_t(count));
    if (holder == nullptr) {
        return nullptr;
    }
    for (std::size_t i = 0; i < count; ++i) {
        ASValuePrivate value(handle, args[i]);
        PC_SI_SetParameter(holder, int(i), &value);
    }
    return holder;
}

}  // namespace

ScriptValue PlatformPlayer::CallNativeMethod(ActionVM& vm, ScriptObject* method, const ScriptValue& self,
                                             const ScriptValue* args, std::size_t count) {
    // Only through the object the method was bound on: a copied method would
    // reach the middleware with another object's data.
    if (!self.IsObject() || self.AsObject()->serial != method->boundSerial) {
        return vm.Undefined();
    }
    void* holder = Parameters(this, args, count);
    if (holder == nullptr) {
        return vm.Undefined();
    }
    PC_SI_CallNativeObjFunction(Handle(), method->nativeObject, method->nativeFunction, holder);
    ScriptValue result = vm.Undefined();
    // The return value belongs to the holder, so it is copied out before the holder is destroyed.
    // Without one the result stays undefined.
    if (const ASValuePrivate* r = PC_SI_GetReturnValue(holder)) {
        r->CopyTo(&result);
    }
    PC_SI_DestroyParametersHolder(holder);
    return result;
}

void PlatformPlayer::ConstructNative(ActionVM& vm, int classIndex, ScriptObject* object, const ScriptValue* args,
                                     std::size_t count) {
    // Holds a reference to the new object while the host's factory runs, so the object can't be
    // freed under it.
    const ScriptValue keep = vm.Value(object);
    void* holder = Parameters(this, args, count);
    if (holder == nullptr) {
        return;
    }
    void* native = PC_SI_CallNativeObjFactory(Handle(), object, classIndex, holder);
    // A factory that returns null leaves nativeData as it was; the script object still exists, but
    // has no new native data behind it.
    if (native != nullptr) {
        object->nativeData = native;
    }
    PC_SI_DestroyParametersHolder(holder);
}

// Creates a clip at run time and returns its timeline with the first step already played, or null.
// With a symbol it instantiates a sprite exported under that name by the parent's own movie; with
// a null symbol it makes an empty clip.
ScriptThread* PlatformPlayer::AttachClip(ScriptThread* parent, const char* symbol, const char* name, uint16_t depth) {
    const swf::SpriteCharacter* sprite = nullptr;
    if (symbol != nullptr) {
        for (const Export& e : exports_) {
            if (e.movie == parent->movie && std::strcmp(e.name, symbol) == 0) {
                const swf::Character* c = FindCharacter(e.movie, e.id);
                if (c != nullptr && c->kind == swf::CharacterKind::Sprite) {
                    sprite = static_cast<const swf::SpriteCharacter*>(c);
                }
                // The first export with a matching name decides. If it is not a sprite, the search
                // does not go on and the attach fails.
                break;
            }
        }
    } else {
        // Empty clips share one sprite definition of a single frame, made on first use. What
        // differs between them lives in their placed objects and timelines.
        if (emptySprite_ == nullptr) {
            emptySprite_ = swf::New<swf::SpriteCharacter>(Context(), 0);
            emptySprite_->frameCount = 1;
        }
        sprite = emptySprite_;
    }
    // Tested before the depth is cleared, so an unknown symbol or too deep a nesting leaves the
    // clip already at that depth in place.
    if (sprite == nullptr || parent->Nesting() + 1 > MaxNesting) {
        return nullptr;
    }
    parent->Remove(depth);
    SObject* object = NewObject();
    if (object == nullptr) {
        return nullptr;
    }
    object->depth = depth;
    object->attached = true;
    object->character = const_cast<swf::SpriteCharacter*>(sprite);
    object->name.assign(name);
    parent->Place(object);
    object->thread = NewThread(object, sprite->tags, sprite->size, sprite->fileOffset, parent->Nesting() + 1);
    // The new timeline needs its parent, movie and frame count before Advance runs its first step,
    // since what that step places is looked up and nested through them.
    object->thread->stamp = stamp_;
    object->thread->parent = parent;
    object->thread->movie = parent->movie;
    object->thread->totalFrames = std::max<int>(1, sprite->frameCount);
    if (object->thread->Advance() == ScriptThread::Step::Error) {
        TimelineDamaged(object->thread);
    }
    return object->thread;
}

void PlatformPlayer::RemoveClip(ScriptThread* thread) {
    if (thread->parent == nullptr || thread->Owner() == nullptr) {
        return;  // the root stays
    }
    // The parent's display list is keyed by depth, so the clip is removed through the depth of its
    // placed object.
    thread->parent->Remove(thread->Owner()->depth);
}

// Called when the clip behind a script object goes away. Scripts may still hold the object, so its
// pointers are cleared first; a null clip is what RunClipEvents later tests for.
void PlatformPlayer::ClipGone(ScriptObject* object) {
    object->clip = nullptr;
    object->text = nullptr;
    if (!dying_ && !script_.Heap().Dying()) {
        const ScriptValue handler = script_.GetMember(script_.Value(object), "onUnload");
        if (Callable(handler)) {
            // The handler is queued rather than run here, in the middle of a removal. The queued
            // value also keeps the object alive past the ReleaseObject below, until RunUnloads has
            // called it.
            unloads_.push_back(script_.Value(object));
        }
    }
    swf::script::ReleaseObject(object);
}

// Puts the holder at the head of a doubly linked list threaded through the holders themselves, so
// nothing is allocated. The holder must not be in the list already, and its prev must be null on
// entry, as it is not set here.
void PlatformPlayer::AddHolder(ASValuePrivate* holder) {
    holder->next = holders_;
    if (holders_ != nullptr) {
        holders_->prev = holder;
    }
    holders_ = holder;
}

// Unlinks in constant time. Clearing both links at the end makes a second removal harmless: with
// no neighbours and another head, none of the branches changes anything.
void PlatformPlayer::RemoveHolder(ASValuePrivate* holder) {
    if (holder->prev != nullptr) {
        holder->prev->next = holder->next;
    } else if (holders_ == holder) {
        holders_ = holder->next;
    }
    if (holder->next != nullptr) {
        holder->next->prev = holder->prev;
    }
    holder->prev = holder->next = nullptr;
}

// Calls one handler on each clip that has a script object. With onlyNew, just the clips not yet
// marked by loadSent are taken, and marking them during the walk makes sure each gets the event
// once.
void PlatformPlayer::RunClipEvents(const char* handler, bool onlyNew) {
    // The clips in display order, taken before any handler runs: handlers
    // may add or remove clips.
    swf::Vector<ScriptValue> clips{swf::Allocator<ScriptValue>(Context())};
    swf::Vector<ScriptThread*> walk{swf::Allocator<ScriptThread*>(Context())};
    walk.push_back(root_);
    while (!walk.empty()) {
        ScriptThread* t = walk.back();
        walk.pop_back();
        if (!onlyNew || !t->loadSent) {
            if (onlyNew) {
                t->loadSent = true;
            }
            if (t->script != nullptr) {
                clips.push_back(script_.Value(t->script));
            }
        }
        const swf::Vector<SObject*>& list = t->DisplayList();
        // Children are pushed last to first, so the stack yields the first child first and a clip
        // comes before its own children.
        for (std::size_t i = list.size(); i-- > 0;) {
            if (list[i]->thread != nullptr) {
                walk.push_back(list[i]->thread);
            }
        }
    }
    for (const ScriptValue& c : clips) {
        if (stopped) {
            return;
        }
        // An earlier handler may have removed this clip. The value in the list keeps its script
        // object alive, and ClipGone has set its clip pointer to null, so it is passed over.
        if (c.AsObject()->clip != nullptr) {
            script_.CallMember(c.AsObject(), handler);
        }
    }
}

void PlatformPlayer::RunUnloads() {
    while (!unloads_.empty() && !stopped) {
        swf::Vector<ScriptValue> gone{swf::Allocator<ScriptValue>(Context())};
        // The queue is emptied into a local list before any handler runs, because a handler may
        // remove more clips and ClipGone would then append to the list being walked. The outer
        // loop picks up what was added.
        gone.swap(unloads_);
        for (const ScriptValue& c : gone) {
            script_.CallMember(c.AsObject(), "onUnload");
        }
    }
}

// The root is never a button, having no owner, and neither is a clip that no script object stands
// for. For the others one callable handler is enough.
bool PlatformPlayer::IsButtonClip(const ScriptThread* thread) {
    if (thread->script == nullptr || thread->Owner() == nullptr) {
        return false;
    }
    for (const char* h : kButtonHandlers) {
        if (Callable(script_.GetMember(script_.Value(thread->script), h))) {
            return true;
        }
    }
    return false;
}

// Walks the display tree in drawing order, a clip before its children and lower depths first, and
// keeps the last button under the point. Clips without button handlers are not candidates, so one
// lying over a button does not block it.
ScriptObject* PlatformPlayer::TopmostHandler(double x, double y) {
    ScriptObject* top = nullptr;
    swf::Vector<ScriptThread*> walk{swf::Allocator<ScriptThread*>(Context())};
    walk.push_back(root_);
    while (!walk.empty()) {
        ScriptThread* t = walk.back();
        walk.pop_back();
        if (IsButtonClip(t)) {
            if (HitTest(t, x, y)) {
                top = t->script;  // later in drawing order lies on top
            }
        }
        const swf::Vector<SObject*>& list = t->DisplayList();
        for (std::size_t i = list.size(); i-- > 0;) {
            if (list[i]->thread != nullptr) {
                walk.push_back(list[i]->thread);
            }
        }
    }
    return top;
}

void PlatformPlayer::RunInput() {
    swf::Vector<SwfInputEvent> events{swf::Allocator<SwfInputEvent>(Context())};
    // Events that arrive while handlers run go into the now empty input_ and wait for the next
    // call.
    events.swap(input_);
    for (const SwfInputEvent& e : events) {
        if (stopped) {
            return;
        }
        if (e.kind != SwfInputEvent::Mouse) {
            if (e.kind == SwfInputEvent::Key && e.code == 9 && e.event == 16) {
                MoveKeyboardFocus();  // Tab
            }
            // The key's handlers run in its event: what they send to the host
            // carries the key, and its character when it types one.
            const FI_KeyInfo key{0, uint16_t(e.code), 0, e.typed ? &e.character : nullptr};
            // eventInfo is about to point at key, a local of this turn. The guard is declared
            // after key and so is destroyed before it, which means eventInfo never keeps a pointer
            // to a key that is gone.
            struct InEvent {
                FI_PlayerEventInfo& info;
                const FI_PlayerEventInfo saved;
                ~InEvent() { info = saved; }  // also when a handler runs out of memory
            } inEvent{eventInfo, eventInfo};
            eventInfo = FI_PlayerEventInfo{0, e.event, &key};
            script_.KeyEvent(e.code, e.event != 17);
            continue;
        }
        // Worked out before the stored position is overwritten; a repeated "down" needs it below
        // to tell whether the pointer moved.
        const bool moved = e.x != mouseX_ || e.y != mouseY_;
        mouseX_ = e.x;
        mouseY_ = e.y;
        // A pointer that has left the screen hits nothing, so the clip it was over still gets its
        // onRollOut.
        ScriptObject* hit = e.x == INT_MIN ? nullptr : TopmostHandler(e.x, e.y);
        // Roll edges, then the button edges: one press per press, however long it is held.
        if (hit != hovered_.AsObject()) {
            // The old value keeps the previous clip's object alive through its handler. hovered_
            // is updated before either call, so handlers already see the new state, and the clip
            // being left hears of it before the one being entered.
            const ScriptValue old = hovered_;
            hovered_ = hit != nullptr ? script_.Value(hit) : script_.Undefined();
            if (old.IsObject()) {
                script_.CallMember(old.AsObject(), "onRollOut");
            }
            if (hit != nullptr) {
                script_.CallMember(hit, "onRollOver");
            }
        }
        // The remote offers "down" for as long as the button is held: only
        // the first is a press; later ones move the pointer, if anything.
        switch (e.event) {
            case 32:
                if (buttonDown_) {
                    if (moved) {
                        script_.MouseEvent("onMouseMove");
                    }
                    break;
                }
                buttonDown_ = true;
                script_.MouseEvent("onMouseDown");
                // The pressed clip is remembered until the button comes up. For the events 32, 32,
                // 32, 33 over one clip, onPress and onRelease each run once.
                if (hit != nullptr && !pressed_.IsObject()) {
                    pressed_ = script_.Value(hit);
                    script_.CallMember(hit, "onPress");
                }
                break;
            case 33:
                if (!buttonDown_) {
                    break;  // no press to end
                }
                buttonDown_ = false;
                script_.MouseEvent("onMouseUp");
                if (pressed_.IsObject()) {
                    // pressed_ is cleared before the handler runs, with the local value holding
                    // the object meanwhile. A release over any other clip, or over none, reaches
                    // the clip that was pressed as onReleaseOutside.
                    const ScriptValue was = pressed_;
                    pressed_ = script_.Undefined();
                    script_.CallMember(was.AsObject(), was.AsObject() == hit ? "onRelease" : "onReleaseOutside");
                }
                break;
            case 34:
                script_.MouseEvent("onMouseMove");
                break;
            default:
                break;
        }
    }
}

// Returns 0 without opening a stream when there is no clip or no address. The stream is given the
// clip's serial, not its pointer, so the clip may be removed while the data is on its way.
int PlatformPlayer::LoadMovie(ScriptThread* clip, const char* url, uint32_t flags) {
    if (clip == nullptr || url == nullptr || *url == 0) {
        return 0;
    }
    return SwfOpenClipStream(this, url, clip->Serial(), flags);
}

void PlatformPlayer::UnloadMovie(ScriptThread* clip) {
    if (clip == nullptr) {
        return;
    }
    // A load still on its way for this clip is dropped too.
    const uint32_t serial = clip->Serial();
    pendingLoads_.erase(std::remove_if(pendingLoads_.begin(), pendingLoads_.end(),
                                       [serial](const PendingLoad& p) { return p.clip == serial; }),
                        pendingLoads_.end());
    // The clip itself stays in its parent's list; it just gets an empty timeline of one frame.
    clip->Replace(nullptr, 0, 0, 0, 1);
}

// Queues a loaded movie for the clip with this serial; ApplyPendingLoads shows it later. The bytes
// are not copied, so they must stay valid until then. False means the load was not taken: the
// player is stopping or the queue is full.
bool PlatformPlayer::DeliverMovie(uint32_t clip, const uint8_t* data, std::size_t size) {
    if (stopped || dying_) {
        return false;
    }
    for (PendingLoad& pending : pendingLoads_) {
        if (pending.clip == clip) {
            pending.data = data;  // the later movie is the one the clip would show
            pending.size = size;
            pending.image = false;
            return true;
        }
    }
    // The limit counts clips, as each has at most one entry. Replacing a waiting load above
    // therefore works even when the queue is full.
    if (pendingLoads_.size() >= MaxPendingLoads) {
        return false;
    }
    pendingLoads_.push_back(PendingLoad{clip, data, size, false, swf::String(swf::Allocator<char>(Context()))});
    return true;
}

bool PlatformPlayer::DeliverImage(uint32_t clip, const char* name, const uint8_t* data, std::size_t size) {
    if (stopped || dying_) {
        return false;
    }
    // A JPEG starts with the bytes FF D8. The size is tested first so that neither byte is read
    // past the end. Other data is reported as taken, though nothing is queued for it.
    if (size < 2 || data[0] != 0xFF || data[1] != 0xD8) {
        return true;  // no image kind this core decodes: the clip keeps what it shows
    }
    swf::String texture(name != nullptr ? name : "", swf::Allocator<char>(Context()));
    for (PendingLoad& pending : pendingLoads_) {
        if (pending.clip == clip) {
            pending.name = texture;  // may throw: nothing is changed before it
            pending.data = data;
            pending.size = size;
            pending.image = true;
            return true;
        }
    }
    if (pendingLoads_.size() >= MaxPendingLoads) {
        return false;
    }
    pendingLoads_.push_back(PendingLoad{clip, data, size, true, texture});
    return true;
}

void PlatformPlayer::ApplyPendingLoads() {
    swf::Vector<PendingLoad> loads{swf::Allocator<PendingLoad>(Context())};
    // Works on a private list, so loads delivered while these are applied wait for the next call.
    // It is not changed afterwards, which keeps the load pointers in the targets valid.
    loads.swap(pendingLoads_);
    if (root_ == nullptr) {
        return;
    }
    // One walk of the display tree finds every target. A load replaces only
    // its clip's content, which lies deeper: applied deepest first, no
    // target found is freed by a load before its own.
    struct Target {
        ScriptThread* thread;
        std::size_t depth;
        const PendingLoad* load;
    };
    swf::Vector<Target> targets{swf::Allocator<Target>(Context())};
    swf::Vector<std::pair<ScriptThread*, std::size_t>> walk{
        swf::Allocator<std::pair<ScriptThread*, std::size_t>>(Context())};
    walk.emplace_back(root_, 0);
    // The queue has one entry per clip, so the walk can stop once every load has found its
    // timeline. A load whose clip is gone finds none and is dropped.
    while (!walk.empty() && targets.size() < loads.size()) {
        const auto [thread, depth] = walk.back();
        walk.pop_back();
        ++threadsWalked_;
        for (const PendingLoad& load : loads) {
            if (load.clip == thread->Serial()) {
                targets.push_back(Target{thread, depth, &load});
            }
        }
        for (SObject* o : thread->DisplayList()) {
            if (o->thread != nullptr) {
                walk.emplace_back(o->thread, depth + 1);
            }
        }
    }
    // Depth here is the level in the tree, not the display depth. If a clip at level 1 and its
    // child at level 2 both have loads, the child is done first; the other way round, replacing
    // the parent would free the child that is still to be visited.
    std::stable_sort(targets.begin(), targets.end(),
                     [](const Target& a, const Target& b) { return a.depth > b.depth; });
    for (const Target& target : targets) {
        if (target.load->image) {
            ShowImage(target.thread, *target.load);
            continue;
        }
        swf::MovieHeader header;
        // Data without a readable header is skipped, and the clip keeps what it shows.
        if (!swf::ReadMovieHeader(target.load->data, target.load->size, header)) {
            continue;
        }
        // The tags start right after the header, and its size is passed on as their offset in the
        // file. A fresh movie serial keeps the ids of this movie's characters apart from those of
        // other movies.
        target.thread->Replace(target.load->data + header.size, target.load->size - header.size, header.size,
                               ++movieSerial_, header.frameCount);
    }
}

// Decodes to four bytes a pixel. False means that rgba, width and height must not be used; the
// error has then been reported through NotifyError.
bool PlatformPlayer::DecodeJpeg(const uint8_t* data, std::size_t size, swf::Vector<uint8_t>& rgba, uint32_t& width,
                                uint32_t& height) {
    std::vector<uint8_t> rgb;
    jpegDecodeFailed = false;
    // A failed decode (error 9 while decoding) runs once more; this core
    // keeps no bitmap cache to free in between.
    for (int attempt = 0; attempt < 2 && !stopped; ++attempt) {
        bool outOfMemory = false;
        decodingJpeg = true;
        // The size is compared before it is cast, as a longer buffer would otherwise be cut to its
        // low 32 bits.
        const bool decoded = size <= UINT32_MAX &&
                             VornJpegDecodeRGB(data, uint32_t(size), MaxImageSide, rgb, width, height, outOfMemory);
        if (!decoded) {
            // Reported while decodingJpeg is still set, so the error counts as one of decoding. If
            // jpegDecodeFailed is not set by then, the loop below ends without a second try.
            NotifyError(outOfMemory ? 1 : 9);
        }
        decodingJpeg = false;
        if (decoded) {
            // The width is widened before multiplying, so the product is not taken in 32 bits.
            // JPEG has no alpha, so each pixel becomes opaque: the bytes 10, 20, 30 turn into 10,
            // 20, 30, 255.
            rgba.resize(std::size_t(width) * height * 4);
            for (std::size_t i = 0, n = std::size_t(width) * height; i < n; ++i) {
                rgba[i * 4] = rgb[i * 3];
                rgba[i * 4 + 1] = rgb[i * 3 + 1];
                rgba[i * 4 + 2] = rgb[i * 3 + 2];
                rgba[i * 4 + 3] = 255;
            }
            return true;
        }
        if (!jpegDecodeFailed) {
            break;
        }
    }
    return false;
}

void PlatformPlayer::ShowImage(ScriptThread* clip, const PendingLoad& load) {
    swf::Vector<uint8_t> rgba{swf::Allocator<uint8_t>(Context())};
    uint32_t width = 0, height = 0;
    const bool decoded = DecodeJpeg(load.data, load.size, rgba, width, height);
    const uint32_t movie = ++movieSerial_;
    // The old content goes whether or not the decode worked, so a damaged image leaves the clip
    // empty. The new serial becomes the clip's movie, which ties the characters made below to its
    // content.
    clip->Replace(nullptr, 0, 0, movie, 1);
    if (!decoded || stopped) {
        return;
    }
    // The image's own characters: bitmap 1 and a rectangle of its size
    // filled with it (clipped, one texel a pixel), placed at depth 1. They go
    // with the clip's content. A character not yet in the dictionary is
    // freed here when memory runs out.
    struct Defining {
        uint32_t& slot;
        uint32_t was;
        ~Defining() { slot = was; }
    } defining{defining_, defining_};
    defining_ = movie;
    // Hands a character over to the dictionary. On false or an exception it has been freed
    // already, so the caller must not touch it again.
    const auto adopt = [this](swf::Character* character) {
        try {
            if (AddCharacter(character)) {
                return true;
            }
        } catch (...) {
            FreeCharacter(character);
            throw;
        }
        FreeCharacter(character);
        return false;
    };
    swf::BitmapCharacter* bitmap = nullptr;
    try {
        bitmap = swf::New<swf::BitmapCharacter>(Context(), 1);
        bitmap->pixels = static_cast<uint8_t*>(swf::Allocate(Context(), rgba.size()));
    } catch (...) {
        if (bitmap != nullptr) {
            FreeCharacter(bitmap);
        }
        throw;
    }
    bitmap->width = uint16_t(width);
    bitmap->height = uint16_t(height);
    std::memcpy(bitmap->pixels, rgba.data(), rgba.size());
    if (!adopt(bitmap)) {
        return;
    }
    // Acquired only once the dictionary holds the bitmap, so the failure paths above have no
    // texture to give back.
    bitmap->texture = PC_SI_AcquireTexture(Handle(), load.name.c_str(), nullptr);
    bitmap->textureBacked = true;
    swf::ShapeCharacter* shape = swf::New<swf::ShapeCharacter>(Context(), 2, Context());
    try {
        // For an image of 64 by 32 pixels the bounds are 1280 by 640 twips, while the mesh below
        // reaches 256 by 128 in quarter pixels. Both describe the same rectangle.
        shape->bounds = swf::Rect{0, int32_t(width * 20), 0, int32_t(height * 20)};
        swf::FillMesh fill(Context());
        fill.type = swf::FillBitmapClip;
        fill.bitmapId = 1;
        // One texel covers 20 twips, which is one pixel, so the image is shown at its own size.
        fill.matrix.a = 20;
        fill.matrix.d = 20;
        const float w = float(width * 4), h = float(height * 4);  // quarter pixels
        // Two triangles that share the diagonal from the origin to the far corner make up the
        // rectangle.
        for (const FI_Vertex v : {FI_Vertex{0, 0}, FI_Vertex{w, 0}, FI_Vertex{w, h}, FI_Vertex{0, 0},
                                  FI_Vertex{w, h}, FI_Vertex{0, h}}) {
            fill.triangles.push_back(v);
        }
        shape->fills.push_back(std::move(fill));
    } catch (...) {
        FreeCharacter(shape);
        throw;
    }
    if (!adopt(shape)) {
        return;
    }
    SObject* object = NewObject();
    if (object == nullptr) {
        return;
    }
    object->character = shape;
    object->depth = 1;
    clip->Place(object);
}

// A binary search, so liveThreads_ must stay sorted by rising serial. Null means the timeline is
// gone, which lets callers keep a serial where a pointer could dangle.
ScriptThread* PlatformPlayer::FindThread(uint32_t serial) const {
    auto it = std::lower_bound(liveThreads_.begin(), liveThreads_.end(), serial,
                               [](const ScriptThread* t, uint32_t s) { return t->Serial() < s; });
    return it != liveThreads_.end() && (*it)->Serial() == serial ? *it : nullptr;
}

void PlatformPlayer::ForgetThread(ScriptThread* thread) {
    auto it = std::lower_bound(liveThreads_.begin(), liveThreads_.end(), thread->Serial(),
                               [](const ScriptThread* t, uint32_t s) { return t->Serial() < s; });
    // The search may land on a neighbour when the thread is not listed, so the pointer is compared
    // before erasing; an unlisted thread changes nothing.
    if (it != liveThreads_.end() && *it == thread) {
        liveThreads_.erase(it);
    }
}

void PlatformPlayer::ReleaseMovie(uint32_t movie) {
    // Movie 0 is what empty content carries, as in UnloadMovie, and has no characters to free.
    if (movie == 0) {
        return;
    }
    dictionary_.RemoveMovie(movie, [this](swf::Character* character) { FreeCharacter(character); });
    for (const Export& e : exports_) {
        // The lookup keys are built from the export entries, so they have to go before the entries
        // themselves are erased below.
        if (e.movie == movie) exported_.erase(swf::CharacterDictionary::Key(e.movie, e.id));
    }
    exports_.erase(std::remove_if(exports_.begin(), exports_.end(), [movie](const Export& e) { return e.movie == movie; }),
                   exports_.end());
}
