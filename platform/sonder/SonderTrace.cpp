/*
 * Keeps the trace's depth, switches and callback in atomics shared by all threads, and the mixing
 * flag per thread. SDR_debug_log sends a formatted line to the callback or standard error. It
 * reads none of the switches, so whether to log is its callers' decision.
 */
#include "platform/sonder/SonderTrace.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {
std::atomic<s32> s_Depth{0};
std::atomic<s32> s_Debug{0};
std::atomic<s32> s_SysDebug{0};
std::atomic<SDR_TRACE_CALLBACK> s_Callback{nullptr};
thread_local s32 t_Background = 0;
}  // namespace

// fetch_add gives the old depth, so delta is added again: from 2, a delta of -1 returns 1,
// whatever other threads do meanwhile.
s32 SDR_indent(s32 delta) { return s_Depth.fetch_add(delta, std::memory_order_acq_rel) + delta; }
s32 SDR_debug() { return s_Debug.load(std::memory_order_acquire); }
s32 SDR_sys_debug() { return s_SysDebug.load(std::memory_order_acquire); }
void SDR_set_debug(s32 on, s32 nested) {
    s_Debug.store(on, std::memory_order_release);
    s_SysDebug.store(nested, std::memory_order_release);
}
void SDR_register_trace_callback(SDR_TRACE_CALLBACK callback, s32) { s_Callback.store(callback, std::memory_order_release); }
void SDR_debug_log(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // Loaded once, so the pointer tested is the pointer called even when another thread registers
    // null in between.
    if (SDR_TRACE_CALLBACK callback = s_Callback.load(std::memory_order_acquire)) {
        callback(line, s_Depth.load(std::memory_order_acquire));
    } else {
        std::fputs(line, stderr);
    }
}
s32 SDR_API_background() { return t_Background; }
void SDR_set_API_background(s32 inside) { t_Background = inside; }
