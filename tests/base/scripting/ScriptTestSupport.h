#pragma once
// Captures what the script host reports on its error path.
#include <string>
#include <vector>

#include "base/scripting/ScriptManager.h"

namespace script_test {

inline std::vector<std::string>& Errors() {
    static std::vector<std::string> errors;
    return errors;
}

inline void CaptureError(const char* message) { Errors().push_back(message); }

// Errors go to Errors() for the scope; the default handler afterwards.
class ErrorCapture {
public:
    ErrorCapture() {
        Errors().clear();
        ScriptManager::Instance()->SetErrorHandler(ScriptManager::ErrorHandler(&CaptureError));
    }
    ~ErrorCapture() { ScriptManager::Instance()->SetErrorHandler(ScriptManager::ErrorHandler(&Ignore)); }
    static void Ignore(const char*) {}
    bool Saw(const std::string& part) const {
        for (const std::string& e : Errors())
            if (e.find(part) != std::string::npos) return true;
        return false;
    }
};

}  // namespace script_test
