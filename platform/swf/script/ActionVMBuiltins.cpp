// The ActionVM's object side: members as scripts see them, conversions that
// look into objects, and the built-ins of the global object.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/swf/PlatformPlayer.h"
#include "platform/swf/ScriptThread.h"
#include "platform/swf/SystemCapabilities.h"
#include "platform/swf/script/ActionVM.h"
#include "platform/swf/script/Builtins.h"

namespace swf::script {

namespace {

// Property names by number; 22 has none.
const char* const kProperties[] = {
    "_x",           "_y",        "_xscale",       "_yscale",     "_currentframe", "_totalframes", "_alpha",
    "_visible",     "_width",    "_height",       "_rotation",   "_target",       "_framesloaded", "_name",
    "_droptarget",  "_url",      "_highquality",  "_focusrect",  "_soundbuftime", "_quality",     "_xmouse",
    "_ymouse",      nullptr,     "_blendMode",    "_veskDPSId",
};

// A canonical decimal array index ("0", "12"; not "012" or "-1"), or -1.
int64_t ArrayIndex(const char* name) {
    // A zero counts as an index only when it is the whole name: "0" is index 0, while "01" stays
    // an ordinary member name. The empty name fails the first test, since its terminator is below
    // '0'.
    if (name[0] < '0' || name[0] > '9' || (name[0] == '0' && name[1] != 0)) {
        return -1;
    }
    int64_t v = 0;
    for (const char* p = name; *p != 0; ++p) {
        // The bound on v is tested before the multiplication, so v stays below about ten times
        // MaxArrayLength and no run of digits, however long, can overflow it.
        if (*p < '0' || *p > '9' || v > int64_t(ActionVM::MaxArrayLength)) {
            return -1;
        }
        v = v * 10 + (*p - '0');
    }
    // The largest index is 1048575. The name "1048576" gives -1, and GetMember and SetMember then
    // treat it as a plain member name, not as an element.
    return v < int64_t(ActionVM::MaxArrayLength) ? v : -1;
}

// Code points of UTF-8 text.
std::size_t Characters(const char* s, std::size_t length) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < length; ++i) {
        // Continuation bytes have the form 10xxxxxx; counting the other bytes counts the
        // characters. "aéb" is four bytes and gives 3. The text is not validated here.
        n += (uint8_t(s[i]) & 0xC0) != 0x80;
    }
    return n;
}
std::size_t Characters(const String& s) { return Characters(s.data(), s.size()); }

// Byte offset of the index-th character (or the end).
std::size_t ByteAt(const String& s, std::size_t index) {
    std::size_t i = 0, n = 0;
    // Each round steps over one lead byte and then over its continuation bytes, so the result lies
    // on a character boundary. For "aéb", index 1 gives byte 1 and index 2 gives byte 3; an index
    // past the last character gives the size.
    while (i < s.size() && n < index) {
        ++i;
        while (i < s.size() && (uint8_t(s[i]) & 0xC0) == 0x80) {
            ++i;
        }
        ++n;
    }
    return i;
}

// Truncation goes towards zero, so -1.7 becomes -1. NaN becomes 0, which is how a missing numeric
// argument turns into 0 in the string methods. Infinities pass through unchanged.
double Integer(double d) { return std::isnan(d) ? 0 : std::trunc(d); }

// The first place of needle in text at or after from, or npos; linear in
// both (a naive search of "aaa...ab" in "aaa...a" is quadratic).
std::size_t FindText(const String& text, const String& needle, std::size_t from) {
    // The table built below takes its memory from the same context as the searched string.
    void* context = text.get_allocator().context;
    const std::size_t n = needle.size();
    // Must come before the memchr call below, where text.size() - from would wrap around for a
    // start past the end.
    if (from > text.size()) {
        return String::npos;
    }
    // An empty needle matches right where the search starts, and needle[0] is not read for it.
    if (n == 0) {
        return from;
    }
    // A single byte needs no border table, so the common one-character separator costs no
    // allocation.
    if (n == 1) {
        const void* at = std::memchr(text.data() + from, needle[0], text.size() - from);
        return at == nullptr ? String::npos : std::size_t(static_cast<const char*>(at) - text.data());
    }
    // Knuth-Morris-Pratt: fail[i] is the longest proper border of needle[0..i].
    Vector<uint32_t> fail(n, 0, Allocator<uint32_t>(context));
    // k is the length of the border carried over from the previous position; on a mismatch it
    // falls back to the next shorter border. For "aab" the table becomes 0, 1, 0.
    for (std::size_t i = 1, k = 0; i < n; ++i) {
        while (k > 0 && needle[i] != needle[k]) {
            k = fail[k - 1];
        }
        if (needle[i] == needle[k]) {
            ++k;
        }
        fail[i] = uint32_t(k);
    }
    // i only moves forward, and a mismatch shortens k instead of rereading text. Finding "aab" in
    // "aaab": after two matches the third 'a' drops k from 2 to 1 and matches again to 2, then 'b'
    // completes it at i = 3, giving 3 + 1 - 3 = 1.
    for (std::size_t i = from, k = 0; i < text.size(); ++i) {
        while (k > 0 && text[i] != needle[k]) {
            k = fail[k - 1];
        }
        if (text[i] == needle[k]) {
            ++k;
        }
        if (k == n) {
            return i + 1 - n;
        }
    }
    return String::npos;
}

}  // namespace

// The result is the position in kProperties, which is the property number GetClipProperty and
// SetClipProperty of the player receive, so the order of that table must not change. The
// comparison is case-sensitive.
int ClipPropertyIndex(const char* name) {
    // Ordinary member names leave here without a scan of the table; every entry in it begins with
    // an underscore.
    if (name[0] != '_') {
        return -1;
    }
    for (int i = 0; i < int(sizeof kProperties / sizeof kProperties[0]); ++i) {
        // The null test is needed for the unnamed slot 22, which strcmp could not take.
        if (kProperties[i] != nullptr && std::strcmp(kProperties[i], name) == 0) {
            return i;
        }
    }
    return -1;
}

// Builds the object graph that scripts start from. global_ doubles as the "already done" mark, so
// repeated calls return at once; KeyEvent and MouseEvent rely on that and call this first, because
// key_ and mouse_ are null until it has run.
void ActionVM::InitGlobals() {
    if (global_ != nullptr) {
        return;
    }
    // Comes first because the global object and the prototypes below are created with it as their
    // own prototype.
    objectProto_ = heap_.New(ObjectKind::Object);
    RetainObject(objectProto_);
    global_ = heap_.New(ObjectKind::Object, objectProto_);
    RetainObject(global_);
    // Everything below hangs off the global object, which the VM counts.
    const auto hold = [this](ScriptObject* o, const char* name, ScriptObject* in) {
        // New objects start with a count of 0. Storing the object as a member of another one is
        // what holds it, so it must be attached here before anything could release it.
        in->Set(name, Value(o));
        return o;
    };
    // This prototype is not stored under any name here, so the explicit retain is the VM's own
    // hold on it.
    functionProto_ = heap_.New(ObjectKind::Object, objectProto_);
    RetainObject(functionProto_);
    ScriptObject* object = hold(NewNative(BuiltinObject), "Object", global_);
    object->Set("prototype", Value(objectProto_));
    AddMethod(objectProto_, "toString", BuiltinObjectToString);
    AddMethod(objectProto_, "valueOf", BuiltinObjectValueOf);
    AddMethod(objectProto_, "hasOwnProperty", BuiltinHasOwnProperty);

    ScriptObject* array = hold(NewNative(BuiltinArray), "Array", global_);
    arrayProto_ = heap_.New(ObjectKind::Object, objectProto_);
    array->Set("prototype", Value(arrayProto_));
    AddMethod(arrayProto_, "push", BuiltinArrayPush);
    AddMethod(arrayProto_, "pop", BuiltinArrayPop);
    AddMethod(arrayProto_, "join", BuiltinArrayJoin);
    AddMethod(arrayProto_, "slice", BuiltinArraySlice);
    AddMethod(arrayProto_, "splice", BuiltinArraySplice);
    AddMethod(arrayProto_, "sort", BuiltinArraySort);
    AddMethod(arrayProto_, "toString", BuiltinArrayToString);
    // Sort tests these as bits, so scripts can combine them: DESCENDING | NUMERIC is 18 and sorts
    // numbers from high to low. A value changed here must be changed in Sort too.
    array->Set("CASEINSENSITIVE", Number(1));
    array->Set("DESCENDING", Number(2));
    array->Set("NUMERIC", Number(16));

    // String values have no object of their own; GetMember looks their methods up directly in this
    // prototype. It has no name in the global object either, hence the retain.
    stringProto_ = heap_.New(ObjectKind::Object, objectProto_);
    RetainObject(stringProto_);
    AddMethod(stringProto_, "charAt", BuiltinCharAt);
    AddMethod(stringProto_, "indexOf", BuiltinIndexOf);
    AddMethod(stringProto_, "substr", BuiltinSubstr);
    AddMethod(stringProto_, "split", BuiltinSplit);
    AddMethod(stringProto_, "toUpperCase", BuiltinToUpperCase);
    AddMethod(stringProto_, "toLowerCase", BuiltinToLowerCase);

    ScriptObject* math = hold(NewPlainObject(), "Math", global_);
    AddMethod(math, "floor", BuiltinFloor);
    AddMethod(math, "round", BuiltinRound);
    AddMethod(math, "abs", BuiltinAbs);
    AddMethod(math, "min", BuiltinMin);
    AddMethod(math, "max", BuiltinMax);
    AddMethod(math, "random", BuiltinRandom);
    math->Set("PI", Number(M_PI));
    AddMethod(global_, "getTimer", BuiltinGetTimer);
    AddMethod(global_, "setInterval", BuiltinSetInterval);
    AddMethod(global_, "clearInterval", BuiltinClearInterval);

    ScriptObject* clip = hold(NewPlainObject(), "MovieClip", global_);
    // Also kept by the VM itself, since own_ below is created on it and a script may assign
    // another object to MovieClip.prototype.
    clipProto_ = hold(NewPlainObject(), "prototype", clip);
    RetainObject(clipProto_);
    AddMethod(clipProto_, "play", BuiltinPlay);
    AddMethod(clipProto_, "stop", BuiltinStop);
    AddMethod(clipProto_, "gotoAndPlay", BuiltinGotoAndPlay);
    AddMethod(clipProto_, "gotoAndStop", BuiltinGotoAndStop);
    AddMethod(clipProto_, "nextFrame", BuiltinNextFrame);
    AddMethod(clipProto_, "prevFrame", BuiltinPrevFrame);
    AddMethod(clipProto_, "attachMovie", BuiltinAttachMovie);
    AddMethod(clipProto_, "createEmptyMovieClip", BuiltinCreateEmptyMovieClip);
    AddMethod(clipProto_, "removeMovieClip", BuiltinRemoveMovieClip);
    AddMethod(clipProto_, "loadMovie", BuiltinLoadMovie);
    AddMethod(clipProto_, "unloadMovie", BuiltinUnloadMovie);
    AddMethod(clipProto_, "hitTest", BuiltinHitTest);
    ScriptObject* text = hold(NewPlainObject(), "TextField", global_);
    textProto_ = hold(NewPlainObject(), "prototype", text);
    RetainObject(textProto_);

    // Key and Mouse are plain objects whose elements vector serves as the listener list. Because
    // their kind is not Array, GetMember and SetMember do not expose those entries to scripts as
    // indices.
    key_ = hold(NewPlainObject(), "Key", global_);
    RetainObject(key_);
    AddMethod(key_, "addListener", BuiltinKeyAddListener);
    AddMethod(key_, "removeListener", BuiltinKeyRemoveListener);
    AddMethod(key_, "getCode", BuiltinKeyGetCode);
    AddMethod(key_, "isDown", BuiltinKeyIsDown);
    mouse_ = hold(NewPlainObject(), "Mouse", global_);
    RetainObject(mouse_);
    AddMethod(mouse_, "addListener", BuiltinMouseAddListener);
    AddMethod(mouse_, "removeListener", BuiltinMouseRemoveListener);

    // The own timeline has the Clip kind but gets no ScriptThread here. GetMember and SetMember
    // test for that and then treat it as an object with plain variables.
    own_ = heap_.New(ObjectKind::Clip, clipProto_);
    RetainObject(own_);

    ScriptObject* vesk = hold(NewPlainObject(), "vesk", global_);
    ScriptObject* utils = hold(NewPlainObject(), "utils", vesk);
    AddMethod(utils, "Tween", BuiltinVeskTween);
    AddMethod(global_, "VeskTween", BuiltinVeskTweenDeprecated);
    ScriptObject* localizer = hold(NewPlainObject(), "Localizer", utils);
    AddMethod(localizer, "getText", BuiltinLocalizerGetText);
    // The tag on this otherwise plain object is what GetMember checks to pass missing members on
    // to the player.
    hold(NewPlainObject(), "ExtendedEvents", global_)->builtin = BuiltinExtendedEvents;
    ScriptObject* system = hold(NewPlainObject(), "System", global_);
    ScriptObject* capabilities = hold(NewPlainObject(), "capabilities", system);
    capabilities->Set("version", Text(SystemCapabilities().version));
    // The player fills in objects made above, so this has to stay at the end, when the global
    // object, the prototypes and both targets exist.
    if (player_ != nullptr) {
        player_->SetCapabilities(*this, capabilities);
        player_->RegisterNativeClasses(utils);
    }
}

// Strings are answered from their length or stringProto_, other non-objects give undefined, and
// objects go through the special members of their kind first. A case that breaks out of the switch
// continues with the general Lookup at the end; one that returns hides whatever the prototypes
// hold under that name.
ScriptValue ActionVM::GetMember(const ScriptValue& object, const char* name) {
    if (object.GetType() == ScriptValue::Type::String) {
        if (std::strcmp(name, "length") == 0) {
            const TextRef t = object.StringValue();
            // The length counts characters, so the whole text is scanned and charged. The result
            // of the charge can be ignored: when the budget is spent, Work itself marks the block
            // to end.
            WorkText(t.length);
            return Number(double(Characters(t.data, t.length)));
        }
        bool found = false;
        return Lookup(stringProto_, name, found);
    }
    if (!object.IsObject()) {
        return Undefined();
    }
    ScriptObject* o = object.AsObject();
    switch (o->kind) {
        case ObjectKind::Array: {
            const int64_t index = ArrayIndex(name);
            // An index never reaches the named members or the prototypes: past the end it is
            // simply undefined.
            if (index >= 0) {
                if (std::size_t(index) < o->elements.size()) {
                    return o->elements[std::size_t(index)];
                }
                return Undefined();
            }
            if (std::strcmp(name, "length") == 0) {
                return Number(double(o->elements.size()));
            }
            break;
        }
        case ObjectKind::Clip: {
            // For a clip the order decides who wins: its own variables, then named children on the
            // display list, then the numbered properties, then _parent and _root, and last the
            // prototypes. A variable therefore hides a child of the same name.
            if (const ScriptValue* v = o->Find(name)) {
                return *v;
            }
            ScriptThread* thread = o->clip;
            if (thread == nullptr || player_ == nullptr) {
                break;
            }
            // The name search walks the children, so it is charged before it starts, at one unit
            // per eight: 80 children cost 10 units and fewer than eight cost nothing extra.
            if (!Work(thread->DisplayList().size() / 8)) {
                return Undefined();
            }
            for (SObject* child : thread->DisplayList()) {
                if (!child->name.empty() && std::strcmp(child->name.c_str(), name) == 0) {
                    // Only children that scripts can address are returned: those with a thread
                    // become clip objects, edit texts become text objects. Any other child with
                    // this name is passed over and the search goes on.
                    if (child->thread != nullptr) {
                        return Value(ClipObject(child->thread));
                    }
                    if (child->character != nullptr && child->character->kind == swf::CharacterKind::EditText) {
                        return Value(TextObject(child));
                    }
                }
            }
            const int property = ClipPropertyIndex(name);
            if (property >= 0) {
                return player_->GetClipProperty(*this, thread, property);
            }
            // These two are not in kProperties, since they give objects and not player properties.
            // The parent of a clip without one is undefined.
            if (std::strcmp(name, "_parent") == 0) {
                return thread->parent != nullptr ? Value(ClipObject(thread->parent)) : Undefined();
            }
            if (std::strcmp(name, "_root") == 0) {
                return Value(ClipObject(player_->Root()));
            }
            break;
        }
        case ObjectKind::TextField:
            if (o->text != nullptr && std::strcmp(name, "text") == 0) {
                // Text set at run time wins over the text the character was defined with; hasText
                // tells them apart, so a field deliberately set to "" does not fall back to its
                // initial text. Without either the result is empty.
                return Text(o->text->hasText ? o->text->text.c_str()
                            : o->text->character != nullptr
                                ? static_cast<const swf::EditTextCharacter*>(o->text->character)->text.c_str()
                                : "");
            }
            break;
        case ObjectKind::Function:
            if (std::strcmp(name, "prototype") == 0 && o->Find(name) == nullptr) {
                // Made when first asked for: most functions never construct.
                ScriptObject* p = NewPlainObject();
                // Stored on the function, so later requests get the same object and members a
                // script adds to it are kept. The Lookup after the switch then finds it like any
                // other member.
                o->Set("prototype", Value(p));
            }
            break;
        default:
            break;
    }
    bool found = false;
    ScriptValue v = Lookup(o, name, found);
    // Asked after the ordinary lookup, so members already set on the object, or inherited such as
    // toString, are answered without involving the player.
    if (!found && o->builtin == BuiltinExtendedEvents && player_ != nullptr) {
        // The host object: a missing member enables the events and adds this one.
        return player_->ExtendedEventMember(*this, o, name);
    }
    return v;
}

// Assigning to a member of a non-object is silently ignored. For objects, elements, length, clip
// properties and a field's text are handled by kind, and what remains is stored as a plain member.
void ActionVM::SetMember(const ScriptValue& object, const char* name, ScriptValue value) {
    if (!object.IsObject()) {
        return;
    }
    ScriptObject* o = object.AsObject();
    switch (o->kind) {
        case ObjectKind::Array: {
            const int64_t index = ArrayIndex(name);
            if (index >= 0) {
                // Writing past the end fills the gap with undefined. Only the growth is charged,
                // one unit per 16 elements: index 99 on an array of 3 costs 97 / 16 = 6 units.
                // ArrayIndex has already bounded the index, which bounds the allocation.
                if (std::size_t(index) >= o->elements.size()) {
                    if (!Work((std::size_t(index) + 1 - o->elements.size()) / 16)) {
                        return;
                    }
                    o->elements.resize(std::size_t(index) + 1, Undefined());
                }
                o->elements[std::size_t(index)] = std::move(value);
                return;
            }
            if (std::strcmp(name, "length") == 0) {
                const double n = ToNumber(value);
                // NaN and negative values fail the first comparison, and too large ones the
                // second; the length then stays as it was and nothing is charged. A fraction is
                // cut off, so 2.9 gives a length of 2.
                if (n >= 0 && n < double(MaxArrayLength) && Work(std::size_t(n) / 16)) {
                    o->elements.resize(std::size_t(n), Undefined());
                }
                return;
            }
            break;
        }
        case ObjectKind::Clip:
            if (o->clip != nullptr && player_ != nullptr) {
                // Numbered properties go to the player and are not stored as members; a stored
                // copy would be found first by GetMember and hide the live value. Without a thread
                // or a player there is nothing live, and the name becomes a plain member.
                const int property = ClipPropertyIndex(name);
                if (property >= 0) {
                    player_->SetClipProperty(*this, o->clip, property, value);
                    return;
                }
            }
            break;
        case ObjectKind::TextField:
            if (o->text != nullptr && std::strcmp(name, "text") == 0) {
                // hasText must be set together with the text, or GetMember would go on returning
                // the character's initial text. The player is told afterwards, so it receives the
                // converted new text.
                o->text->text = ToText(value);
                o->text->hasText = true;
                if (player_ != nullptr) {
                    player_->WriteTextVariable(o->text, o->text->text);
                }
                return;
            }
            break;
        default:
            break;
    }
    // Reached after the special members above, so the read-only mark governs plain members and not
    // elements, length or clip properties.
    if (o->IsReadOnly(name)) {
        return;  // a script's assignment of a read-only member does nothing
    }
    o->Set(name, std::move(value));
}

// depth counts how many arrays are being joined around this value. JoinInto passes it on increased
// by one, which is what stops arrays that contain themselves.
String ActionVM::ToText(const ScriptValue& value, int depth) {
    if (!value.IsObject()) {
        return value.ToString();
    }
    ScriptObject* o = value.AsObject();
    String out{Allocator<char>(context_)};
    switch (o->kind) {
        case ObjectKind::Array:
            JoinInto(out, o, String(",", Allocator<char>(context_)), depth);
            return out;
        case ObjectKind::Clip: {
            out = "_level0";
            String path{Allocator<char>(context_)};
            int hops = 0;
            // The walk goes from the clip outwards and inserts each name in front: for b inside a
            // the path grows from ".b" to ".a.b", giving "_level0.a.b". A thread without an owner
            // ends it and adds no name, and 64 hops are the upper limit.
            for (ScriptThread* t = o->clip; t != nullptr && t->Owner() != nullptr && hops < 64; t = t->parent, ++hops) {
                path.insert(0, t->Owner()->name);
                path.insert(0, ".");
            }
            out += path;
            return out;
        }
        case ObjectKind::TextField:
            return GetMember(value, "text").ToString();
        case ObjectKind::Function:
        case ObjectKind::Native:
            out = "[type Function]";
            return out;
        default: {
            // A toString of the object's own (middleware objects have one).
            const ScriptValue f = GetMember(value, "toString");
            // The built-in toString is skipped, because calling it would yield just the text
            // below. From depth 8 on, objects inside nested arrays get that fixed text too,
            // without running script code.
            if (f.IsObject() && !(f.AsObject()->kind == ObjectKind::Native &&
                                  f.AsObject()->builtin == BuiltinObjectToString) && depth < 8) {
                const ScriptValue r = Call(f, value, nullptr, 0);
                // An object returned by a script's toString is not converted again; the fixed text
                // is used, which avoids another round of conversion.
                if (!r.IsObject()) {
                    return r.ToString();
                }
            }
            out = "[object Object]";
            return out;
        }
    }
}

void ActionVM::JoinInto(String& out, ScriptObject* array, const String& separator, int depth) {
    // Nesting is bounded (an array may hold itself) and so is the work: an
    // array held twice in each of its elements is walked element by element
    // against the budget, never 2^depth times for free.
    if (depth >= 32) {
        // What has been joined so far stays in out; a deeper array simply adds nothing.
        return;
    }
    const ScriptValue keep = Value(array);  // a toString below may drop every other reference
    // The size is read again in each round, because ToText can run a script's toString that
    // shortens or extends this very array.
    for (std::size_t i = 0; i < array->elements.size(); ++i) {
        // Every element costs a unit even when its text is empty, so a long array of undefined is
        // not free. The length test here covers what earlier rounds appended.
        if (!Work(1 + separator.size() / TextPerUnit) || !FitsString(out.size())) {
            return;
        }
        if (i > 0) {
            out += separator;
        }
        // A copy, not a reference: script code run by ToText may resize the vector under it.
        const ScriptValue e = array->elements[i];
        // Undefined and null add no text but keep their separator, so "a", undefined, "b" join to
        // "a,,b".
        if (e.GetType() != ScriptValue::Type::Undefined && e.GetType() != ScriptValue::Type::Null) {
            const String text = ToText(e, depth + 1);
            if (!WorkText(text.size())) {
                return;
            }
            out += text;
        }
    }
    // Covers the last element, which no further round of the loop would check. Callers learn of a
    // failure from abort_, not from a return value.
    FitsString(out.size());
}

double ActionVM::ToNumber(const ScriptValue& value) {
    if (value.IsObject()) {
        // Goes through the object's valueOf or its text, so this can run script code. An array
        // holding just the string "5" is converted by way of the text "5".
        return ToPrimitive(value).ToNumber();
    }
    return value.ToNumber();
}

ScriptValue ActionVM::ToPrimitive(const ScriptValue& value) {
    if (!value.IsObject()) {
        return value;
    }
    // valueOf first; Object.prototype's gives the object itself, so most
    // objects go on to their text (arrays join, clips give their path).
    const ScriptValue f = GetMember(value, "valueOf");
    // Object.prototype's valueOf is recognised by its number and not called, since its result
    // would be the object itself and be rejected below anyway.
    if (IsCallableValue(f) && !(f.AsObject()->kind == ObjectKind::Native && f.AsObject()->builtin == BuiltinObjectValueOf)) {
        ScriptValue r = Call(f, value, nullptr, 0);
        // A valueOf that gives an object yields no primitive, so the text is used instead. The
        // result of this method is therefore never an object.
        if (!r.IsObject()) {
            return r;
        }
    }
    const String text = ToText(value);
    return ScriptValue::Text(context_, text.data(), text.size());
}

// Without a player the clock stands at 0, so getTimer gives 0 and new intervals count from there.
uint32_t ActionVM::Now() const { return player_ != nullptr ? player_->TimerMs() : 0; }

double ActionVM::Random() {
    // xorshift32 from the instance's seed: the same seed, the same draws.
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    // The state runs through the non-zero 32-bit values, so the result is at least 0 and below 1.
    // Zero would map to itself for good, which is why SetSeed replaces it with 1. From seed 1 the
    // state becomes 270369, and the draw is 270368 / 4294967296, about 0.000063.
    return double(seed_ - 1) / 4294967296.0;
}

void ActionVM::RunIntervals(uint32_t now) {
    // Each due interval runs once this step; one set or cleared meanwhile waits.
    Vector<uint32_t> due{Allocator<uint32_t>(context_)};
    for (const Interval& i : intervals_) {
        // The signed difference keeps working when the 32-bit clock wraps: due at 0xFFFFFFF0 and
        // now at 0x10 gives 32, so it is due. This holds while the two are less than 2^31 ms
        // apart, which the cap on periods in setInterval respects.
        if (int32_t(now - i.due) >= 0) {
            due.push_back(i.id);
        }
    }
    // Ids are collected first and looked up again here, because a called function may add or
    // remove intervals and so move or invalidate entries of the vector.
    for (const uint32_t id : due) {
        auto it = std::find_if(intervals_.begin(), intervals_.end(), [id](const Interval& i) { return i.id == id; });
        // Cleared by a function that ran earlier in this same loop.
        if (it == intervals_.end()) {
            continue;
        }
        // The next time is counted from now and not from the missed one, so a late step does not
        // cause a burst of calls to catch up. It is set before the call, while the iterator is
        // still valid.
        it->due = now + std::max<uint32_t>(it->period, 1);
        // Function, this and arguments are copied out because the call may clear its own interval
        // or make the vector reallocate, and they have to live until it returns.
        ScriptValue function = it->function;
        const ScriptValue self = it->self;
        const Vector<ScriptValue> args = it->args;
        // Intervals set as object and method name look the method up at each run, so a method
        // replaced in the meantime takes effect.
        if (function.GetType() == ScriptValue::Type::String) {
            function = GetMember(self, function.StringValue().c_str());
        }
        Call(function, self, args.data(), args.size());
    }
}

void ActionVM::KeyEvent(int code, bool down) {
    InitGlobals();
    // Updated on release as well as on press, and also for codes outside the table below.
    lastKey_ = code;
    if (code >= 0 && code < 256) {
        if (down) {
            // One bit per key: code 37 is bit 5 of byte 4. Codes outside 0 to 255 have no bit, but
            // their listeners are still called.
            keysDown_[code >> 3] |= uint8_t(1u << (code & 7));
        } else {
            keysDown_[code >> 3] &= uint8_t(~(1u << (code & 7)));
        }
    }
    const Vector<ScriptValue> listeners = key_->elements;  // a handler may change the list
    for (const ScriptValue& l : listeners) {
        // AddListener admits only objects, so AsObject gives one here. Listeners without this
        // handler are skipped by CallMember.
        CallMember(l.AsObject(), down ? "onKeyDown" : "onKeyUp");
    }
}

void ActionVM::MouseEvent(const char* handler) {
    InitGlobals();
    // Copied for the same reason as in KeyEvent: a handler may add or remove listeners while the
    // list is walked.
    const Vector<ScriptValue> listeners = mouse_->elements;
    for (const ScriptValue& l : listeners) {
        CallMember(l.AsObject(), handler);
    }
}

// Accepts sort(), sort(function), sort(function, flags) and sort(flags). The array itself is
// sorted and returned.
ScriptValue ActionVM::Sort(ScriptObject* array, const ScriptValue* args, std::size_t count) {
    ScriptValue compare = Undefined();
    int flags = 0;
    if (count > 0 && IsCallableValue(args[0])) {
        compare = args[0];
        if (count > 1) {
            flags = int(Integer(ToNumber(args[1])));
        }
    } else if (count > 0) {
        flags = int(Integer(ToNumber(args[0])));
    }
    // Sorting works on a copy, since the comparison can run script code that changes the array.
    // The array is written once, at the end.
    Vector<ScriptValue> items = array->elements;
    const auto less = [&](const ScriptValue& a, const ScriptValue& b) {
        // Each comparison is work; once the budget is spent the rest compare equal.
        if (!Work(1)) {
            return false;
        }
        bool r;
        // A script function decides by sign: a negative result puts the first argument first. It
        // takes precedence over the NUMERIC and CASEINSENSITIVE flags, while DESCENDING still
        // applies through takeRight below.
        if (compare.IsObject()) {
            const ScriptValue pair[2] = {a, b};
            r = ToNumber(Call(compare, Undefined(), pair, 2)) < 0;
        } else if (flags & 16) {
            // NaN compares as not less either way, so such elements count as equal to whatever
            // they are compared with.
            r = ToNumber(a) < ToNumber(b);
        } else {
            String x = ToText(a), y = ToText(b);
            // Charges the conversion and comparison of both texts. This comparison still finishes;
            // once the budget is spent, the next ones return at the top.
            WorkText(x.size() + y.size());
            if (flags & 1) {
                for (char& c : x) c = char(std::tolower(uint8_t(c)));
                for (char& c : y) c = char(std::tolower(uint8_t(c)));
            }
            // The default order is that of text, so "10" comes before "9" unless NUMERIC is given.
            r = x < y;
        }
        return r;
    };
    // A merge sort: a comparator that contradicts itself still ends in bounds.
    Vector<ScriptValue> tmp{Allocator<ScriptValue>(context_)};
    tmp.resize(items.size(), Undefined());
    // Sorted runs double in length with each pass. The bounds are clipped to the size: with 5
    // elements and width 4, the left run is 0 to 4 and the right one 4 to 5.
    for (std::size_t width = 1; width < items.size(); width *= 2) {
        for (std::size_t lo = 0; lo < items.size(); lo += 2 * width) {
            const std::size_t mid = std::min(lo + width, items.size()), hi = std::min(lo + 2 * width, items.size());
            std::size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) {
                // The right element is taken only when it is strictly ahead, so equal elements
                // keep their order. Descending swaps the operands and does not negate the result,
                // because negation would treat equal elements as out of order.
                const bool takeRight = (flags & 2) ? less(items[i], items[j]) : less(items[j], items[i]);
                tmp[k++] = takeRight ? items[j++] : items[i++];
            }
            while (i < mid) tmp[k++] = items[i++];
            while (j < hi) tmp[k++] = items[j++];
        }
        // After each pass the merged data is in tmp; the swap makes it the input of the next one,
        // so the result is in items when the loop ends.
        items.swap(tmp);
    }
    if (abort_ != Result::Done) {
        return Undefined();  // the block ends; the array stays as it was
    }
    // Replaces the contents as a whole, so anything a comparison function did to the array
    // meanwhile is overwritten.
    array->elements = std::move(items);
    return Value(array);
}

bool ActionVM::IsCallableValue(const ScriptValue& v) {
    return v.IsObject() && (v.AsObject()->kind == ObjectKind::Function || v.AsObject()->kind == ObjectKind::Native);
}

// One switch runs all native functions, selected by the function's builtin number. Arguments may
// be missing and this may be anything, so each case checks what it needs; most give undefined when
// this has the wrong kind.
ScriptValue ActionVM::CallBuiltin(ScriptObject* f, const ScriptValue& self, const ScriptValue* args, std::size_t count,
                                  bool construct) {
    const ScriptValue undefined = Undefined();
    // Missing arguments read as undefined. The lambda returns a reference, so undefined has to be
    // a local of this call and not a temporary.
    const auto arg = [&](std::size_t i) -> const ScriptValue& { return i < count ? args[i] : undefined; };
    ScriptObject* selfObject = self.AsObject();
    // array and clip are null unless this has the matching kind. A clip object that has no thread
    // also leaves clip null.
    ScriptObject* array = selfObject != nullptr && selfObject->kind == ObjectKind::Array ? selfObject : nullptr;
    ScriptThread* clip = selfObject != nullptr && selfObject->kind == ObjectKind::Clip ? selfObject->clip : nullptr;
    switch (f->builtin) {
        case BuiltinObject:
            return Value(NewPlainObject());
        case BuiltinArray: {
            ScriptObject* a = NewArray();
            // NewArray gives an object with a count of 0; wrapping it in a value at once holds it
            // while the rest of the case runs.
            const ScriptValue made = Value(a);
            // A single number is a length: Array(3) has three undefined elements. Array(2.5) or a
            // negative number gives an empty array, while Array("3") holds that one string.
            if (count == 1 && arg(0).GetType() == ScriptValue::Type::Number) {
                const double n = arg(0).NumberValue();
                if (n >= 0 && n < double(MaxArrayLength) && n == std::floor(n) && Work(std::size_t(n) / 16)) {
                    a->elements.resize(std::size_t(n), undefined);
                }
            } else {
                a->elements.assign(args, args + count);
            }
            return made;
        }
        case BuiltinObjectToString:
            return Text("[object Object]");
        case BuiltinObjectValueOf:
            return self;
        case BuiltinHasOwnProperty:
            // Asks the object directly and not through GetMember, so the question neither creates
            // a function's prototype nor reaches the player.
            return ScriptValue::Boolean(context_, selfObject != nullptr && selfObject->Find(ToText(arg(0)).c_str()) != nullptr);
        case BuiltinArrayPush:
            if (array != nullptr && Work(count / 16)) {
                // When the limit would be passed, none of the arguments is added, and the script
                // sees this in the unchanged length returned.
                if (array->elements.size() + count <= MaxArrayLength) {
                    array->elements.insert(array->elements.end(), args, args + count);
                }
                return Number(double(array->elements.size()));
            }
            return undefined;
        case BuiltinArrayPop:
            if (array != nullptr && !array->elements.empty()) {
                ScriptValue last = std::move(array->elements.back());
                array->elements.pop_back();
                return last;
            }
            return undefined;
        case BuiltinArrayJoin:
        case BuiltinArrayToString: {
            if (array == nullptr) {
                return undefined;
            }
            // toString shares this code but ignores its arguments and uses a comma, as does join
            // without an argument or with undefined.
            const String separator = f->builtin == BuiltinArrayJoin && count > 0 && arg(0).GetType() != ScriptValue::Type::Undefined
                                         ? ToText(arg(0))
                                         : String(",", Allocator<char>(context_));
            String out{Allocator<char>(context_)};
            JoinInto(out, array, separator, 0);
            // JoinInto may have stopped halfway; the partial text is dropped, since the block is
            // ending.
            if (abort_ != Result::Done) {
                return undefined;
            }
            return ScriptValue::Text(context_, out.data(), out.size());
        }
        case BuiltinArraySlice:
        case BuiltinArraySplice: {
            if (array == nullptr) {
                return undefined;
            }
            const double size = double(array->elements.size());
            // Negative positions count from the end, and the result is held between 0 and size.
            // With a size of 5, -2 gives 3, -9 gives 0 and 9 gives 5.
            const auto clampIndex = [size](double d) {
                d = Integer(d);
                return d < 0 ? std::max(0.0, size + d) : std::min(d, size);
            };
            const std::size_t start = std::size_t(clampIndex(ToNumber(arg(0))));
            // Each element copied or moved is a unit: what the call allocates
            // and copies, not a fraction of it.
            if (f->builtin == BuiltinArraySlice) {
                // The end is exclusive and defaults to the size. An end at or before the start
                // gives an empty array.
                const std::size_t end =
                    count > 1 && arg(1).GetType() != ScriptValue::Type::Undefined ? std::size_t(clampIndex(ToNumber(arg(1))))
                                                                                  : array->elements.size();
                if (!Work((end > start ? end - start : 0) + count)) {
                    return undefined;
                }
                ScriptObject* out = NewArray();
                const ScriptValue made = Value(out);
                if (end > start) {
                    out->elements.assign(array->elements.begin() + std::ptrdiff_t(start),
                                         array->elements.begin() + std::ptrdiff_t(end));
                }
                return made;
            }
            if (!Work(array->elements.size() - start + count)) {
                return undefined;
            }
            ScriptObject* out = NewArray();
            const ScriptValue made = Value(out);
            // Without a second argument everything from start on is removed. The number is limited
            // to what is there: with 5 elements and start 3, asking for 10 removes 2, and a
            // negative count removes none.
            const double wanted = count > 1 ? Integer(ToNumber(arg(1))) : size - double(start);
            const std::size_t removed = std::size_t(std::max(0.0, std::min(wanted, size - double(start))));
            // Past the limit the call changes nothing and returns an empty array.
            if (array->elements.size() - removed + (count > 2 ? count - 2 : 0) > MaxArrayLength) {
                return made;
            }
            // The removed elements are copied to the result before the erase destroys them.
            out->elements.assign(array->elements.begin() + std::ptrdiff_t(start),
                                 array->elements.begin() + std::ptrdiff_t(start + removed));
            array->elements.erase(array->elements.begin() + std::ptrdiff_t(start),
                                  array->elements.begin() + std::ptrdiff_t(start + removed));
            // Arguments from the third on take the place of the removed elements, in their given
            // order.
            if (count > 2) {
                array->elements.insert(array->elements.begin() + std::ptrdiff_t(start), args + 2, args + count);
            }
            return made;
        }
        case BuiltinArraySort:
            return array != nullptr ? Sort(array, args, count) : undefined;
        case BuiltinCharAt:
        case BuiltinIndexOf:
        case BuiltinSubstr:
        case BuiltinSplit:
        case BuiltinToUpperCase:
        case BuiltinToLowerCase: {
            // this is converted like any value, so these methods also work when borrowed for a
            // number or an array.
            const String s = ToText(self);
            // Every method copies or scans the text once: that is its work.
            if (!WorkText(s.size())) {
                return undefined;
            }
            // Positions that scripts pass and receive count characters; ByteAt and Characters
            // translate between them and byte offsets.
            const double length = double(Characters(s));
            switch (f->builtin) {
                case BuiltinCharAt: {
                    const double i = Integer(ToNumber(arg(0)));
                    if (i < 0 || i >= length) {
                        return Text("");
                    }
                    // The byte range from this character to the next covers all bytes of a
                    // multi-byte one: in "aéb", position 1 gives bytes 1 to 3.
                    const std::size_t a = ByteAt(s, std::size_t(i)), b = ByteAt(s, std::size_t(i) + 1);
                    return Text(s.substr(a, b - a).c_str());
                }
                case BuiltinIndexOf: {
                    const String needle = ToText(arg(0));
                    if (!WorkText(needle.size())) {
                        return undefined;
                    }
                    // A missing or NaN start becomes 0, a negative one is raised to 0 and a large
                    // one lowered to the length.
                    const double from = std::max(0.0, std::min(Integer(ToNumber(arg(1))), length));
                    const std::size_t at = FindText(s, needle, ByteAt(s, std::size_t(from)));
                    if (at == String::npos) {
                        return Number(-1);
                    }
                    // FindText gives a byte offset, which is turned back into characters: "a" in
                    // "éa" is found at byte 2 and reported as 1.
                    return Number(double(Characters(s.data(), at)));
                }
                case BuiltinSubstr: {
                    double start = Integer(ToNumber(arg(0)));
                    // Negative starts count from the end. "hello".substr(-3, 2) gets start 2 and n
                    // 2, hence bytes 2 to 4, "ll".
                    if (start < 0) {
                        start = std::max(0.0, length + start);
                    }
                    start = std::min(start, length);
                    // The second argument is a length and not an end position. It is cut to what
                    // remains after start, and negative lengths become 0.
                    const double n = count > 1 && arg(1).GetType() != ScriptValue::Type::Undefined
                                         ? std::max(0.0, std::min(Integer(ToNumber(arg(1))), length - start))
                                         : length - start;
                    const std::size_t a = ByteAt(s, std::size_t(start)), b = ByteAt(s, std::size_t(start + n));
                    return Text(s.substr(a, b - a).c_str());
                }
                case BuiltinSplit: {
                    ScriptObject* out = NewArray();
                    const ScriptValue made = Value(out);
                    // Without a separator the result is an array with the whole text as its single
                    // element.
                    if (count == 0 || arg(0).GetType() == ScriptValue::Type::Undefined) {
                        out->elements.push_back(Text(s.c_str()));
                        return made;
                    }
                    const String separator = ToText(arg(0));
                    if (!WorkText(separator.size())) {
                        return undefined;
                    }
                    // One element per character or piece, each a unit: an
                    // element is an allocation, not a byte of text.
                    if (separator.empty()) {
                        // The number of elements is known in advance here, so all of them are
                        // charged before the first is made.
                        if (!Work(std::min(Characters(s), MaxArrayLength))) {
                            return undefined;
                        }
                        // Each round takes a lead byte with its continuation bytes, so characters
                        // are not split. The text beyond MaxArrayLength elements is left out.
                        for (std::size_t i = 0; i < s.size() && out->elements.size() < MaxArrayLength;) {
                            std::size_t next = i + 1;
                            while (next < s.size() && (uint8_t(s[next]) & 0xC0) == 0x80) {
                                ++next;
                            }
                            out->elements.push_back(ScriptValue::Text(context_, s.data() + i, next - i));
                            i = next;
                        }
                        return made;
                    }
                    std::size_t pos = 0;
                    for (;;) {
                        if (!Work(1)) {
                            return undefined;
                        }
                        const std::size_t at = FindText(s, separator, pos);
                        const std::size_t end = at == String::npos ? s.size() : at;
                        // The piece may be empty: "a,,b" gives "a", "" and "b", and a text ending
                        // in the separator gives a final empty piece. The last round adds whatever
                        // follows the last separator.
                        out->elements.push_back(ScriptValue::Text(context_, s.data() + pos, end - pos));
                        if (at == String::npos || out->elements.size() >= MaxArrayLength) {
                            break;
                        }
                        pos = at + separator.size();
                    }
                    return made;
                }
                default: {
                    String out = s;
                    for (char& c : out) {
                        // Only ASCII letters change case. Bytes from 128 on belong to multi-byte
                        // characters and must stay as they are, or the UTF-8 would break.
                        if (uint8_t(c) < 128) {
                            c = char(f->builtin == BuiltinToUpperCase ? std::toupper(uint8_t(c)) : std::tolower(uint8_t(c)));
                        }
                    }
                    return Text(out.c_str());
                }
            }
        }
        case BuiltinFloor:
            return Number(std::floor(ToNumber(arg(0))));
        case BuiltinRound:
            // Halves round upwards, also below zero: 2.5 gives 3 and -2.5 gives -2.
            return Number(std::floor(ToNumber(arg(0)) + 0.5));
        case BuiltinAbs:
            return Number(std::fabs(ToNumber(arg(0))));
        case BuiltinMin:
        case BuiltinMax: {
            // Starting from the neutral infinity makes the first argument win; with no arguments
            // min gives Infinity and max -Infinity.
            double r = f->builtin == BuiltinMin ? INFINITY : -INFINITY;
            for (std::size_t i = 0; i < count; ++i) {
                const double d = ToNumber(args[i]);
                // Needs its own test, because std::min and std::max as called here would keep r
                // and lose the NaN. Arguments after it are not converted.
                if (std::isnan(d)) {
                    return Number(NAN);
                }
                r = f->builtin == BuiltinMin ? std::min(r, d) : std::max(r, d);
            }
            return Number(r);
        }
        case BuiltinRandom:
            return Number(Random());
        case BuiltinGetTimer:
            return Number(Now());
        case BuiltinSetInterval: {
            Interval i{nextInterval_, undefined, undefined, Vector<ScriptValue>(Allocator<ScriptValue>(context_)), 0, 0};
            std::size_t next = 0;
            // Two forms are accepted: a function, period and arguments, or an object, method name,
            // period and arguments. next becomes the position of the period, and anything after it
            // is passed on to the calls.
            if (IsCallableValue(arg(0))) {
                i.function = arg(0);
                next = 1;
            } else if (arg(0).IsObject() && count > 1) {
                i.self = arg(0);
                i.function = Text(ToText(arg(1)).c_str());
                next = 2;
            } else {
                return undefined;
            }
            const double period = ToNumber(arg(next));
            // NaN and negative periods become 0. The cap at 1e9 ms keeps the conversion to 32 bits
            // in range and the due time within the 2^31 ms that RunIntervals can compare.
            i.period = std::isnan(period) || period < 0 ? 0 : period > 1e9 ? 1000000000u : uint32_t(period);
            // At least 1 ms ahead, so an interval set by a running one is not due at the same
            // clock value.
            i.due = Now() + std::max<uint32_t>(i.period, 1);
            if (count > next + 1) {
                i.args.assign(args + next + 1, args + count);
            }
            // Caps the number of live intervals; a refused one gives undefined in place of an id.
            if (intervals_.size() >= 4096) {
                return undefined;
            }
            intervals_.push_back(std::move(i));
            return Number(nextInterval_++);
        }
        case BuiltinClearInterval: {
            const double id = ToNumber(arg(0));
            for (std::size_t i = 0; i < intervals_.size(); ++i) {
                // Compared as doubles, so NaN, fractions and unknown ids match nothing and the
                // call has no effect.
                if (double(intervals_[i].id) == id) {
                    // Moved out first, so that its function, this and arguments are released after
                    // the erase has finished and the vector is whole again.
                    Interval gone = std::move(intervals_[i]);
                    intervals_.erase(intervals_.begin() + std::ptrdiff_t(i));
                    break;
                }
            }
            return undefined;
        }
        case BuiltinPlay:
        case BuiltinStop:
        case BuiltinGotoAndPlay:
        case BuiltinGotoAndStop:
        case BuiltinNextFrame:
        case BuiltinPrevFrame:
            if (clip != nullptr && player_ != nullptr) {
                switch (f->builtin) {
                    // play and stop merely switch the flag and leave the clip on its current
                    // frame; the other cases move it.
                    case BuiltinPlay: clip->playing = true; break;
                    case BuiltinStop: clip->playing = false; break;
                    case BuiltinGotoAndPlay: Goto(clip, arg(0), true); break;
                    case BuiltinGotoAndStop: Goto(clip, arg(0), false); break;
                    case BuiltinNextFrame: player_->GotoFrame(clip, clip->Frame() + 1, false); break;
                    default: player_->GotoFrame(clip, clip->Frame() - 1, false); break;
                }
            }
            return undefined;
        case BuiltinAttachMovie:
        case BuiltinCreateEmptyMovieClip: {
            if (clip == nullptr || player_ == nullptr) {
                return undefined;
            }
            const bool attach = f->builtin == BuiltinAttachMovie;
            // createEmptyMovieClip takes name and depth, attachMovie has a symbol in front of
            // them, hence the shifted argument positions. The null symbol passed to AttachClip
            // marks the empty clip.
            const String symbol = attach ? ToText(arg(0)) : String(Allocator<char>(context_));
            const String name = ToText(arg(attach ? 1 : 0));
            const double depth = ToNumber(arg(attach ? 2 : 1));
            // Checked before the cast to 16 bits, where 70000 would turn into depth 4464. NaN
            // needs its own test because it passes both comparisons.
            if (std::isnan(depth) || depth < 0 || depth > 65535) {
                return undefined;
            }
            ScriptThread* made = player_->AttachClip(clip, attach ? symbol.c_str() : nullptr, name.c_str(), uint16_t(depth));
            return made != nullptr ? Value(ClipObject(made)) : undefined;
        }
        case BuiltinRemoveMovieClip:
            if (clip != nullptr && player_ != nullptr) {
                player_->RemoveClip(clip);
            }
            return undefined;
        case BuiltinLoadMovie:
            if (clip != nullptr && player_ != nullptr) {
                player_->LoadMovie(clip, ToText(arg(0)).c_str());
            }
            return undefined;
        case BuiltinUnloadMovie:
            if (clip != nullptr && player_ != nullptr) {
                player_->UnloadMovie(clip);
            }
            return undefined;
        case BuiltinHitTest: {
            if (clip == nullptr || player_ == nullptr) {
                return ScriptValue::Boolean(context_, false);
            }
            // With an object the question is whether two clips overlap, and an object that is no
            // live clip gives false. Otherwise the arguments are the x and y of a point.
            if (arg(0).IsObject()) {
                ScriptObject* other = arg(0).AsObject();
                return ScriptValue::Boolean(context_, other->kind == ObjectKind::Clip && other->clip != nullptr &&
                                                          player_->ClipsOverlap(clip, other->clip));
            }
            return ScriptValue::Boolean(context_, player_->HitTest(clip, ToNumber(arg(0)), ToNumber(arg(1))));
        }
        case BuiltinKeyAddListener:
        case BuiltinMouseAddListener:
        case BuiltinKeyRemoveListener:
        case BuiltinMouseRemoveListener: {
            // Key and Mouse share this code; the builtin number decides which list is meant, not
            // the object the method is called on.
            ScriptObject* list = f->builtin == BuiltinKeyAddListener || f->builtin == BuiltinKeyRemoveListener ? key_ : mouse_;
            if (!arg(0).IsObject()) {
                return ScriptValue::Boolean(context_, false);
            }
            // Listeners are matched by identity. An object added twice is kept once, so it is
            // called once per event and one removal is enough.
            auto it = std::find_if(list->elements.begin(), list->elements.end(),
                                   [&](const ScriptValue& v) { return v.AsObject() == arg(0).AsObject(); });
            if (f->builtin == BuiltinKeyAddListener || f->builtin == BuiltinMouseAddListener) {
                if (it == list->elements.end() && list->elements.size() < 4096) {
                    list->elements.push_back(arg(0));
                }
                return ScriptValue::Boolean(context_, true);
            }
            if (it == list->elements.end()) {
                return ScriptValue::Boolean(context_, false);
            }
            list->elements.erase(it);
            return ScriptValue::Boolean(context_, true);
        }
        case BuiltinKeyGetCode:
            return Number(lastKey_);
        case BuiltinKeyIsDown: {
            const double code = ToNumber(arg(0));
            // The range test comes first because it guards the conversion to int and the table
            // access; NaN fails it and reads as not pressed.
            const bool down = code >= 0 && code < 256 && (keysDown_[int(code) >> 3] & (1u << (int(code) & 7))) != 0;
            return ScriptValue::Boolean(context_, down);
        }
        case BuiltinNativeMethod:
            return player_ != nullptr ? player_->CallNativeMethod(*this, f, self, args, count) : undefined;
        case BuiltinEventAddListener:
        case BuiltinEventRemoveListener:
        case BuiltinVeskTween:
        case BuiltinVeskTweenDeprecated:
        case BuiltinTweenToString:
        case BuiltinTweenValueOf:
        case BuiltinLocalizerGetText: {
            if (player_ == nullptr) {
                return undefined;
            }
            // A tween is made on a new object; without new the call makes none
            // (it would bind the tween to whatever this is).
            ScriptValue made = undefined;
            if (f->builtin == BuiltinVeskTween || f->builtin == BuiltinVeskTweenDeprecated) {
                if (!construct) {
                    return undefined;
                }
                made = Value(NewPlainObject());
            }
            // For a tween the new object takes the place of this, so the player sets it up there.
            // The other functions get the caller's own this.
            const ScriptValue result = player_->VeskNative(*this, f, made.IsObject() ? made : self, args, count);
            // A constructor gives its new object whatever the player returned; the other functions
            // pass the player's result on.
            return made.IsObject() ? made : result;
        }
        case BuiltinNativeClass: {
            // Without new a native constructor does nothing.
            if (!construct || player_ == nullptr) {
                return undefined;
            }
            ScriptObject* o = NewPlainObject();
            // Holds the new object, whose count is still 0, while the player constructs it.
            const ScriptValue made = Value(o);
            player_->ConstructNative(*this, f->classIndex, o, args, count);
            return made;
        }
        default:
            return undefined;
    }
}

}  // namespace swf::script
