#pragma once
// Interface of a random number generator.

class RandomGenerator {
public:
    virtual ~RandomGenerator() = default;
    virtual void SetSeed(int seed) = 0;
    virtual float Float() = 0;           // [0, 1)
    virtual float FloatSymmetric() = 0;  // about (-1, 1)
    virtual int Int(int n) = 0;          // [0, n); 0 when n <= 0
    virtual int Int(int low, int high) = 0;  // [low, high)
};
