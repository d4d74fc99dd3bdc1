#pragma once
// The tweener's easing curves: each takes (t, b, c, d, control 1, control 2)
// (applied time, start, change, duration) and gives the value. The
// constants are their single-precision values, as the movies were tuned with.
#include "ui_middleware/TweenInfo.h"

namespace vesk {

class TweenEase {
public:
    using Function = double (*)(double t, double b, double c, double d, double control1, double control2);

    // EaseNone for anything outside 0 to 13.
    static Function Get(TweenInfo::EaseType type);

    static double EaseNone(double t, double b, double c, double d, double, double);
    static double EaseRegularIn(double t, double b, double c, double d, double, double);
    static double EaseRegularOut(double t, double b, double c, double d, double, double);
    static double EaseRegularInOut(double t, double b, double c, double d, double, double);
    static double EaseStrongIn(double t, double b, double c, double d, double, double);
    static double EaseStrongOut(double t, double b, double c, double d, double, double);
    static double EaseStrongInOut(double t, double b, double c, double d, double, double);
    static double EaseBackIn(double t, double b, double c, double d, double, double);
    static double EaseBackOut(double t, double b, double c, double d, double, double);
    static double EaseBackInOut(double t, double b, double c, double d, double, double);
    static double EaseBounceIn(double t, double b, double c, double d, double, double);
    static double EaseBounceOut(double t, double b, double c, double d, double, double);
    static double EaseBounceInOut(double t, double b, double c, double d, double, double);
    static double EaseBezier(double t, double b, double c, double d, double control1, double control2);
};

}  // namespace vesk
