#pragma once
// Sonder runtime stand-in: the API trace. Entry points write a call line and
// a result line when the trace is on, for the outermost call only unless
// nested tracing is on too, and never from the mixing thread.
#include "platform/os/OSTypes.h"

using SDR_TRACE_CALLBACK = void (*)(const char* line);

// Adds delta to the trace depth (shared by all threads); the new depth.
s32 SDR_indent(s32 delta);
s32 SDR_debug();
s32 SDR_sys_debug();
void SDR_set_debug(s32 on, s32 nested);
// Lines go to the callback (null: standard error).
void SDR_register_trace_callback(SDR_TRACE_CALLBACK callback);
void SDR_debug_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// True only on a thread inside a mixing pass.
s32 SDR_API_background();
void SDR_set_API_background(s32 inside);
