#pragma once
// Sonder runtime stand-in: the API trace. Entry points write a call line and
// a result line when the trace is on, for the outermost call only unless
// nested tracing is on too, and never from the mixing thread.
#include "platform/os/OSTypes.h"

// Gets each line and the trace depth it was written at.
using SDR_TRACE_CALLBACK = void (*)(char* line, s32 depth);

// Adds delta to the trace depth (shared by all threads); the new depth.
s32 SDR_indent(s32 delta);
s32 SDR_debug();
s32 SDR_sys_debug();
void SDR_set_debug(s32 on, s32 nested);
// Lines go to the callback (null: standard error). The game passes 0 for
// level; no other value has a meaning here.
void SDR_register_trace_callback(SDR_TRACE_CALLBACK callback, s32 level);
void SDR_debug_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// True only on a thread inside a mixing pass.
s32 SDR_API_background();
void SDR_set_API_background(s32 inside);
