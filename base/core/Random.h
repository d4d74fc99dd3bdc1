#pragma once
// The program's random numbers: static calls forwarded to the generator that
// Random::generator points at (initially defaultGenerator).
#include "base/core/RandomGeneratorStd.h"

class Random {
public:
    static RandomGenerator* generator;
    static RandomGeneratorStd defaultGenerator;

    static void SetSeed(int seed) { generator->SetSeed(seed); }
    static float Float() { return generator->Float(); }
    static float FloatSymmetric() { return generator->FloatSymmetric(); }
    static int Int(int n) { return generator->Int(n); }
    static int Int(int low, int high) { return generator->Int(low, high); }
};
