#pragma once
// HALC_HEAP_ASAN: AddressSanitizer owns the allocator. Sanitizer builds route
// operator new and the C library hooks to the C library, so that overflows and
// use-after-free are found in all code, libraries included.
#if defined(__SANITIZE_ADDRESS__)
#define HALC_HEAP_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HALC_HEAP_ASAN 1
#endif
#endif
