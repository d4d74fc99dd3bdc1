/*
 * Evaluates B-spline curves of degree 0 to 3 at one time, from a window of knot times and control
 * points around a knot. EvaluateCurveAtKnotIndex has BuildCurveWindow gather that window through
 * ConstructWindow, then passes it to SampleBSpline, which picks an evaluator from the tables by
 * degree and dimension. The evaluator turns the knots into basis coefficients and sums the control
 * points with them. Windows reaching past the curve's ends are filled beforehand, so evaluators do
 * no bounds checks.
 */
#include "animation_format/MarrowBSpline.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "animation_format/MarrowVector4.h"
#include "platform/marrow/MarrowLog.h"

namespace marrow {

namespace {

// The basis coefficients, inlined into the evaluators; the exported
// functions below wrap them.
inline f32 DivideOrZero(f32 A, f32 B) { return B != 0.0f ? A / B : 0.0f; }

// The weights are for pi[-1] and pi[0]. A zero-length span gives u = 0, which takes pi[-1] whole.
inline void LinearBasis(const f32* ti, f32 Time, f32* Coefficients) {
    const f32 u = DivideOrZero(Time - ti[-1], ti[0] - ti[-1]);
    Coefficients[0] = 1.0f - u;
    Coefficients[1] = u;
}

// The weights are for pi[-2], pi[-1] and pi[0]; the middle one is one minus the other two,
// expanded, so they sum to one. Knots 0, 1, 2, 3 at Time 1.5 give u = 0.5, v = 0.75, w = 0.25 and
// the weights 0.125, 0.75, 0.125.
inline void QuadraticBasis(const f32* ti, f32 Time, f32* Coefficients) {
    f32 u = DivideOrZero(Time - ti[-1], ti[0] - ti[-1]);
    f32 v = DivideOrZero(Time - ti[-2], ti[0] - ti[-2]);
    f32 w = DivideOrZero(Time - ti[-1], ti[1] - ti[-1]);
    f32 c2 = u * w;
    Coefficients[0] = (1.0f - u) * (1.0f - v);
    Coefficients[1] = u + v - u * v - c2;
    Coefficients[2] = c2;
}

// The weights are for pi[-3] .. pi[0] and sum to one. Knots 0 .. 5 at Time 2.5 give a = 0.5, b =
// 0.75, c = 0.25, d = 0.5, e = 1/6, f = 5/6 and the weights 1/48, 23/48, 23/48, 1/48.
inline void CubicBasis(const f32* ti, f32 Time, f32* Coefficients) {
    // The six quotients (zero over a zero span), four and two at a time in
    // vector lanes. The knots are read one by one (see LoadControl).
    f32 t3 = ti[-3], t2 = ti[-2], t1 = ti[-1], t0 = ti[0], u1 = ti[1], u2 = ti[2];
    asm("" : "+x"(t3), "+x"(t2), "+x"(t1), "+x"(t0), "+x"(u1), "+x"(u2));
    const vector4 from = {t1, t2, t1, t2};
    const vector4 to = {t0, t0, u1, u1};
    const vector4 fromEF = {t1, t3, 0.0f, 0.0f};
    // Only the first two lanes are used; the others get a span of 1 so that they do not divide by
    // zero.
    const vector4 toEF = {u2, t0, 1.0f, 1.0f};
    const vector4 time = Splat4(Time);
    const vector4 spans = to - from;
    const vector4 spansEF = toEF - fromEF;
    // The division runs in every lane, so a zero span yields an infinity or NaN there, which the
    // selection replaces with 0.
    const vector4 abcd = SelectLanes(NonZeroLanes(spans), (time - from) / spans, Splat4(0.0f));
    const vector4 ef = SelectLanes(NonZeroLanes(spansEF), (time - fromEF) / spansEF, Splat4(0.0f));
    const f32 a = abcd[0], b = abcd[1], c = abcd[2], d = abcd[3], e = ef[0], f = ef[1];
    f32 na = 1.0f - a;
    f32 nab = na * b;
    f32 nanb = na * (1.0f - b);
    f32 ac = a * c;
    f32 anc = a * (1.0f - c);
    Coefficients[0] = nanb * (1.0f - f);
    Coefficients[1] = nanb * f + nab * (1.0f - d) + anc * (1.0f - d);
    Coefficients[2] = nab * d + anc * d + ac * (1.0f - e);
    Coefficients[3] = ac * e;
}

}  // namespace

f32 FastDivGreater0(f32 A, f32 B) { return DivideOrZero(A, B); }

f32 LinearCoefficient(const f32* ti, f32 Time) { return DivideOrZero(Time - ti[-1], ti[0] - ti[-1]); }

void LinearCoefficients(const f32* ti, f32 Time, f32* Coefficients) { LinearBasis(ti, Time, Coefficients); }

void QuadraticCoefficients(const f32* ti, f32 Time, f32* Coefficients) { QuadraticBasis(ti, Time, Coefficients); }

void CubicCoefficients(const f32* ti, f32 Time, f32* Coefficients) { CubicBasis(ti, Time, Coefficients); }

f32 VectorLengthSquaredN(s32 Dimension, const f32* Vector) {
    f32 sum = 0.0f;
    for (s32 i = 0; i < Dimension; ++i) {
        sum += Vector[i] * Vector[i];
    }
    return sum;
}

f32 VectorLengthN(s32 Dimension, const f32* Vector) { return std::sqrt(VectorLengthSquaredN(Dimension, Vector)); }

void VectorScaleN(s32 Dimension, f32 Scale, f32* Vector) {
    for (s32 i = 0; i < Dimension; ++i) {
        Vector[i] *= Scale;
    }
}

void NormalizeN(s32 Dimension, f32* Vector) {
    f32 length = VectorLengthN(Dimension, Vector);
    if (length > 0.0f) {
        VectorScaleN(Dimension, 1.0f / length, Vector);
    }
}

// 0.5 (3 - s) approximates 1 / sqrt(s) near s = 1 without a root or a division. Length 1.1 has s =
// 1.21 and factor 0.895, giving length 0.9845. The factor falls to 0 at s = 3 and is negative
// beyond, so the input must really be close to unit length.
void NormalizeCloseToOne3(f32* Vector) {
    f32 s = Vector[0] * Vector[0] + Vector[1] * Vector[1] + Vector[2] * Vector[2];
    f32 factor = 0.5f * (3.0f - s);
    Vector[0] *= factor;
    Vector[1] *= factor;
    Vector[2] *= factor;
}

f32 VectorLengthSquared4(const f32* Vector) {
    return Vector[0] * Vector[0] + Vector[1] * Vector[1] + Vector[2] * Vector[2] + Vector[3] * Vector[3];
}

// A zero vector gets factor 1, so Normalize4 can scale without a test of its own.
f32 LengthFactor4(const f32* Vector) {
    f32 squared = VectorLengthSquared4(Vector);
    return squared > 0.0f ? 1.0f / std::sqrt(squared) : 1.0f;
}

void VectorScale4(f32 Scale, f32* Vector) {
    Vector[0] *= Scale;
    Vector[1] *= Scale;
    Vector[2] *= Scale;
    Vector[3] *= Scale;
}

void Normalize4(f32* Vector) { VectorScale4(LengthFactor4(Vector), Vector); }

namespace {

template <s32 Degree>
inline void Coefficients(const f32* ti, f32 Time, f32* c) {
    if constexpr (Degree == 1) {
        LinearBasis(ti, Time, c);
    } else if constexpr (Degree == 2) {
        QuadraticBasis(ti, Time, c);
    } else if constexpr (Degree == 3) {
        CubicBasis(ti, Time, c);
    }
}

// A control point read float by float: windows are written so by the
// extractors just before, and a wider load would wait for those stores to
// retire instead of taking their values. (The empty asm statements keep the
// compiler from merging the reads into one.)
template <s32 Dimension>
inline vector4 LoadControl(const f32* At) {
    // With three components At[3] belongs to the next control point or lies past the last one, so
    // it is not read.
    f32 x = At[0], y = At[1], z = At[2], w = Dimension == 4 ? At[3] : 0.0f;
    asm("" : "+x"(x), "+x"(y), "+x"(z), "+x"(w));
    return vector4{x, y, z, w};
}

// Evaluator for a degree and dimension fixed at compile time. Dimensions 3 and 4 use vector
// registers, the others scalar loops. Degree 0 copies pi[0] and ignores ti, Time and Normalize.
template <s32 Degree, s32 Dimension, bool Normalize>
void Evaluate(const f32* ti, const f32* pi, f32 Time, f32* Result) {
    if constexpr (Degree == 0) {
        std::memcpy(Result, pi, sizeof(f32) * Dimension);
    } else if constexpr (Dimension == 3 || Dimension == 4) {
        // One control per register: each lane sums c0 p0 + c1 p1 + ... in
        // order, and the normalisation keeps the scalar steps.
        f32 c[Degree + 1];
        Coefficients<Degree>(ti, Time, c);
        // pi is the last control point in use; c[0] belongs to the one Degree points before it.
        const f32* p = pi - Degree * Dimension;
        vector4 sum = Splat4(c[0]) * LoadControl<Dimension>(p);
        for (s32 k = 1; k <= Degree; ++k) {
            sum += Splat4(c[k]) * LoadControl<Dimension>(p + k * Dimension);
        }
        // Three components get the single Newton step of NormalizeCloseToOne3, four the exact
        // division of Normalize4.
        if constexpr (Normalize && Dimension == 3) {
            const f32 squared = sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2];
            sum *= Splat4(0.5f * (3.0f - squared));
        } else if constexpr (Normalize && Dimension == 4) {
            const f32 squared = Dot4InOrder(sum, sum);
            sum *= Splat4(squared > 0.0f ? 1.0f / std::sqrt(squared) : 1.0f);
        }
        if constexpr (Dimension == 4) {
            Store4(Result, sum);
        } else {
            Store3(Result, sum);
        }
    } else {
        f32 c[Degree + 1];
        Coefficients<Degree>(ti, Time, c);
        const f32* p = pi - Degree * Dimension;
        for (s32 j = 0; j < Dimension; ++j) {
            f32 sum = c[0] * p[j];
            for (s32 k = 1; k <= Degree; ++k) {
                sum += c[k] * p[k * Dimension + j];
            }
            Result[j] = sum;
        }
        if constexpr (Normalize && Dimension == 3) {
            NormalizeCloseToOne3(Result);
        } else if constexpr (Normalize && Dimension == 4) {
            Normalize4(Result);
        }
    }
}

// Evaluator for a dimension known only at run time. Normalising here divides by the true length
// whatever the dimension, and applies to degree 0 too.
template <s32 Degree>
void EvaluateGeneral(const f32* ti, const f32* pi, s32 Dimension, bool Normalize, f32 Time, f32* Result) {
    if constexpr (Degree == 0) {
        // A negative dimension must be raised to 0, or it would turn into a huge unsigned size.
        std::memcpy(Result, pi, sizeof(f32) * std::max(Dimension, 0));
    } else {
        f32 c[Degree + 1];
        Coefficients<Degree>(ti, Time, c);
        const f32* p = pi - Degree * Dimension;
        for (s32 j = 0; j < Dimension; ++j) {
            f32 sum = c[0] * p[j];
            for (s32 k = 1; k <= Degree; ++k) {
                sum += c[k] * p[k * Dimension + j];
            }
            Result[j] = sum;
        }
    }
    if (Normalize) {
        NormalizeN(Dimension, Result);
    }
}

}  // namespace

#define MARROW_DEFINE_BSPLINE(Degree, Dimension)                                                    \
    void SampleBSpline##Degree##x##Dimension(const f32* ti, const f32* pi, f32 Time, f32* Result) { \
        Evaluate<Degree, Dimension, false>(ti, pi, Time, Result);                                   \
    }
// The dimensions listed here are the non-null columns of Evaluators; a new one also needs its
// declaration in the header.
#define MARROW_DEFINE_BSPLINE_ROW(Degree) \
    MARROW_DEFINE_BSPLINE(Degree, 1)      \
    MARROW_DEFINE_BSPLINE(Degree, 2)      \
    MARROW_DEFINE_BSPLINE(Degree, 3)      \
    MARROW_DEFINE_BSPLINE(Degree, 4)      \
    MARROW_DEFINE_BSPLINE(Degree, 9)
MARROW_DEFINE_BSPLINE_ROW(0)
MARROW_DEFINE_BSPLINE_ROW(1)
MARROW_DEFINE_BSPLINE_ROW(2)
MARROW_DEFINE_BSPLINE_ROW(3)
#undef MARROW_DEFINE_BSPLINE_ROW
#undef MARROW_DEFINE_BSPLINE

#define MARROW_DEFINE_BSPLINE_N(Degree, Dimension)                                                     \
    void SampleBSpline##Degree##x##Dimension##n(const f32* ti, const f32* pi, f32 Time, f32* Result) { \
        Evaluate<Degree, Dimension, true>(ti, pi, Time, Result);                                       \
    }
MARROW_DEFINE_BSPLINE_N(1, 3)
MARROW_DEFINE_BSPLINE_N(2, 3)
MARROW_DEFINE_BSPLINE_N(3, 3)
MARROW_DEFINE_BSPLINE_N(1, 4)
MARROW_DEFINE_BSPLINE_N(2, 4)
MARROW_DEFINE_BSPLINE_N(3, 4)
#undef MARROW_DEFINE_BSPLINE_N

void SampleBSpline0xN(const f32* ti, const f32* pi, s32 Dimension, bool Normalize, f32 Time, f32* Result) {
    EvaluateGeneral<0>(ti, pi, Dimension, Normalize, Time, Result);
}
void SampleBSpline1xN(const f32* ti, const f32* pi, s32 Dimension, bool Normalize, f32 Time, f32* Result) {
    EvaluateGeneral<1>(ti, pi, Dimension, Normalize, Time, Result);
}
void SampleBSpline2xN(const f32* ti, const f32* pi, s32 Dimension, bool Normalize, f32 Time, f32* Result) {
    EvaluateGeneral<2>(ti, pi, Dimension, Normalize, Time, Result);
}
void SampleBSpline3xN(const f32* ti, const f32* pi, s32 Dimension, bool Normalize, f32 Time, f32* Result) {
    EvaluateGeneral<3>(ti, pi, Dimension, Normalize, Time, Result);
}

// The null entries, dimensions 0 and 5 to 8, make SampleBSpline fall back to the general
// evaluators.
bspline_evaluator* const Evaluators[4][10] = {
    {nullptr, SampleBSpline0x1, SampleBSpline0x2, SampleBSpline0x3, SampleBSpline0x4, nullptr, nullptr, nullptr,
     nullptr, SampleBSpline0x9},
    {nullptr, SampleBSpline1x1, SampleBSpline1x2, SampleBSpline1x3, SampleBSpline1x4, nullptr, nullptr, nullptr,
     nullptr, SampleBSpline1x9},
    {nullptr, SampleBSpline2x1, SampleBSpline2x2, SampleBSpline2x3, SampleBSpline2x4, nullptr, nullptr, nullptr,
     nullptr, SampleBSpline2x9},
    {nullptr, SampleBSpline3x1, SampleBSpline3x2, SampleBSpline3x3, SampleBSpline3x4, nullptr, nullptr, nullptr,
     nullptr, SampleBSpline3x9},
};

// Row 0 reuses the plain evaluators, so degree 0 returns the stored control point without
// normalising it. In the other rows dimensions such as 2 or 9 are null, which leaves their
// normalising to the general evaluator.
bspline_evaluator* const NormalizedEvaluators[4][10] = {
    {nullptr, SampleBSpline0x1, SampleBSpline0x2, SampleBSpline0x3, SampleBSpline0x4, nullptr, nullptr, nullptr,
     nullptr, SampleBSpline0x9},
    {nullptr, nullptr, nullptr, SampleBSpline1x3n, SampleBSpline1x4n, nullptr, nullptr, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, SampleBSpline2x3n, SampleBSpline2x4n, nullptr, nullptr, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, SampleBSpline3x3n, SampleBSpline3x4n, nullptr, nullptr, nullptr, nullptr, nullptr},
};

general_bspline_evaluator* const GeneralEvaluators[4] = {SampleBSpline0xN, SampleBSpline1xN, SampleBSpline2xN,
                                                         SampleBSpline3xN};

void SampleBSpline(s32 Degree, s32 Dimension, bool Normalize, const f32* ti, const f32* pi, f32 Time, f32* Result) {
    // Degree indexes all three tables, so it is tested before any of them is read.
    if (Degree < 0 || Degree > MaximumBSplineDegree) {
        MarrowLogError(DataTypeLogMessage, "%s %d is out of range [0, %d)", "Degree", Degree, MaximumBSplineDegree + 1);
        return;
    }
    // Dimensions outside the ten columns, negative ones included, must not index the tables and go
    // straight to the general evaluator.
    if (Dimension >= 0 && Dimension < 10) {
        bspline_evaluator* evaluator =
            Normalize ? NormalizedEvaluators[Degree][Dimension] : Evaluators[Degree][Dimension];
        if (evaluator) {
            evaluator(ti, pi, Time, Result);
            return;
        }
    }
    general_bspline_evaluator* general = GeneralEvaluators[Degree];
    if (!general) {
        MarrowLogError(DataTypeLogMessage, "%s is not allowed to be NULL", "General");
        return;
    }
    general(ti, pi, Dimension, Normalize, Time, Result);
}

// Calls the table entry without a null test, so the caller must know that the entry exists;
// dimension 5, for one, has none.
void UncheckedSampleBSpline(s32 Degree, s32 Dimension, const f32* ti, const f32* pi, f32 Time, f32* Result) {
    Evaluators[Degree][Dimension](ti, pi, Time, Result);
}

void UncheckedSampleBSplineN(s32 Degree, s32 Dimension, const f32* ti, const f32* pi, f32 Time, f32* Result) {
    NormalizedEvaluators[Degree][Dimension](ti, pi, Time, Result);
}

// A quaternion and its negation are the same rotation, but blending the two cancels them out
// instead of staying near that rotation. The walk must go forward, since each comparison uses the
// previous quaternion after its own possible negation: 1, -1, -1 along one axis becomes 1, 1, 1.
void MakeQuaternionsContinuous(s32 Count, f32* Quaternions) {
    for (s32 k = 1; k < Count; ++k) {
        const f32* previous = Quaternions + (k - 1) * 4;
        f32* q = Quaternions + k * 4;
        if (previous[0] * q[0] + previous[1] * q[1] + previous[2] * q[2] + previous[3] * q[3] < 0.0f) {
            VectorScale4(-1.0f, q);
        }
    }
}

namespace {

// A null Identity gives zeros; a dimension of 0 or less writes nothing.
void CopyIdentity(s32 Dimension, const f32* Identity, f32* Out) {
    for (s32 j = 0; j < Dimension; ++j) {
        Out[j] = Identity ? Identity[j] : 0.0f;
    }
}

// A curve is a usable neighbour when it has knots of the window's dimension.
bool UsableNeighbour(const curve2* Curve, s32 Dimension) {
    return Curve && CurveGetKnotCount(*Curve) > 0 && CurveGetDimensionUnchecked(*Curve) == Dimension;
}

}  // namespace

namespace {

// ConstructBSplineBuffers; with AllControls false, a window inside the curve
// gets only the controls an evaluator reads (pi[-d] .. pi[0]), the rest of
// its control buffer left alone.
bool ConstructWindow(s32 Dimension, const curve2* PriorCurve, const curve2& Curve, const curve2* FollowingCurve,
                     f32 PriorDuration, f32 CurveDuration, f32 FollowingDuration, s32 KnotIndex, f32* KnotBuffer,
                     f32* ControlBuffer, const f32** ti, const f32** pi, const f32* IdentityVector, bool AllControls) {
    // Slot s of the buffers stands for knot i - d + s, which puts knot i in slot d, at ti[0]. A
    // cubic window has six slots; degree 0 still needs one for its control point.
    const s32 d = CurveGetDegree(Curve);
    const s32 slots = std::max(2 * d, 1);
    *ti = KnotBuffer + d;
    *pi = ControlBuffer + s64(d) * std::max(Dimension, 0);
    const s32 fullCount = CurveGetKnotCount(Curve);
    // This has to come before the clamp below, whose upper bound would be negative for a curve
    // without knots.
    if (Dimension <= 0 || fullCount <= 0 || CurveGetDimensionUnchecked(Curve) != Dimension) {
        // Nothing to gather: a window of identity values evaluates to identity.
        for (s32 s = 0; s < slots; ++s) {
            KnotBuffer[s] = 0.0f;
            CopyIdentity(Dimension, IdentityVector, ControlBuffer + s64(s) * Dimension);
        }
        return true;
    }
    if (CurveIsKeyframed(Curve)) {
        // Keyframes store no times: their window's times are all 0.
        std::fill(KnotBuffer, KnotBuffer + slots, 0.0f);
    }
    const s32 i = std::clamp(KnotIndex, 0, fullCount - 1);
    if (d == 0) {
        // Degree 0 reads only pi[0], the control point of knot i.
        CurveExtractKnotValues(Curve, i, 1, KnotBuffer, ControlBuffer, IdentityVector);
        return false;
    }
    // The last knot of a looping curve is the first of its next pass.
    const s32 n = FollowingCurve && fullCount > 1 ? fullCount - 1 : fullCount;
    const s32 start = i - d;
    // The whole window lies inside the curve. With d = 3, 10 knots and no following curve this
    // holds for i = 3 .. 7.
    if (start >= 0 && i + d <= n) {
        // This format's knots and controls are plain floats, so the window points straight into
        // the curve. The control buffer stays unwritten, and ti and pi last only as long as the
        // curve's data.
        if (const curve_data_da_k32f_c32f* raw = CurveGetContentsOfDaK32fC32f(Curve)) {
            *ti = raw->Knots + i;
            *pi = raw->Controls + s64(i) * Dimension;
            return false;
        }
        if (AllControls) {
            CurveExtractKnotValues(Curve, start, 2 * d, KnotBuffer, ControlBuffer, IdentityVector);
        } else {
            // The first d + 1 slots are pi[-d] .. pi[0]. The remaining d - 1 matter only for their
            // times, so they are extracted without controls: a cubic window takes 4 and then 2, a
            // linear one takes 2 and has none left.
            CurveExtractKnotValues(Curve, start, d + 1, KnotBuffer, ControlBuffer, IdentityVector);
            if (d > 1) {
                CurveExtractKnotValues(Curve, start + d + 1, d - 1, KnotBuffer + d + 1, nullptr, IdentityVector);
            }
        }
        return false;
    }

    // The curve itself supplies knots first .. end - 1, in slots leading .. last. With d = 3, i =
    // 1 and n = 10, start is -2, so slots 0 and 1 lie before the curve and slots 2 .. 5 take knots
    // 0 .. 3.
    const s32 first = std::max(start, 0);
    const s32 end = std::min(i + d, n);
    const s32 leading = first - start;
    // At least 1, because i is a knot of the curve and d is at least 1, even when n leaves out the
    // last knot. Both fills below rely on this: they read slots leading and last, which must
    // already hold the curve's own knots.
    const s32 count = end - first;
    const s32 last = leading + count - 1;
    CurveExtractKnotValues(Curve, first, count, KnotBuffer + leading, ControlBuffer + s64(leading) * Dimension,
                           IdentityVector);
    auto control = [&](s32 Slot) { return ControlBuffer + s64(Slot) * Dimension; };

    if (leading > 0) {
        if (PriorCurve && CurveIsIdentity(*PriorCurve)) {
            // Identity slots are spaced one PriorDuration apart, going back from the curve's first
            // knot.
            for (s32 s = 0; s < leading; ++s) {
                KnotBuffer[s] = KnotBuffer[leading] - f32(leading - s) * PriorDuration;
                CopyIdentity(Dimension, IdentityVector, control(s));
            }
        } else if (UsableNeighbour(PriorCurve, Dimension)) {
            // The prior curve's last knot coincides with this curve's start.
            const s32 priorCount = CurveGetKnotCount(*PriorCurve);
            // r is the number of prior knots to use: all but the last, or the only one.
            const s32 r = priorCount == 1 ? 1 : priorCount - 1;
            s32 source = r - 1;
            f32 shift = PriorDuration;
            // Fills from the nearest slot outwards, walking the prior curve backwards and
            // subtracting one more duration whenever its knots run out. Prior knots 0, 1, 2 with
            // duration 2 give r = 2 and the times 1 - 2 = -1, 0 - 2 = -2, then 1 - 4 = -3.
            for (s32 s = leading - 1; s >= 0; --s) {
                if (source < 0) {
                    source = r - 1;
                    shift += PriorDuration;
                }
                CurveExtractKnotValues(*PriorCurve, source, 1, KnotBuffer + s, control(s), IdentityVector);
                KnotBuffer[s] -= shift;
                --source;
            }
        } else {
            // With no neighbour the first knot and control point are repeated. The zero spans this
            // creates are why the basis functions need their zero test.
            for (s32 s = 0; s < leading; ++s) {
                KnotBuffer[s] = KnotBuffer[leading];
                std::memcpy(control(s), control(leading), sizeof(f32) * Dimension);
            }
        }
    }

    if (last + 1 < 2 * d) {
        if (FollowingCurve && CurveIsIdentity(*FollowingCurve)) {
            for (s32 s = last + 1; s < 2 * d; ++s) {
                KnotBuffer[s] = KnotBuffer[last] + f32(s - last) * FollowingDuration;
                CopyIdentity(Dimension, IdentityVector, control(s));
            }
        } else if (UsableNeighbour(FollowingCurve, Dimension)) {
            const s32 followingCount = CurveGetKnotCount(*FollowingCurve);
            // The following curve's last knot is passed over because it coincides with the first
            // knot of the pass after it.
            const s32 lastSource = std::max(followingCount - 2, 0);
            s32 source = 0;
            // The following curve's time 0 falls at this curve's end, so its times move by
            // CurveDuration, plus one FollowingDuration for each further pass. Knots 0, 1, 2 with
            // both durations 2 give 2, 3, then 0 + 4 = 4.
            f32 shift = CurveDuration;
            for (s32 s = last + 1; s < 2 * d; ++s) {
                CurveExtractKnotValues(*FollowingCurve, source, 1, KnotBuffer + s, control(s), IdentityVector);
                KnotBuffer[s] += shift;
                if (++source > lastSource) {
                    source = 0;
                    shift += FollowingDuration;
                }
            }
        } else {
            for (s32 s = last + 1; s < 2 * d; ++s) {
                KnotBuffer[s] = KnotBuffer[last];
                std::memcpy(control(s), control(last), sizeof(f32) * Dimension);
            }
        }
    }
    // Reached only when start is negative or i + d exceeds n, so at least one slot was filled.
    return true;
}

}  // namespace

bool ConstructBSplineBuffers(s32 Dimension, const curve2* PriorCurve, const curve2& Curve, const curve2* FollowingCurve,
                             f32 PriorDuration, f32 CurveDuration, f32 FollowingDuration, s32 KnotIndex,
                             f32* KnotBuffer, f32* ControlBuffer, const f32** ti, const f32** pi,
                             const f32* IdentityVector) {
    // AllControls is true here, so the window also has the controls after pi[0], which the
    // evaluators do not read.
    return ConstructWindow(Dimension, PriorCurve, Curve, FollowingCurve, PriorDuration, CurveDuration,
                           FollowingDuration, KnotIndex, KnotBuffer, ControlBuffer, ti, pi, IdentityVector, true);
}

s32 WindowControlCount(const curve2& Curve, s32 Dimension) {
    const s32 degree = CurveGetDegree(Curve);
    if (degree > MaximumBSplineDegree || Dimension <= 0 || Dimension > MaximumWindowDimension) {
        return 0;
    }
    // A cubic curve of 4 components needs 6 x 4 = 24 floats, a degree 0 curve just one control
    // point.
    return std::max(2 * degree, 1) * Dimension;
}

bool BuildCurveWindow(const curve2& Curve, s32 Dimension, bool Normalize, bool WrapsAtStart, bool WrapsAtEnd,
                      f32 CurveDuration, s32 KnotIndex, f32* KnotBuffer, f32* ControlBuffer, const f32** ti,
                      const f32** pi, const f32* IdentityVector) {
    const s32 degree = CurveGetDegree(Curve);
    // On this path the buffers, ti and pi are all left unwritten.
    if (degree > MaximumBSplineDegree || Dimension <= 0 || Dimension > MaximumWindowDimension) {
        return false;
    }
    // On a side that wraps, the curve is its own neighbour, which is why one duration serves for
    // all three. On the other side a null neighbour makes the end values repeat.
    bool filled = ConstructWindow(Dimension, WrapsAtStart ? &Curve : nullptr, Curve, WrapsAtEnd ? &Curve : nullptr,
                                  CurveDuration, CurveDuration, CurveDuration, KnotIndex, KnotBuffer, ControlBuffer,
                                  ti, pi, IdentityVector, false);
    // A filled window can join the curve's end to its start, where the quaternion signs may
    // disagree. An unfilled one must be left out, since pi may then point into the curve and not
    // into ControlBuffer. The first degree + 1 controls are the ones evaluated.
    if (filled && Normalize && Dimension == 4) {
        MakeQuaternionsContinuous(degree + 1, ControlBuffer);
    }
    return true;
}

void EvaluateCurveAtKnotIndex(s32 Dimension, bool Normalize, bool WrapsAtStart, const curve2& Curve, bool WrapsAtEnd,
                              f32 CurveDuration, s32 KnotIndex, f32 Time, f32* Result, const f32* IdentityVector) {
    // Tested before the dimension, so an identity curve is accepted whatever dimension it reports.
    if (CurveIsIdentity(Curve)) {
        CopyIdentity(Dimension, IdentityVector, Result);
        return;
    }
    if (CurveGetDimensionUnchecked(Curve) != Dimension) {
        MarrowLogError(DataTypeLogMessage, "Curve of dimension %d evaluated as dimension %d",
                       CurveGetDimensionUnchecked(Curve), Dimension);
        return;
    }
    // One value serves for every time, so knot 0 goes straight into Result, without its time and
    // without normalising.
    if (CurveIsConstantOrIdentity(Curve)) {
        CurveExtractKnotValues(Curve, 0, 1, nullptr, Result, IdentityVector);
        return;
    }
    const s32 degree = CurveGetDegree(Curve);
    if (degree > MaximumBSplineDegree) {
        MarrowLogError(DataTypeLogMessage, "%s %d is out of range [0, %d)", "Degree", degree, MaximumBSplineDegree + 1);
        return;
    }
    // The arrays below have a fixed size, 6 x 9 = 54 control floats, so a larger dimension has to
    // stop here.
    if (Dimension > MaximumWindowDimension) {
        MarrowLogError(DataTypeLogMessage, "%s %d is out of range [0, %d)", "Dimension", Dimension,
                       MaximumWindowDimension + 1);
        return;
    }
    f32 knots[WindowKnotCapacity];
    f32 controls[WindowControlCapacity];
    // These end up pointing into the two arrays above or into the curve's own data, so they must
    // not outlive this call.
    const f32* ti;
    const f32* pi;
    BuildCurveWindow(Curve, Dimension, Normalize, WrapsAtStart, WrapsAtEnd, CurveDuration, KnotIndex, knots, controls,
                     &ti, &pi, IdentityVector);
    SampleBSpline(degree, Dimension, Normalize, ti, pi, Time, Result);
}

void EvaluateCurveAtT(s32 Dimension, bool Normalize, bool WrapsAtStart, const curve2& Curve, bool WrapsAtEnd,
                      f32 CurveDuration, f32 Time, f32* Result, const f32* IdentityVector) {
    // The knot found for Time becomes knot i of the window, the one at ti[0].
    EvaluateCurveAtKnotIndex(Dimension, Normalize, WrapsAtStart, Curve, WrapsAtEnd, CurveDuration,
                             CurveFindKnot(Curve, Time), Time, Result, IdentityVector);
}

}  // namespace marrow
