/*
 * Turns calls from a panel's movie into calls of Lua functions. Wide arguments become UTF-8 first;
 * an event's arguments are then typed from their spelling alone, while variable names and values
 * stay text. The script's answer to a variable read travels back as wide text. Each handler
 * rejects a call with too few arguments before it touches the script, and writes a trace line when
 * tracing is open.
 */
#include "ui/CVeskActionScriptBridge.h"

#include <climits>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ui/ScriptCall.h"
#include "ui/UiHooks.h"
#include "ui/Utils.h"

namespace CVesk {

namespace {

// An empty text passes, since no character fails the test; TypeArgument therefore turns "" into
// the int 0.
bool BridgeAllOf(const String& text, const char* allowed) {
    for (const char* c = text.c_str(); *c != '\0'; ++c) {
        if (std::strchr(allowed, *c) == nullptr) return false;
    }
    return true;
}

// Text skips the fixed buffer and is appended directly, because its length has no bound here,
// while a formatted int or %g float fits in 64 characters.
void BridgeAppendTraced(std::string& line, const ScriptParameter& parameter) {
    char number[64];
    switch (parameter.type) {
        case ScriptParameter::TYPE_INT: std::snprintf(number, sizeof number, " %d", parameter.value.i); break;
        case ScriptParameter::TYPE_FLOAT:
            std::snprintf(number, sizeof number, " %g", double(parameter.value.f));
            break;
        default:
            line += ' ';
            UiHooks::AppendQuoted(line, parameter.value.text);
            return;
    }
    line += number;
}

}  // namespace

// The order of the tests matters: "12" would also pass the second one and become a float. A minus
// sign is in neither set, so "-5" reaches the script as text. "1.2.3" counts as a float and atof
// stops at the second dot, giving 1.2.
void CVeskActionScriptBridge::TypeArgument(const String& text, ScriptParameter& out) {
    if (BridgeAllOf(text, "0123456789")) {
        // atoi's overflow is undefined: long digit runs stop at the int's top.
        long long value = 0;
        for (const char* c = text.c_str(); *c != '\0'; ++c) {
            value = value * 10 + (*c - '0');
            // Checked after each digit, so value is at most INT_MAX before the next multiplication
            // and cannot overflow a long long. "2147483648" ends as 2147483647.
            if (value > INT_MAX) {
                value = INT_MAX;
                break;
            }
        }
        out.Set(int(value));
    } else if (BridgeAllOf(text, "0123456789.")) {
        out.Set(float(std::atof(text.c_str())));
    } else {
        out.Set(text.c_str());
    }
}

vesk::Result CVeskActionScriptBridge::ReceiveEvent(vesk::Player*, unsigned short argc, const char16_t* const* argv,
                                                   const EventInfo&) {
    if (argc < 2 || argv == nullptr) return vesk::Result::kFailed;
    const String name = Utils::ConvertWCharToUTF8(argv[0]);
    // Owns the converted texts until the call returns, as text parameters need. It gets its full
    // size here and never grows, so the strings do not move.
    std::vector<String> texts(argc);
    std::vector<ScriptParameter> parameters(argc);
    // The panel id takes the slot of the function name, so argc is also the parameter count. For
    // panel 3, {"onClick", "7", "ok"} becomes onClick(3, 7, "ok").
    parameters[0].Set(int(panelId));
    for (unsigned i = 1; i < argc; ++i) {
        texts[i] = Utils::ConvertWCharToUTF8(argv[i]);
        TypeArgument(texts[i], parameters[i]);
    }
    if (UiHooks::IsTraceOpen()) {
        std::string line = "bridge " + std::to_string(panelId) + " send " + name.c_str();
        for (unsigned i = 1; i < argc; ++i) BridgeAppendTraced(line, parameters[i]);
        UiHooks::TraceLine(line);
    }
    ScriptCall::CallWithParameters(script, name.c_str(), parameters.data(), int(argc));
    return vesk::Result::kOk;
}

vesk::Result CVeskActionScriptBridge::GetVariable(vesk::Player*, unsigned short argc, const char16_t* const* argv,
                                                  vesk::BasicStringInterface<char16_t>& out) {
    if (argc == 0 || argv == nullptr) return vesk::Result::kFailed;
    const String name = Utils::ConvertWCharToUTF8(argv[0]);
    const String text = ScriptCall::CallGetText(script, "getVariable", name.c_str());
    char16_t* wide = Utils::ConvertUTF8ToWChar(text.c_str());
    out = wide;
    // The converted buffer belongs to this method and may go only after the assignment has read
    // it.
    delete[] wide;
    if (UiHooks::IsTraceOpen()) {
        std::string line = "bridge " + std::to_string(panelId) + " get ";
        UiHooks::AppendQuoted(line, name.c_str());
        line += " -> ";
        UiHooks::AppendQuoted(line, text.c_str());
        UiHooks::TraceLine(line);
    }
    return vesk::Result::kOk;
}

vesk::Result CVeskActionScriptBridge::SetVariable(vesk::Player*, unsigned short argc, const char16_t* const* argv,
                                                  const char16_t* value, const EventInfo&) {
    if (argc == 0 || argv == nullptr) return vesk::Result::kFailed;
    const String name = Utils::ConvertWCharToUTF8(argv[0]);
    const String text = Utils::ConvertWCharToUTF8(value);
    // Traced before the script runs, unlike a read, whose line has to wait for the answer.
    if (UiHooks::IsTraceOpen()) {
        std::string line = "bridge " + std::to_string(panelId) + " set ";
        UiHooks::AppendQuoted(line, name.c_str());
        line += ' ';
        UiHooks::AppendQuoted(line, text.c_str());
        UiHooks::TraceLine(line);
    }
    ScriptCall::CallWithTwoTexts(script, "setVariable", name.c_str(), text.c_str());
    // Narrow output: a wide write would fix stdout's orientation and lose
    // every later narrow line of the program.
    std::printf("CVeskActionScriptBridge::SetVariable called with first parameter \"%s\". \n", name.c_str());
    std::fflush(stdout);
    return vesk::Result::kOk;
}

}  // namespace CVesk
