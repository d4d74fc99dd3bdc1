#include "base/core/RandomGeneratorStd.h"

namespace {
unsigned int randState = 1;
}

int RandomGeneratorStd::Rand() {
    randState = randState * 1103515245u + 12345u;
    return int((randState >> 16) & 0x7FFFu);
}

void RandomGeneratorStd::Srand(unsigned int seed) { randState = seed; }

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
