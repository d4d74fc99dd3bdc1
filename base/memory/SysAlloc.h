#pragma once
// The C library's allocation hooks: memory for the C libraries that take an
// allocator (zlib's streams, libpng's structures), from heap type 0 whatever
// the calling thread's hints, without the out-of-memory callback.
//
// Host: blocks are 16-byte aligned (the C library's malloc guarantee, which
// these libraries' 64-bit structures rely on). Sanitizer builds take them
// from the C library.
extern "C" {
// Null when heap type 0 cannot serve the request.
void* __sys_alloc(unsigned long size);
// Ignores null; memory of the C library goes back to it.
void __sys_free(void* p);
}
