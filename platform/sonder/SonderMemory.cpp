/*
 * Routes blocks through a replaceable pair of hooks under one mutex, and builds a growable text
 * buffer on top. Appending reserves room before it copies; closing adds the NUL, frees the writer
 * and hands its text block to the caller. One failed reservation marks the writer failed for good,
 * and closing then returns null.
 */
#include "platform/sonder/SonderMemory.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// Not recursive and held while a hook runs, so a hook must not call back into these functions.
std::mutex& HookLock() {
    static std::mutex lock;
    return lock;
}

// malloc(0) may return null, which would read as failure.
void* HostAlloc(u32 bytes) { return std::malloc(bytes ? bytes : 1); }
void HostFree(void* block) { std::free(block); }

SDR_MEM_ALLOC s_Alloc = HostAlloc;
SDR_MEM_FREE s_Free = HostFree;

}  // namespace

void SDR_mem_use_malloc(SDR_MEM_ALLOC fn) {
    std::lock_guard<std::mutex> guard(HookLock());
    s_Alloc = fn ? fn : HostAlloc;
}

void SDR_mem_use_free(SDR_MEM_FREE fn) {
    std::lock_guard<std::mutex> guard(HookLock());
    s_Free = fn ? fn : HostFree;
}

void* SDR_mem_alloc_lock(u32 bytes) {
    std::lock_guard<std::mutex> guard(HookLock());
    return s_Alloc(bytes);
}

void SDR_mem_free_lock(void* block) {
    if (block == nullptr) return;
    std::lock_guard<std::mutex> guard(HookLock());
    s_Free(block);
}

struct SDR_MEMDUMP {
    char* Text;
    u32 Size;
    u32 Capacity;
    bool Failed;
};

namespace {

// Makes room for extra more bytes and the NUL that close appends.
bool Reserve(HMEMDUMP w, u32 extra) {
    if (w->Failed) return false;
    // Summed in 64 bits so it cannot wrap. A first append of 300 bytes needs 301, so the capacity
    // doubles from 256 to 512.
    const u64 needed = u64(w->Size) + extra + 1;
    if (needed <= w->Capacity) return true;
    u64 capacity = w->Capacity ? w->Capacity : 256;
    while (capacity < needed) capacity *= 2;
    if (capacity > 0x7FFFFFFF) {
        w->Failed = true;
        return false;
    }
    char* grown = static_cast<char*>(SDR_mem_alloc_lock(u32(capacity)));
    if (grown == nullptr) {
        w->Failed = true;
        return false;
    }
    // The hooks offer no resize, so the text moves to the new block before the old one is freed.
    if (w->Size) std::memcpy(grown, w->Text, w->Size);
    SDR_mem_free_lock(w->Text);
    w->Text = grown;
    w->Capacity = u32(capacity);
    return true;
}

s32 Append(HMEMDUMP w, const char* text, u32 length) {
    if (w == nullptr || !Reserve(w, length)) return 0;
    std::memcpy(w->Text + w->Size, text, length);
    w->Size += length;
    return 1;
}

}  // namespace

HMEMDUMP SDR_mem_create() {
    HMEMDUMP w = static_cast<HMEMDUMP>(SDR_mem_alloc_lock(sizeof(SDR_MEMDUMP)));
    if (w == nullptr) return nullptr;
    *w = SDR_MEMDUMP{nullptr, 0, 0, false};
    return w;
}

s32 SDR_mem_printc(HMEMDUMP writer, char c) { return Append(writer, &c, 1); }

s32 SDR_mem_prints(HMEMDUMP writer, const char* text) {
    if (text == nullptr) text = "";
    return Append(writer, text, u32(std::strlen(text)));
}

s32 SDR_mem_printf(HMEMDUMP writer, const char* format, ...) {
    if (writer == nullptr) return 0;
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // Measuring uses up its argument list, so it gets the copy and args stays fresh for writing.
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    s32 ok = 0;
    if (length >= 0 && Reserve(writer, u32(length))) {
        // The NUL lands in the spare byte Reserve counted; Size leaves it out, so the next append
        // overwrites it.
        std::vsnprintf(writer->Text + writer->Size, size_t(length) + 1, format, args);
        writer->Size += u32(length);
        ok = 1;
    }
    va_end(args);
    return ok;
}

u32 SDR_mem_size(HMEMDUMP writer) { return writer ? writer->Size : 0; }

char* SDR_mem_close(HMEMDUMP writer) {
    if (writer == nullptr) return nullptr;
    char* text = nullptr;
    // With nothing written this still allocates, so an empty text comes back as a block holding
    // just the NUL, not null.
    if (Reserve(writer, 0)) {
        writer->Text[writer->Size] = 0;
        text = writer->Text;
    } else {
        SDR_mem_free_lock(writer->Text);
    }
    SDR_mem_free_lock(writer);
    return text;
}
