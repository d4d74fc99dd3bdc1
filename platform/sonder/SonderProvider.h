#pragma once
// Sonder runtime stand-in: the provider registry (PRB).
//
// A provider library registers named interfaces, each a list of function and
// attribute entries. The runtime finds a stream decoder by the file types its
// "SCI codec" interface lists ("*.VORNA" serves "x.vorna": ASCII case is
// ignored) and then calls the functions of its "SCI stream" interface.
#include <cstdint>

#include "platform/os/OSTypes.h"

using HPROVIDER = u32;  // 0: none
constexpr HPROVIDER PRB_NO_PROVIDER = 0;

enum PRB_ENTRY_KIND : s32 { PRB_FUNCTION = 0, PRB_ATTRIBUTE = 1 };

struct PRB_INTERFACE_ENTRY {
    s32 kind;          // PRB_ENTRY_KIND
    const char* name;  // kept by pointer: providers pass constant texts
    uintptr_t token;   // a function's address, or an attribute's token
    u32 type;
};

using PRB_MAIN = s32 (*)(HPROVIDER provider, s32 up);

// Adds count entries to the provider's interface (created on first use).
s32 PRB_register_interface(HPROVIDER provider, const char* interfaceName, s32 count,
                           const PRB_INTERFACE_ENTRY* entries);
// Removes the named entries; a null interface name removes every interface
// of the provider.
s32 PRB_unregister_interface(HPROVIDER provider, const char* interfaceName, s32 count,
                             const PRB_INTERFACE_ENTRY* entries);
// Creates a provider and runs main(provider, 1) to register it; the provider,
// or PRB_NO_PROVIDER when main fails. A library already loaded under the same
// name is not loaded twice.
HPROVIDER PRB_load_static_provider_library(PRB_MAIN main, const char* libraryName);
// The provider of the library loaded under libraryName; PRB_NO_PROVIDER if none.
HPROVIDER PRB_find_library(const char* libraryName);
// Runs main(provider, 0) of every loaded library and forgets them.
void PRB_unload_all_providers();

// The token of the named entry of an interface; 0 when absent.
uintptr_t PRB_find_entry(HPROVIDER provider, const char* interfaceName, const char* entryName);

// Stream decoders.
using SCI_FETCH = s32 (*)(uintptr_t user, void* buffer, s32 bytes, s32 offset);
using SCI_STREAM_OPEN = void* (*)(uintptr_t user, SCI_FETCH fetch, u32 total);
using SCI_STREAM_PROCESS = s32 (*)(void* stream, void* out, s32 bytes);
using SCI_STREAM_PROPERTY = s32 (*)(void* stream, u32 token, void* out, const void* in, void* after);
using SCI_STREAM_SEEK = s32 (*)(void* stream, s32 position);
using SCI_STREAM_CLOSE = s32 (*)(void* stream);
using PROVIDER_PROPERTY = s32 (*)(u32 token, void* out, const void* in, void* after);

struct SCI_STREAM_FUNCTIONS {
    SCI_STREAM_OPEN open;
    SCI_STREAM_PROCESS process;
    SCI_STREAM_PROPERTY property;
    SCI_STREAM_SEEK seek;
    SCI_STREAM_CLOSE close;
};

// The "SCI stream" functions of the first provider whose "Input file types"
// name the extension of fileName; 1 when one was found with all five.
s32 PRB_find_stream_provider(const char* fileName, SCI_STREAM_FUNCTIONS* out);

// Up to bytes of PCM from a stream; 0 only at its end. A provider's process
// may give nothing before its end (after damaged data it resynchronises on
// the next call), so a call that gives nothing is made again while the
// stream moves on ("Position" or "Output reservoir" change); two calls in a
// row that give nothing and move nothing are the end.
s32 SCI_stream_pull(const SCI_STREAM_FUNCTIONS& functions, void* stream, void* out, s32 bytes);
