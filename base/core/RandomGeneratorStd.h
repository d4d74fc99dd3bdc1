#pragma once
// The console C library's rand/srand: a process-wide 32-bit state (initially
// 1), state = state * 1103515245 + 12345, rand = (state >> 16) & 0x7FFF
// (RAND_MAX 32767). Our own implementation, so sequences are the console's
// whatever the host's C library does. Safe from any thread: every draw takes
// the next state of the one sequence.
#include "base/core/RandomGenerator.h"

class RandomGeneratorStd : public RandomGenerator {
public:
    static constexpr int RAND_MAX_VALUE = 32767;

    // The C library pair itself.
    static int Rand();
    static void Srand(unsigned int seed);

    void SetSeed(int seed) override;
    float Float() override;           // rand() / 32768
    float FloatSymmetric() override;  // (rand() - 16383) / 16384.5
    int Int(int n) override;          // rand() % n
    int Int(int low, int high) override;  // low + rand() % (high - low); low when high <= low
};
