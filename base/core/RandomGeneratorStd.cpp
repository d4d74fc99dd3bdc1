#include "base/core/RandomGeneratorStd.h"

#include <atomic>

namespace {
// The sound worker draws beside the game threads: each draw advances the
// state exactly once, so concurrent callers share one sequence between them.
std::atomic<unsigned int> randState{1};
}

int RandomGeneratorStd::Rand() {
    unsigned int state = randState.load(std::memory_order_relaxed);
    unsigned int next;
    do {
        next = state * 1103515245u + 12345u;
    } while (!randState.compare_exchange_weak(state, next, std::memory_order_relaxed));
    return int((next >> 16) & 0x7FFFu);
}

void RandomGeneratorStd::Srand(unsigned int seed) { randState.store(seed, std::memory_order_relaxed); }

void RandomGeneratorStd::SetSeed(int seed) { Srand(static_cast<unsigned int>(seed)); }

float RandomGeneratorStd::Float() { return float(Rand()) / 32768.0f; }

float RandomGeneratorStd::FloatSymmetric() { return float(Rand() - 16383) / 16384.5f; }

int RandomGeneratorStd::Int(int n) {
    if (n <= 0) return 0;
    return Rand() % n;
}

int RandomGeneratorStd::Int(int low, int high) {
    // An empty range would divide by zero: it yields low.
    if (high <= low) return low;
    unsigned int span = unsigned(high) - unsigned(low);
    return int(unsigned(low) + unsigned(Rand()) % span);
}
