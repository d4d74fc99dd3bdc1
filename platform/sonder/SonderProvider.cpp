/*
 * Keeps one process-wide table of providers and the named entries they register, and answers
 * lookups by provider, interface and entry name. Loading a library runs its main, which calls back
 * into PRB_register_interface while the table is locked; unloading reverses this.
 * PRB_find_stream_provider gathers the entries of one provider into a complete set of decoder
 * functions, and SCI_stream_pull reads PCM through such a set without touching the table.
 */
#include "platform/sonder/SonderProvider.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sonder/SonderText.h"

namespace {

struct prb_interface {
    HPROVIDER Provider;
    std::string Name;
    std::vector<PRB_INTERFACE_ENTRY> Entries;
};

struct prb_library {
    HPROVIDER Provider;
    PRB_MAIN Main;
    std::string Name;
};

struct registry {
    std::recursive_mutex Lock;  // a provider's main registers while loading
    std::vector<prb_interface> Interfaces;
    std::vector<prb_library> Libraries;
    // Starts at 1 because 0 means no provider; a failed load uses its number up.
    HPROVIDER Next = 1;
};

// Built on the first call, so code that registers during static initialisation still finds a ready
// table.
registry& Registry() {
    static registry r;
    return r;
}

// The result points into the vector: it holds only under the lock and until an interface is added
// or erased.
prb_interface* FindInterface(registry& r, HPROVIDER provider, const char* name) {
    for (auto& i : r.Interfaces) {
        if (i.Provider == provider && i.Name == name) return &i;
    }
    return nullptr;
}

// True when pattern ("*.EXT", "*" alone, or a plain name) accepts fileName.
bool MatchesFileType(const char* pattern, const char* fileName) {
    if (std::strcmp(pattern, "*") == 0 || std::strcmp(pattern, "*.*") == 0) return true;
    if (pattern[0] != '*') return SDR_stricmp(pattern, fileName) == 0;
    // "*.VORNA" leaves the suffix ".VORNA" of 6 characters, so "x.vorna" is compared from index 1.
    // The length test keeps the subtraction from wrapping on shorter names.
    const size_t suffix = std::strlen(pattern + 1);
    const size_t length = std::strlen(fileName);
    return length >= suffix && SDR_stricmp(fileName + length - suffix, pattern + 1) == 0;
}

}  // namespace

s32 PRB_register_interface(HPROVIDER provider, const char* interfaceName, s32 count,
                           const PRB_INTERFACE_ENTRY* entries) {
    // Null entries are accepted with a count of 0, which creates an empty interface.
    if (provider == PRB_NO_PROVIDER || interfaceName == nullptr || count < 0 || (count && !entries)) return 0;
    registry& r = Registry();
    std::lock_guard<std::recursive_mutex> guard(r.Lock);
    prb_interface* i = FindInterface(r, provider, interfaceName);
    if (i == nullptr) {
        r.Interfaces.push_back(prb_interface{provider, interfaceName, {}});
        i = &r.Interfaces.back();
    }
    // Repeated names are not merged; PRB_find_entry returns the first, so the earlier registration
    // wins.
    i->Entries.insert(i->Entries.end(), entries, entries + count);
    return 1;
}

s32 PRB_unregister_interface(HPROVIDER provider, const char* interfaceName, s32 count,
                             const PRB_INTERFACE_ENTRY* entries) {
    registry& r = Registry();
    std::lock_guard<std::recursive_mutex> guard(r.Lock);
    if (interfaceName == nullptr) {
        std::erase_if(r.Interfaces, [provider](const prb_interface& i) { return i.Provider == provider; });
        return 1;
    }
    prb_interface* i = FindInterface(r, provider, interfaceName);
    if (i == nullptr) return 0;
    // Entries match by name alone, so every duplicate of a name goes. The interface stays listed
    // even when it ends up empty.
    for (s32 k = 0; k < count && entries; ++k) {
        std::erase_if(i->Entries, [&](const PRB_INTERFACE_ENTRY& e) {
            return e.name && entries[k].name && std::strcmp(e.name, entries[k].name) == 0;
        });
    }
    return 1;
}

HPROVIDER PRB_load_static_provider_library(PRB_MAIN main, const char* libraryName) {
    if (main == nullptr) return PRB_NO_PROVIDER;
    registry& r = Registry();
    std::lock_guard<std::recursive_mutex> guard(r.Lock);
    const std::string name = libraryName ? libraryName : "";
    for (const auto& l : r.Libraries) {
        // Both main and name must match; another main under the same name becomes a second
        // provider, and PRB_find_library keeps finding the first.
        if (l.Main == main && l.Name == name) return l.Provider;
    }
    // The number is taken before main runs because main registers its interfaces under it.
    const HPROVIDER provider = r.Next++;
    if (!main(provider, 1)) {
        // A main that fails may already have registered some interfaces.
        PRB_unregister_interface(provider, nullptr, 0, nullptr);
        return PRB_NO_PROVIDER;
    }
    r.Libraries.push_back(prb_library{provider, main, name});
    return provider;
}

HPROVIDER PRB_find_library(const char* libraryName) {
    if (libraryName == nullptr) return PRB_NO_PROVIDER;
    registry& r = Registry();
    std::lock_guard<std::recursive_mutex> guard(r.Lock);
    for (const auto& l : r.Libraries) {
        if (l.Name == libraryName) return l.Provider;
    }
    return PRB_NO_PROVIDER;
}

void PRB_unload_all_providers() {
    registry& r = Registry();
    std::lock_guard<std::recursive_mutex> guard(r.Lock);
    std::vector<prb_library> libraries;
    // Emptied before any main runs, so a main that calls back into the registry cannot disturb the
    // loop over the libraries.
    libraries.swap(r.Libraries);
    for (const auto& l : libraries) {
        l.Main(l.Provider, 0);
        // Comes after main so that whatever it left registered goes too.
        PRB_unregister_interface(l.Provider, nullptr, 0, nullptr);
    }
}

// An entry whose token is 0 looks the same to the caller as a missing one.
uintptr_t PRB_find_entry(HPROVIDER provider, const char* interfaceName, const char* entryName) {
    if (interfaceName == nullptr || entryName == nullptr) return 0;
    registry& r = Registry();
    std::lock_guard<std::recursive_mutex> guard(r.Lock);
    const prb_interface* i = FindInterface(r, provider, interfaceName);
    if (i == nullptr) return 0;
    for (const auto& e : i->Entries) {
        if (e.name && std::strcmp(e.name, entryName) == 0) return e.token;
    }
    return 0;
}

s32 PRB_find_stream_provider(const char* fileName, SCI_STREAM_FUNCTIONS* out) {
    if (fileName == nullptr || out == nullptr) return 0;
    registry& r = Registry();
    std::lock_guard<std::recursive_mutex> guard(r.Lock);
    // Libraries are tried in load order, and one that fails a test below only passes the search on
    // to the next.
    for (const auto& library : r.Libraries) {
        const HPROVIDER p = library.Provider;
        auto property = reinterpret_cast<PROVIDER_PROPERTY>(PRB_find_entry(p, "SCI codec", "PROVIDER_property"));
        const uintptr_t typesToken = PRB_find_entry(p, "SCI codec", "Input file types");
        if (property == nullptr || PRB_find_entry(p, "SCI stream", "SCI_stream_open") == 0) continue;
        const char* types = nullptr;
        if (!property(u32(typesToken), &types, nullptr, nullptr) || types == nullptr) continue;
        // Pairs of description and pattern, each NUL-ended; an empty text ends the list.
        bool match = false;
        for (const char* t = types; *t && !match;) {
            const char* pattern = t + std::strlen(t) + 1;
            if (*pattern == 0) break;
            match = MatchesFileType(pattern, fileName);
            t = pattern + std::strlen(pattern) + 1;
        }
        if (!match) continue;
        SCI_STREAM_FUNCTIONS f{
            reinterpret_cast<SCI_STREAM_OPEN>(PRB_find_entry(p, "SCI stream", "SCI_stream_open")),
            reinterpret_cast<SCI_STREAM_PROCESS>(PRB_find_entry(p, "SCI stream", "SCI_stream_process")),
            reinterpret_cast<SCI_STREAM_PROPERTY>(PRB_find_entry(p, "SCI stream", "SCI_stream_property")),
            reinterpret_cast<SCI_STREAM_SEEK>(PRB_find_entry(p, "SCI stream", "SCI_stream_seek")),
            reinterpret_cast<SCI_STREAM_CLOSE>(PRB_find_entry(p, "SCI stream", "SCI_stream_close"))};
        // The caller's struct is written only once all five functions are there.
        if (!f.open || !f.process || !f.property || !f.seek || !f.close) continue;
        *out = f;
        return 1;
    }
    return 0;
}

namespace {

// Where a stream stands: its read position and what it holds unread. False
// when the provider answers neither.
bool StreamPlace(const SCI_STREAM_FUNCTIONS& f, void* stream, u64& place) {
    u32 position = 0, reservoir = 0;
    const s32 a = f.property(stream, 12, &position, nullptr, nullptr);
    const s32 b = f.property(stream, 11, &reservoir, nullptr, nullptr);
    // Both values share one number, so a single comparison notices a change in either. One that
    // the provider does not answer stays 0 and cannot hide movement of the other.
    place = u64(position) << 32 | reservoir;
    return a || b;
}

}  // namespace

s32 SCI_stream_pull(const SCI_STREAM_FUNCTIONS& f, void* stream, void* out, s32 bytes) {
    if (stream == nullptr || out == nullptr || bytes <= 0) return 0;
    u64 last = 0;
    // Without a known place progress cannot be seen, so the first empty call then counts as the
    // end.
    const bool known = StreamPlace(f, stream, last);
    for (int idle = 0;;) {
        const s32 got = f.process(stream, out, bytes);
        if (got > 0) return got;
        u64 now = 0;
        if (!known || !StreamPlace(f, stream, now)) return 0;
        // If an empty call moves the position from 100 to 300, idle returns to 0; two more empty
        // calls that stay at 300 raise it to 2 and end the stream. A negative result from process
        // counts as empty.
        idle = now == last ? idle + 1 : 0;
        if (idle == 2) return 0;
        last = now;
    }
}
