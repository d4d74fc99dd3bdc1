/*
 * Formats messages and passes them to one replaceable callback, which starts as a printer to
 * stderr. The current callback and its user data are kept together in a function-local static, and
 * a mutex makes sure both are read and replaced as a pair. The name functions turn types and
 * origins into text for the default printer.
 */
#include "platform/marrow/MarrowLog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace marrow {
namespace {

void StderrLog(log_message_type Type, log_message_origin Origin, const char*, s32, const char* Message, void*) {
    // The types are ordered by severity, so this drops Ignored (0) and Note (1) only. A callback
    // installed by the engine gets every type and has to filter for itself.
    if (Type < WarningLogMessage) {
        return;
    }
    std::fprintf(stderr, "Marrow %s (%s): %s\n", GetLogMessageTypeString(Type), GetLogMessageOriginString(Origin),
                 Message);
}

std::mutex& CallbackLock() {
    static std::mutex lock;
    return lock;
}

log_callback& CurrentLogCallback() {
    static log_callback callback{StderrLog, nullptr};
    return callback;
}

}  // namespace

void GetLogCallback(log_callback* Result) {
    if (Result) {
        std::lock_guard<std::mutex> guard(CallbackLock());
        *Result = CurrentLogCallback();
    }
}

void SetLogCallback(const log_callback& Callback) {
    std::lock_guard<std::mutex> guard(CallbackLock());
    CurrentLogCallback() = Callback;
}

void ResetLogCallback() { SetLogCallback(log_callback{StderrLog, nullptr}); }

void Log(log_message_type Type, log_message_origin Origin, const char* SourceFile, s32 SourceLine,
         const char* Format, ...) {
    log_callback callback;
    // The lock is released again before the callback runs, so a callback may log or replace itself
    // without deadlock. Another thread may therefore still be inside the old callback just after a
    // replacement.
    GetLogCallback(&callback);
    if (!callback.Function) {
        return;
    }
    // vsnprintf cuts longer text to 1023 characters and the terminator. The buffer is on the
    // stack, so a callback that keeps the message must copy it.
    char message[1024];
    va_list args;
    va_start(args, Format);
    std::vsnprintf(message, sizeof message, Format, args);
    va_end(args);
    callback.Function(Type, Origin, SourceFile, SourceLine, message, callback.UserData);
}

const char* GetLogMessageTypeString(log_message_type Type) {
    switch (Type) {
        case IgnoredLogMessage: return "Ignored";
        case NoteLogMessage: return "Note";
        case WarningLogMessage: return "Warning";
        case ErrorLogMessage: return "Error";
    }
    return "Unknown";
}

const char* GetLogMessageOriginString(log_message_origin Origin) {
    switch (Origin) {
        case NotImplementedLogMessage: return "NotImplemented";
        case ApplicationLogMessage: return "Application";
        case FileReadingLogMessage: return "FileReading";
        case FileWritingLogMessage: return "FileWriting";
        case CompressorLogMessage: return "Compressor";
        case DataTypeLogMessage: return "DataType";
        case MemoryLogMessage: return "Memory";
        // The end marker is not a real origin and shares the result of values outside the
        // enumeration.
        case OnePastLastMessageOrigin: break;
    }
    return "Unknown";
}

}  // namespace marrow
