/*
 * Publishes the delegate of a constructed hint in a table keyed by its UUID, so only a number has
 * to travel as text. FromString restores just that number, and FindCallback turns it back into the
 * delegate under the same lock.
 */
#include "base/serialization/SerializerHintCallback.h"

#include <cstdio>
#include <mutex>

namespace {

// Hints are built by Serialize code on loader threads as well.
std::mutex& TableLock() {
    static std::mutex lock;
    return lock;
}

std::map<u32, SerializerHintCallback::Callback>& CallbackLUT() {
    static std::map<u32, SerializerHintCallback::Callback> callbackLUT;
    return callbackLUT;
}

}  // namespace

SerializerHintCallback::SerializerHintCallback(const Callback& callback, Scope scope)
    : SerializerHint(TYPE_CALLBACK, scope), id(callback.GetUUID()) {
    std::lock_guard<std::mutex> lock(TableLock());
    CallbackLUT()[id] = callback;
}

// Ids above the int range print as negative numbers, and the cast in FromString undoes that:
// 4294967295 travels as "-1".
String SerializerHintCallback::ToString() const { return String::Create("%d", int(id)); }

void SerializerHintCallback::FromString(const String& text) {
    int value = 0;
    if (std::sscanf(text.c_str(), "%d", &value) == 1) id = u32(value);
}

bool SerializerHintCallback::FindCallback(u32 key, Callback& out) {
    std::lock_guard<std::mutex> lock(TableLock());
    auto it = CallbackLUT().find(key);
    if (it == CallbackLUT().end()) return false;
    out = it->second;
    return true;
}

std::map<u32, SerializerHintCallback::ButtonCallback>& SerializerHintCallback::ButtonCallbackLUT() {
    static std::map<u32, ButtonCallback> buttonCallbackLUT;
    return buttonCallbackLUT;
}
