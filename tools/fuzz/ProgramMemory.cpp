#include "tools/fuzz/ProgramMemory.h"

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "base/memory/HeapSanitizer.h"

#if defined(HALC_HEAP_ASAN)
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, std::size_t),
                                              void (*freeHook)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void* p);
void __sanitizer_print_stack_trace();
void __sanitizer_report_error_summary(const char* summary);
}
#endif

namespace fuzz {
namespace {

// Written without allocating: the hooks run inside the allocator. The
// sanitizer repeats the text as its summary, on its own copy of stderr (a
// harness closes the program's).
[[noreturn]] void Finding(const char* text) {
    ssize_t written = write(2, text, std::strlen(text));
    (void)written;
#if defined(HALC_HEAP_ASAN)
    __sanitizer_print_stack_trace();
    __sanitizer_report_error_summary(text);
#endif
    std::abort();
}

// The process's CPU time in seconds (all threads).
double ProcessSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The CPU time at which the input's work is a finding; 0 while no
// ProgramMemory lives.
std::atomic<double> gDeadline{0.0};
std::atomic<double> gStarted{0.0};
std::atomic<std::size_t> gTimedBytes{0};

// One watcher per process, started with the first ProgramMemory (before its
// requests are counted), looking twenty times a second. It never allocates.
void WatchTime() {
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const double deadline = gDeadline.load();
        if (deadline <= 0.0) continue;
        const double now = ProcessSeconds();
        if (now <= deadline) continue;
        char text[256];
        std::snprintf(text, sizeof text,
                      "halcfuzz: an input of %zu bytes took %.1f s of CPU time (at most %.1f): its work grows "
                      "faster than what the file holds\n",
                      gTimedBytes.load(), now - gStarted.load(), deadline - gStarted.load());
        Finding(text);
    }
}

// Once per process: a child forked after the start (a death test, the
// fuzzer's fork mode) has no watcher of its own until it starts one.
void StartWatch() {
    static std::atomic<pid_t> watched{0};
    const pid_t self = getpid();
    if (watched.exchange(self) != self) std::thread(&WatchTime).detach();
}

// The fatal message a loader's format specifies for a bad file, or null.
std::atomic<const char*> gSpecifiedEnd{nullptr};

void FatalIsFinding(const char* message) {
    const char* specified = gSpecifiedEnd.load();
    if (specified != nullptr && std::strncmp(message, specified, std::strlen(specified)) == 0) return;
    char text[512];
    std::snprintf(text, sizeof text, "halcfuzz: the program would end: %s\n", message);
    Finding(text);
}

#if defined(HALC_HEAP_ASAN)
// 0 while no ProgramMemory lives.
std::atomic<std::size_t> gRequestLimit{0};
std::atomic<std::size_t> gInputBytes{0};
// New live bytes since the ProgramMemory began (frees of older blocks make
// it smaller: it never over-counts).
std::atomic<long long> gLiveBytes{0};
std::atomic<std::size_t> gLiveBudget{ProgramMemory::kArenaBytes};

void OnMalloc(const volatile void*, std::size_t size) {
    const std::size_t limit = gRequestLimit.load(std::memory_order_relaxed);
    if (limit == 0) return;
    char text[256];
    if (size > limit) {
        std::snprintf(text, sizeof text,
                      "halcfuzz: a request of %zu bytes for an input of %zu bytes (at most %zu): more than the "
                      "input can justify\n",
                      size, gInputBytes.load(), limit);
        Finding(text);
    }
    const long long live = gLiveBytes.fetch_add(static_cast<long long>(size), std::memory_order_relaxed) +
                           static_cast<long long>(size);
    const std::size_t budget = gLiveBudget.load(std::memory_order_relaxed);
    if (live > static_cast<long long>(budget)) {
        std::snprintf(text, sizeof text,
                      "halcfuzz: %lld new live bytes for an input of %zu bytes: more than the loader's heap can "
                      "spare (%zu)\n",
                      live, gInputBytes.load(), budget);
        Finding(text);
    }
}

void OnFree(const volatile void* p) {
    if (p == nullptr || gRequestLimit.load(std::memory_order_relaxed) == 0) return;
    gLiveBytes.fetch_sub(static_cast<long long>(__sanitizer_get_allocated_size(p)), std::memory_order_relaxed);
}

void InstallHooks() {
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree) != 0;
    if (!installed) Finding("halcfuzz: cannot watch the allocator\n");
}
#endif

}  // namespace

ProgramMemory::ProgramMemory(std::size_t inputBytes, const char* specifiedEnd, std::size_t liveBudget, double seconds)
    : previous(FatalError::SetFatalErrorHandler(&FatalIsFinding)) {
    gSpecifiedEnd.store(specifiedEnd);
    StartWatch();
    gTimedBytes.store(inputBytes);
    const double now = ProcessSeconds();
    gStarted.store(now);
    gDeadline.store(now + (seconds > 0.0 ? seconds : TimeLimit(inputBytes)));
#if defined(HALC_HEAP_ASAN)
    InstallHooks();
    gInputBytes.store(inputBytes);
    gLiveBytes.store(0);
    gLiveBudget.store(liveBudget != 0 ? liveBudget : kArenaBytes);
    gRequestLimit.store(RequestLimit(inputBytes));
#else
    (void)inputBytes;
    (void)liveBudget;
#endif
}

ProgramMemory::~ProgramMemory() {
    gDeadline.store(0.0);
#if defined(HALC_HEAP_ASAN)
    gRequestLimit.store(0);
#endif
    FatalError::SetFatalErrorHandler(previous);
    gSpecifiedEnd.store(nullptr);
}

#if defined(HALC_HEAP_ASAN)
ProgramMemory::Untracked::Untracked() : limit(gRequestLimit.exchange(0)) {}

ProgramMemory::Untracked::~Untracked() { gRequestLimit.store(limit); }
#else
ProgramMemory::Untracked::Untracked() : limit(0) {}

ProgramMemory::Untracked::~Untracked() { (void)limit; }
#endif

}  // namespace fuzz
