#pragma once
// Calls from the UI into the state-machine script, under the script manager's
// call lock with the script made active. A function the script does not
// define is skipped quietly (no error report).
#include "base/core/String.h"

class Script;
class ScriptParameter;

namespace CVesk {

class ScriptCall {
public:
    static bool HasFunction(Script* script, const char* name);
    // name(args...) with typed parameters; the result is dropped.
    static bool CallWithParameters(Script* script, const char* name, const ScriptParameter* parameters, int count);
    // "init" and "exit": no arguments, a bool popped and not used.
    static bool CallNoArguments(Script* script, const char* name);
    // "removePanelCallback": the panel id, an int popped and not used.
    static bool CallWithInt(Script* script, const char* name, int value);
    // "getVariable": the text it returns, "" for nil or a failed call.
    static String CallGetText(Script* script, const char* name, const char* argument);
    // "setVariable": two texts, an int popped and not used.
    static bool CallWithTwoTexts(Script* script, const char* name, const char* first, const char* second);
};

}  // namespace CVesk
