#pragma once
// The animation runtime's log: every message has a type and an origin and goes
// to one callback that the engine installs at start-up (stderr until then).
#include "platform/os/OSTypes.h"

namespace marrow {

enum log_message_type : s32 {
    IgnoredLogMessage = 0,
    NoteLogMessage = 1,
    WarningLogMessage = 2,
    ErrorLogMessage = 3,
};

enum log_message_origin : s32 {
    NotImplementedLogMessage = 0,
    ApplicationLogMessage,
    FileReadingLogMessage,
    FileWritingLogMessage,
    CompressorLogMessage,
    DataTypeLogMessage,
    MemoryLogMessage,
    OnePastLastMessageOrigin,
};

using log_function = void (*)(log_message_type Type, log_message_origin Origin, const char* SourceFile,
                              s32 SourceLine, const char* Message, void* UserData);

struct log_callback {
    log_function Function;  // null drops every message
    void* UserData;
};

// The callback in use; the default prints warnings and errors to stderr.
void GetLogCallback(log_callback* Result);
void SetLogCallback(const log_callback& Callback);
// Puts back the stderr default.
void ResetLogCallback();

// Formats the message (printf rules) and hands it to the callback.
void Log(log_message_type Type, log_message_origin Origin, const char* SourceFile, s32 SourceLine,
         const char* Format, ...) __attribute__((format(printf, 5, 6)));

const char* GetLogMessageTypeString(log_message_type Type);
const char* GetLogMessageOriginString(log_message_origin Origin);

}  // namespace marrow

#define MarrowLogError(Origin, ...) \
    ::marrow::Log(::marrow::ErrorLogMessage, ::marrow::Origin, __FILE__, __LINE__, __VA_ARGS__)
#define MarrowLogWarning(Origin, ...) \
    ::marrow::Log(::marrow::WarningLogMessage, ::marrow::Origin, __FILE__, __LINE__, __VA_ARGS__)
