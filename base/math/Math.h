#pragma once
// Float constants and the clamped arc cosine shared by the math types.
#include <cmath>

class Math
{
public:
    static constexpr float FLOAT_MAX_VALUE = 3.4028235e38f;   // 0x7F7FFFFF, the largest float
    static constexpr float FLOAT_MIN_VALUE = -3.4028235e38f;  // 0xFF7FFFFF, the most negative float
    static constexpr float FLOAT_EPSILON = 1.1920929e-7f;     // 0x34000000, 2^-23
    static constexpr float ZERO_TOLERANCE = 1e-6f;            // 0x358637BD
    static constexpr float PI = 3.14159265358979323846f;
    static constexpr float HALF_PI = PI * 0.5f;
    static constexpr float TWO_PI = PI * 2.0f;

    // Arc cosine that saturates outside [-1, 1] instead of returning NaN.
    static float ACos(float x)
    {
        if (x <= -1.0f)
            return PI;
        if (x >= 1.0f)
            return 0.0f;
        return std::acos(x);
    }
};
