/*
 * Computes eased values as pure functions of applied time and maps an ease number to its function.
 * The curves work on t divided by the duration or by half of it, so d must not be zero. Apart from
 * rounding, every curve starts at b and ends at b + c, but the back curves leave that range in
 * between. The in-out curves change formula at half the duration, where both halves meet at b + c
 * / 2.
 */
#include "ui_middleware/TweenEase.h"

namespace vesk {

namespace {

constexpr double kBack = double(1.70158f);
// 1.525 times kBack: each half covers half the change, and the larger factor keeps the overshoot
// at about a tenth of c, as kBack does for the one-sided curves.
constexpr double kBackInOut = double(2.5949095f);
constexpr double kBounce = double(7.5625f);
constexpr double kBounce1 = double(float(1 / 2.75));
constexpr double kBounce2 = double(float(2 / 2.75));
constexpr double kBounce25 = double(float(2.5 / 2.75));
constexpr double kBounce15 = double(float(1.5 / 2.75));
constexpr double kBounce225 = double(float(2.25 / 2.75));
constexpr double kBounce2625 = double(float(2.625 / 2.75));

// The odd power keeps the sign, so the out curves can feed it values from -1 up to 0.
double Fifth(double u) { return u * u * u * u * u; }

}  // namespace

double TweenEase::EaseNone(double t, double b, double c, double d, double, double) { return b + c * t / d; }

double TweenEase::EaseRegularIn(double t, double b, double c, double d, double, double) {
    const double u = t / d;
    return c * u * u + b;
}

double TweenEase::EaseRegularOut(double t, double b, double c, double d, double, double) {
    const double u = t / d;
    return -c * u * (u - 2) + b;
}

double TweenEase::EaseRegularInOut(double t, double b, double c, double d, double, double) {
    const double u = t / (d / 2);
    if (u < 1) return c / 2 * u * u + b;
    return -c / 2 * ((u - 1) * (u - 3) - 1) + b;
}

double TweenEase::EaseStrongIn(double t, double b, double c, double d, double, double) { return c * Fifth(t / d) + b; }

double TweenEase::EaseStrongOut(double t, double b, double c, double d, double, double) {
    return c * (Fifth(t / d - 1) + 1) + b;
}

double TweenEase::EaseStrongInOut(double t, double b, double c, double d, double, double) {
    const double u = t / (d / 2);
    if (u < 1) return c / 2 * Fifth(u) + b;
    return c / 2 * (Fifth(u - 2) + 2) + b;
}

double TweenEase::EaseBackIn(double t, double b, double c, double d, double, double) {
    const double u = t / d;
    return c * u * u * ((kBack + 1) * u - kBack) + b;
}

double TweenEase::EaseBackOut(double t, double b, double c, double d, double, double) {
    const double u = t / d - 1;
    return c * (u * u * ((kBack + 1) * u + kBack) + 1) + b;
}

double TweenEase::EaseBackInOut(double t, double b, double c, double d, double, double) {
    const double u = t / (d / 2);
    if (u < 1) return c / 2 * (u * u * ((kBackInOut + 1) * u - kBackInOut)) + b;
    const double v = u - 2;
    return c / 2 * (v * v * ((kBackInOut + 1) * v + kBackInOut) + 2) + b;
}

double TweenEase::EaseBounceOut(double t, double b, double c, double d, double, double) {
    double u = t / d;
    if (u < kBounce1) return c * (kBounce * u * u) + b;
    if (u < kBounce2) {
        // Shifts u to the middle of this arc: at u = 0.5 the offset is about -0.0455, giving
        // 0.0156 + 0.75, or about 0.766 of c.
        u -= kBounce15;
        return c * (kBounce * u * u + 0.75) + b;
    }
    if (u < kBounce25) {
        u -= kBounce225;
        return c * (kBounce * u * u + 0.9375) + b;
    }
    u -= kBounce2625;
    return c * (kBounce * u * u + 0.984375) + b;
}

double TweenEase::EaseBounceIn(double t, double b, double c, double d, double, double) {
    // Bounce out run backwards in time and value; the start is passed as 0 so that b is added
    // once.
    return c - EaseBounceOut(d - t, 0, c, d, 0, 0) + b;
}

double TweenEase::EaseBounceInOut(double t, double b, double c, double d, double, double) {
    if (t < d / 2) return EaseBounceIn(2 * t, 0, c, d, 0, 0) / 2 + b;
    return EaseBounceOut(2 * t - d, 0, c, d, 0, 0) / 2 + c / 2 + b;
}

double TweenEase::EaseBezier(double t, double b, double c, double d, double control1, double control2) {
    const double u = t / d;
    // Cubic Bernstein form with b factored out: b = 0, c = 1, both controls 1 and u = 0.5 give 0.5
    // * (0.25 + 1.5) = 0.875.
    return b + u * (c * u * u + 3 * (1 - u) * (u * (control2 - b) + (1 - u) * (control1 - b)));
}

TweenEase::Function TweenEase::Get(TweenInfo::EaseType type) {
    static constexpr Function kTable[] = {
        &EaseNone,       &EaseRegularIn, &EaseRegularOut, &EaseRegularInOut, &EaseStrongIn,
        &EaseStrongOut,  &EaseStrongInOut, &EaseBackIn,   &EaseBackOut,      &EaseBackInOut,
        &EaseBounceIn,   &EaseBounceOut, &EaseBounceInOut, &EaseBezier,
    };
    // The unsigned cast turns negative numbers into large ones, so one test covers both ends;
    // kTable must keep the order of EaseType.
    return unsigned(type) < 14 ? kTable[type] : &EaseNone;
}

}  // namespace vesk
