#pragma once
// Sonder runtime stand-in: the file layer over the disc (platform/dvd).
//
// Handles are 32-bit indexes into a locked table, so they can travel in the
// runtime's 32-bit fields. Reads take any offset and length; the disc's
// alignment rules are met with aligned bounce reads.
//
// A sub-file name "*PATH*LENGTH*OFFSET.EXT" opens LENGTH bytes of PATH from
// byte OFFSET on, clipped to the file; ".EXT" only tells callers which decoder
// to use. Bad numbers, or an offset past the file's end, fail the open.
#include "platform/os/OSTypes.h"

constexpr u32 SDS_INVALID_HANDLE = 0xFFFFFFFF;

// Opens name; 1 and *handle on success, 0 (handle SDS_INVALID_HANDLE) when not.
s32 SDS_open(const char* name, u32* handle);
// mode 0: from the start, 1: from the position, 2: from the end. The new
// position, or -1 when it would leave 0..length or the handle is bad.
s32 SDS_seek(u32 handle, s32 offset, s32 mode);
// Reads up to count bytes at the position and moves it on; the bytes read
// (0 at the end, on a bad handle, or when the drive reports an error).
s32 SDS_read(u32 handle, void* buffer, s32 count);
// Length of the opened (sub-)file; 0 for a bad handle.
u32 SDS_length(u32 handle);
void SDS_close(u32 handle);

// Reads a whole (sub-)file into one block of SDR_mem_alloc_lock: a 32-bit
// word with the byte count, then the bytes. maxBytes -1 reads it all, else at
// most maxBytes. Null when the file cannot be opened or read.
void* SDR_file_read(const char* name, s32 maxBytes);

// Splits a sub-file name; 1 when name has that form with sound numbers.
// The path is copied into path (pathSize bytes), cut names fail.
s32 SDS_parse_subfile_name(const char* name, char* path, u32 pathSize, u32* length, u32* offset);
