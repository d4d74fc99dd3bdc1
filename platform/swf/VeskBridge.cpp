// The middleware's objects inside the player's scripts: the extended events
// (native 2400), tweens (native 4002: vesk.utils.Tween and the older
// VeskTween), the localizer (native 4003: vesk.utils.Localizer.getText), the
// capabilities object and the version texts movies see.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/swf/ExtendedEvents.h"
#include "platform/swf/PlatformPlayer.h"
#include "platform/swf/PlatformText.h"
#include "platform/swf/SICallouts.h"
#include "platform/swf/script/Builtins.h"
#include "platform/swf/script/ScriptObject.h"

using swf::script::ActionVM;
using swf::script::ObjectKind;
using swf::script::ScriptObject;
using swf::script::ScriptValue;

// The native data of a tween object.
struct VeskTweenObject {
    void* element = nullptr;  // the clip's hidden element; null once the clip went
    ScriptThread* clip = nullptr;
    bool running = false;  // a looping tween the host made and this record has not ended
    swf::Vector<char16_t> elementName;  // zero-terminated
    swf::Vector<char16_t> property;
    bool keepRunning = false;  // a one-shot tween runs to its end without its object
    uint64_t serial = 0;       // order of making
    explicit VeskTweenObject(void* context)
        : elementName(swf::Allocator<char16_t>(context)), property(swf::Allocator<char16_t>(context)) {}
};

namespace {

constexpr std::size_t MaxLocalizerArguments = 64;

std::atomic<uint32_t> g_hiddenNames{0};

bool FiniteNumber(const ScriptValue& v) {
    return v.GetType() == ScriptValue::Type::Number && std::isfinite(v.NumberValue());
}

bool NonEmptyString(const ScriptValue& v) {
    return v.GetType() == ScriptValue::Type::String && !v.StringValue().empty();
}

swf::Vector<char16_t> Wide(void* context, const ScriptValue& v) {
    const swf::script::TextRef t = v.StringValue();
    return swf::Utf16Of(context, t.data, t.length);
}

}  // namespace

uint32_t PlatformPlayer::NextHiddenName() { return g_hiddenNames.fetch_add(1); }

ExtendedEvents* PlatformPlayer::Events() {
    if (events_ == nullptr) {
        events_ = swf::New<ExtendedEvents>(Context(), this);
    }
    return events_;
}

int PlatformPlayer::SendExtendedEvent(int count, const FI_Text* texts) {
    ExtendedEvents* events = nullptr;
    try {
        events = Events();
        return events->HandleExtendedEvent(count, texts);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

ScriptValue PlatformPlayer::ExtendedEventMember(ActionVM& vm, ScriptObject* host, const char* name) {
    ExtendedEvents* events = Events();
    // Selector 256 enables, then the name lookup adds the event.
    events->Enable();
    events->AddEvent(name);
    if (const ScriptValue* v = host->Find(name)) {
        return *v;
    }
    return vm.Undefined();
}

ScriptValue PlatformPlayer::VeskNative(ActionVM& vm, ScriptObject* function, const ScriptValue& self,
                                       const ScriptValue* args, std::size_t count) {
    const ScriptValue undefined = vm.Undefined();
    switch (function->builtin) {
        case swf::script::BuiltinEventAddListener:
        case swf::script::BuiltinEventRemoveListener: {
            if (events_ == nullptr || count < 1) {
                return ScriptValue::Boolean(Context(), false);
            }
            const bool add = function->builtin == swf::script::BuiltinEventAddListener;
            const bool done = add ? events_->AddListener(function->boundSerial, args[0])
                                  : events_->RemoveListener(function->boundSerial, args[0]);
            return ScriptValue::Boolean(Context(), done);
        }
        case swf::script::BuiltinTweenToString:
            return vm.Text("[object VeskTween]");
        case swf::script::BuiltinTweenValueOf:
            return self;
        case swf::script::BuiltinLocalizerGetText: {
            if (count < 1 || !NonEmptyString(args[0])) {
                return undefined;
            }
            const std::size_t taken = std::min(count - 1, MaxLocalizerArguments);
            const swf::Vector<char16_t> id = Wide(Context(), args[0]);
            swf::Vector<swf::Vector<char16_t>> texts{swf::Allocator<swf::Vector<char16_t>>(Context())};
            swf::Vector<const char16_t*> pointers{swf::Allocator<const char16_t*>(Context())};
            for (std::size_t i = 1; i <= taken; ++i) {
                if (args[i].GetType() != ScriptValue::Type::String) {
                    return undefined;
                }
                texts.push_back(Wide(Context(), args[i]));
            }
            for (const auto& t : texts) {
                pointers.push_back(t.data());
            }
            ReturnString out(this, swf::kTextUtf16);
            if (PC_SI_GetLocalizedText(Handle(), id.data(), int(pointers.size()), pointers.data(), out.Record()) != 1) {
                return undefined;
            }
            // Only a UTF-16 answer counts; anything else reads as empty.
            return out.Encoding() == 5 ? vm.Text(out.Utf8().c_str()) : vm.Text("");
        }
        case swf::script::BuiltinVeskTween:
        case swf::script::BuiltinVeskTweenDeprecated:
            break;
        default:
            return undefined;
    }
    // Construction (selector 0): the arguments in the order the class takes them.
    ScriptObject* object = self.AsObject();
    if (object == nullptr || count != 10) {
        return undefined;
    }
    const ScriptValue& target = args[0];
    const ScriptValue &property = args[1], &ease = args[2], &loop = args[8], &completion = args[9];
    if (!target.IsObject() || target.AsObject()->kind != ObjectKind::Clip || target.AsObject()->clip == nullptr) {
        return undefined;
    }
    for (std::size_t i = 3; i <= 7; ++i) {
        if (!FiniteNumber(args[i])) {
            return undefined;
        }
    }
    if (loop.GetType() != ScriptValue::Type::Boolean || !NonEmptyString(property) || !NonEmptyString(ease) ||
        completion.GetType() != ScriptValue::Type::String) {
        return undefined;
    }
    ScriptThread* clip = target.AsObject()->clip;
    // One hidden name per clip, kept for its later tweens.
    if (clip->hiddenElement == nullptr || clip->hiddenName < 0) {
        clip->hiddenName = NextHiddenName();
    }
    char name[16];
    std::snprintf(name, sizeof name, "Vesk%u", uint32_t(clip->hiddenName));
    VeskTweenObject* tween = swf::New<VeskTweenObject>(Context(), Context());
    try {
        tween->clip = clip;
        tween->elementName = swf::Utf16Of(Context(), name, std::strlen(name));
        tween->property = Wide(Context(), property);
        tween->keepRunning = !loop.BooleanValue();
        tween->serial = ++tweenSerial_;
        tweens_.insert(tween);
        tweensByClip_.insert(tween);
    } catch (...) {
        tweens_.erase(tween);
        swf::Delete(tween);
        throw;
    }
    if (object->nativeData != nullptr) {
        DestroyNative(object->nativeData);
    }
    object->nativeData = tween;
    // The host binds the clip's hidden element itself, or refuses (the name
    // is bound elsewhere); its answer is never taken for the binding.
    PC_SI_RegisterHiddenMovieElement(Handle(), clip, tween->elementName.data());
    const swf::Vector<char16_t> easeName = Wide(Context(), ease);
    const swf::Vector<char16_t> endEvent = Wide(Context(), completion);
    const int made = PC_SI_CreateVeskTween(Handle(), tween->elementName.data(), tween->property.data(), easeName.data(),
                                           args[3].NumberValue(), args[4].NumberValue(), args[5].NumberValue(),
                                           args[6].NumberValue(), args[7].NumberValue(), loop.BooleanValue(),
                                           endEvent.data());
    tween->running = !tween->keepRunning && made >= 0;
    // A refused one-shot tween has given its binding back already.
    tween->element = clip->hiddenElement;
    ScriptObject* toString = vm.NewFunction(swf::script::BuiltinTweenToString);
    object->Set("toString", vm.Value(toString));
    ScriptObject* valueOf = vm.NewFunction(swf::script::BuiltinTweenValueOf);
    object->Set("valueOf", vm.Value(valueOf));
    return undefined;
}

bool PlatformPlayer::TweenByClip::operator()(const VeskTweenObject* a, const VeskTweenObject* b) const {
    if (a->clip != b->clip) {
        return std::less<const ScriptThread*>()(a->clip, b->clip);
    }
    return a->serial < b->serial;
}

bool PlatformPlayer::TweenByClip::operator()(const VeskTweenObject* a, const ScriptThread* clip) const {
    return std::less<const ScriptThread*>()(a->clip, clip);
}

bool PlatformPlayer::TweenByClip::operator()(const ScriptThread* clip, const VeskTweenObject* b) const {
    return std::less<const ScriptThread*>()(clip, b->clip);
}

void PlatformPlayer::DestroyNative(void* native) {
    // Only compared, never followed, until found among the records.
    const auto it = tweens_.find(static_cast<VeskTweenObject*>(native));
    if (it != tweens_.end()) {
        VeskTweenObject* tween = *it;
        tweens_.erase(it);
        tweensByClip_.erase(tween);
        DestroyTween(tween);
        return;
    }
    PC_SI_CallNativeObjDestructor(Handle(), native);
}

void PlatformPlayer::DestroyTween(VeskTweenObject* tween) {
    // A looping tween ends with its object; a one-shot one runs on. Its
    // binding is given back only while the clip still holds that element:
    // a clip gone, or an element taken by another binding, has none to give.
    if (!tween->keepRunning) {
        if (tween->clip != nullptr && tween->element != nullptr && tween->clip->hiddenElement == tween->element) {
            PC_SI_UnregisterHiddenMovieElement(Handle(), tween->element, false);
        }
        EndLoop(tween);
    }
    swf::Delete(tween);
}

void PlatformPlayer::EndLoop(VeskTweenObject* tween) {
    if (tween->running) {
        tween->running = false;
        PC_SI_DestroyVeskTween(Handle(), tween->elementName.data(), tween->property.data());
    }
}

void PlatformPlayer::ClipDestroyed(ScriptThread* clip) {
    if (clip == nullptr) {
        return;
    }
    // The clip's records, first made first; each is keyed anew under no clip
    // (its node moves, nothing is allocated) before the host hears of it.
    for (auto it = tweensByClip_.lower_bound(clip); it != tweensByClip_.end() && (*it)->clip == clip;
         it = tweensByClip_.lower_bound(clip)) {
        VeskTweenObject* tween = *it;
        auto node = tweensByClip_.extract(it);
        tween->clip = nullptr;
        tween->element = nullptr;
        tweensByClip_.insert(std::move(node));
        // Nothing is left for a looping tween to move: it ends with the
        // clip rather than send its event on until its object goes.
        EndLoop(tween);
    }
}

void PlatformPlayer::SetCapabilities(ActionVM& vm, ScriptObject* capabilities) {
    void* c = Context();
    const uint32_t device = uint32_t(PC_SI_GetDeviceCapabilities(this));
    const auto flag = [&](const char* name, bool on) { capabilities->Set(name, ScriptValue::Boolean(c, on)); };
    flag("hasEmail", (device & 0x01) != 0);
    flag("hasSMS", (device & 0x02) != 0);
    flag("hasMMS", (device & 0x04) != 0);
    flag("hasDataLoading", (device & 0x08) != 0);
    flag("hasMouse", (device & 0x10) != 0);
    flag("hasMappableSoftKeys", (device & 0x40) != 0);
    flag("has4WayKeyAS", (Flags() & 0x1) != 0);
    flag("hasMFI", (audioCapabilities & 1) != 0);
    flag("hasCMIDI", (audioCapabilities & 2) != 0);
    flag("hasMIDI", (audioCapabilities & 4) != 0);
    flag("hasSMAF", (audioCapabilities & 8) != 0);
    flag("hasMP3", (audioCapabilities & 16) != 0);
    if (const int softKeys = PC_SI_GetNumberOfSoftkeys(this); softKeys != -1) {
        capabilities->Set("softKeyCount", vm.Number(softKeys));
    }
    ScriptObject* types = vm.NewArray();
    capabilities->Set("audioMIMETypes", vm.Value(types));
    for (const swf::String& type : soundMimeTypes) {
        types->elements.push_back(vm.Text(type.c_str()));
    }
    // The port's own answers come last.
    char platform[kPlatformNameBuffer] = {};
    if (PC_SI_GetPlatform(this, platform) == 1) {
        platform[sizeof platform - 1] = 0;
        capabilities->Set("os", vm.Text(platform));
    }
    const char* version = PC_SI_GetVeskVersion();
    swf::String text("VESK ", swf::Allocator<char>(c));
    text += version != nullptr ? version : "";
    capabilities->Set("version", vm.Text(text.c_str()));
}

void PlatformPlayer::SetVersion(ScriptThread* layer) {
    if (layer == nullptr) {
        return;
    }
    const char* version = PC_SI_GetVeskVersion();
    swf::String text("VESK ", swf::Allocator<char>(Context()));
    text += version != nullptr ? version : "";
    script_.ClipObject(layer)->Set("$version", script_.Text(text.c_str()));
}

void PlatformPlayer::SetCapabilityNumbers(bool initialised) {
    ScriptObject* root = script_.ClipObject(root_);
    const auto set = [&](const char* name, bool on) { root->Set(name, script_.Number(on ? 1 : 0)); };
    set("_capMFI", (audioCapabilities & 1) != 0);
    set("_capCMIDI", (audioCapabilities & 2) != 0);
    set("_capMIDI", (audioCapabilities & 4) != 0);
    set("_capSMAF", (audioCapabilities & 8) != 0);
    set("_capMP3", (audioCapabilities & 16) != 0);
    set("_capStreamSound", (audioCapabilities & 0x8000) != 0);
    set("_capCompoundSound", false);
    if (!initialised) {
        return;
    }
    const uint32_t device = uint32_t(PC_SI_GetDeviceCapabilities(this));
    const char* const names[] = {"_capEmail", "_capSMS",     "_capMMS", "_capLoadData",
                                 "_capMouse", "_capStylus", "_capMappableSoftKeys"};
    for (int bit = 0; bit < 7; ++bit) {
        set(names[bit], (device >> bit & 1) != 0);
    }
    set("_cap4WayKeyAS", (Flags() & 0x1) != 0);
}
