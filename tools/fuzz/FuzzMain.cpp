// One libFuzzer harness: HALC_FUZZ_TARGET names the halctool reader it feeds.
#include <cstdio>
#include <cstdlib>

#include "tools/fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size) {
    static const fuzz::FuzzTargets::Target* target = [] {
        const fuzz::FuzzTargets::Target* found = fuzz::FuzzTargets::Find(HALC_FUZZ_TARGET);
        if (found == nullptr) {
            std::fprintf(stderr, "halcfuzz: no target '%s'\n", HALC_FUZZ_TARGET);
            std::abort();
        }
        fuzz::FuzzTargets::SilenceOutput(false);
        return found;
    }();
    // A status other than 0 or 1 (a usage error) is the harness's fault, not the
    // input's.
    if (!fuzz::FuzzTargets::RunInput(*target, data, size)) std::abort();
    return 0;
}
