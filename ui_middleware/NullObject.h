/*
 * Maps an interface type to its shared null instance at compile time: GetInstance forwards to the
 * Instance specialisation for that type. The general template is declared but has no body, so
 * asking for an interface without a specialisation does not compile.
 */
#pragma once
// The single null object standing in for each interface the game implements,
// so that no caller tests for null.
#include "ui_middleware/ActionScriptBridge.h"
#include "ui_middleware/Localizer.h"
#include "ui_middleware/NullFactory.h"
#include "ui_middleware/Renderer.h"
#include "ui_middleware/SoundMixer.h"

namespace vesk {

class NullObject {
public:
    // decltype(auto) passes on the exact reference Get returns, const for Factory; plain auto
    // would try to copy the object.
    template <typename T>
    static decltype(auto) GetInstance() {
        return Instance<T>::Get();
    }

private:
    template <typename T>
    struct Instance;
};

template <>
struct NullObject::Instance<Factory> {
    static const Factory& Get() { return NullFactory::ms_instance; }
};
template <>
struct NullObject::Instance<ActionScriptBridge> {
    static ActionScriptBridge& Get() { return NullActionScriptBridge::ms_instance; }
};
template <>
struct NullObject::Instance<Localizer> {
    static Localizer& Get() { return NullLocalizer::ms_instance; }
};
template <>
struct NullObject::Instance<Renderer> {
    static Renderer& Get() { return NullRenderer::ms_instance; }
};
template <>
struct NullObject::Instance<SoundMixer> {
    static SoundMixer& Get() { return NullSoundMixer::ms_instance; }
};

}  // namespace vesk
