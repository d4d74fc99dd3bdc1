// B-spline evaluation against a reference de Boor evaluation, window
// gathering at both ends of a curve, and the guards of the fixed buffers.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "animation_format/MarrowBSpline.h"
#include "animation_format/writer/MarrowCurveBuilder.h"
#include "tests/animation_format/MarrowTestSupport.h"

namespace {

using namespace marrow;

// De Boor's algorithm over the window convention: ti[m] is the knot u(k+1+m)
// of the interval [u(k), u(k+1)), pi[m] the control d(k+m).
std::vector<f64> DeBoor(s32 Degree, s32 Dimension, const f32* ti, const f32* pi, f32 Time) {
    std::vector<std::vector<f64>> d(Degree + 1, std::vector<f64>(Dimension));
    for (s32 j = 0; j <= Degree; ++j) {
        for (s32 c = 0; c < Dimension; ++c) {
            d[j][c] = pi[(j - Degree) * Dimension + c];
        }
    }
    for (s32 r = 1; r <= Degree; ++r) {
        for (s32 j = Degree; j >= r; --j) {
            f64 lo = ti[j - Degree - 1];
            f64 hi = ti[j - r];
            f64 alpha = (f64(Time) - lo) / (hi - lo);
            for (s32 c = 0; c < Dimension; ++c) {
                d[j][c] = (1.0 - alpha) * d[j - 1][c] + alpha * d[j][c];
            }
        }
    }
    return d[Degree];
}

TEST(MarrowBSpline, EvaluatorsMatchDeBoor) {
    std::mt19937 random(3);
    std::uniform_real_distribution<f32> value(-5.0f, 5.0f);
    std::uniform_real_distribution<f32> step(0.1f, 1.0f);
    for (s32 degree = 0; degree <= 3; ++degree) {
        for (s32 dimension : {1, 2, 3, 4, 5, 9, 12}) {
            for (int round = 0; round < 20; ++round) {
                std::vector<f32> knots(6);
                f32 t = 0.0f;
                for (f32& k : knots) {
                    t += step(random);
                    k = t;
                }
                std::vector<f32> controls(4 * std::size_t(dimension));
                for (f32& c : controls) {
                    c = value(random);
                }
                const f32* ti = knots.data() + 3;
                const f32* pi = controls.data() + 3 * dimension;
                std::uniform_real_distribution<f32> inside(ti[-1], ti[0]);
                const f32 time = inside(random);
                std::vector<f32> result(dimension, 0.0f);
                SampleBSpline(degree, dimension, false, ti, pi, time, result.data());
                std::vector<f64> expected = DeBoor(degree, dimension, ti, pi, time);
                for (s32 c = 0; c < dimension; ++c) {
                    EXPECT_NEAR(result[c], expected[c], 2e-5 * (1 + std::fabs(expected[c])))
                        << degree << "x" << dimension << " component " << c;
                }
            }
        }
    }
}

TEST(MarrowBSpline, NormalisedEvaluators) {
    // Quaternions come out at unit length.
    const f32 knots[] = {0, 1, 2, 3, 4, 5};
    const f32 quaternions[] = {0.1f, 0.2f, 0.3f, 0.9f, -0.2f, 0.1f, 0.5f, 0.8f,
                               0.3f, 0.3f, 0.3f, 0.8f, 0.0f,  0.6f, 0.0f, 0.8f};
    for (s32 degree = 1; degree <= 3; ++degree) {
        f32 q[4];
        SampleBSpline(degree, 4, true, knots + 3, quaternions + 12, 2.4f, q);
        EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1.0f, 1e-5f) << degree;
    }
    // Three components take one Newton step only: (0, 0, 1.1) becomes 0.9845.
    const f32 linearKnots[] = {0, 1};
    const f32 normals[] = {0, 0, 1.1f, 0, 0, 1.1f};
    f32 n[3];
    SampleBSpline1x3n(linearKnots + 1, normals + 3, 0.5f, n);
    EXPECT_NEAR(n[2], 0.9845f, 1e-6f);
    // The general evaluator normalises fully, degree 0 included.
    const f32 five[] = {3, 0, 0, 4, 0};
    f32 out[5];
    SampleBSpline(0, 5, true, linearKnots, five, 0.0f, out);
    EXPECT_NEAR(out[0], 0.6f, 1e-6f);
    EXPECT_NEAR(out[3], 0.8f, 1e-6f);
}

TEST(MarrowBSpline, WorkedValues) {
    const f32 knots[] = {1, 3};
    const f32 controls[] = {10, 20};
    f32 r = 0;
    SampleBSpline(1, 1, false, knots + 1, controls + 1, 2.0f, &r);
    EXPECT_FLOAT_EQ(r, 15.0f);

    const f32 cubicKnots[] = {0, 1, 2, 3, 4, 5};
    f32 c[4];
    CubicCoefficients(cubicKnots + 3, 2.5f, c);
    EXPECT_NEAR(c[0] + c[1] + c[2] + c[3], 1.0f, 1e-6f);
    for (f32 v : c) {
        EXPECT_GE(v, 0.0f);
    }
}

TEST(MarrowBSpline, DispatchRefusesDegreeAboveThree) {
    marrow_test::log_recorder log;
    const f32 knots[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    const f32 controls[8] = {};
    f32 result = 42.0f;
    SampleBSpline(4, 1, false, knots + 4, controls + 4, 3.5f, &result);
    EXPECT_EQ(result, 42.0f);
    EXPECT_TRUE(log.Has("Degree 4 is out of range [0, 4)"));
}

TEST(MarrowBSpline, ZeroLengthIntervalsStayFinite) {
    const f32 knots[] = {1, 1, 1, 1, 1, 1};
    const f32 controls[] = {1, 2, 3, 4};
    for (s32 degree = 1; degree <= 3; ++degree) {
        f32 r = -1;
        SampleBSpline(degree, 1, false, knots + 3, controls + 3, 1.0f, &r);
        EXPECT_TRUE(std::isfinite(r)) << degree;
    }
    // A zero quaternion stays zero instead of turning into NaNs.
    f32 zero[4] = {0, 0, 0, 0};
    Normalize4(zero);
    EXPECT_EQ(zero[3], 0.0f);
}

// A raw cubic curve with knots 0, 1, 2, 3 and scalar controls 10, 20, 30, 40.
struct cubic_curve {
    f32 Knots[4] = {0, 1, 2, 3};
    f32 Controls[4] = {10, 20, 30, 40};
    curve_data_da_k32f_c32f Data{{CurveFormatDaK32fC32f, 3}, 0, 4, Knots, 4, Controls};
    curve2 Curve{variant{CurveDataDaK32fC32fType, &Data}};
};

TEST(MarrowBSpline, WindowRepeatsTheEndsWithoutNeighbours) {
    cubic_curve c;
    ASSERT_EQ(CurveFindKnot(c.Curve, 0.1f), 1);
    f32 knots[6], controls[6];
    const f32 *ti, *pi;
    EXPECT_TRUE(ConstructBSplineBuffers(1, nullptr, c.Curve, nullptr, 3, 3, 3, 1, knots, controls, &ti, &pi, nullptr));
    EXPECT_EQ(ti, knots + 3);
    const f32 expectTimes[6] = {0, 0, 0, 1, 2, 3};
    const f32 expectControls[6] = {10, 10, 10, 20, 30, 40};
    for (s32 s = 0; s < 6; ++s) {
        EXPECT_EQ(knots[s], expectTimes[s]) << s;
        EXPECT_EQ(controls[s], expectControls[s]) << s;
    }
    // The far end repeats the last knot.
    EXPECT_TRUE(ConstructBSplineBuffers(1, nullptr, c.Curve, nullptr, 3, 3, 3, 3, knots, controls, &ti, &pi, nullptr));
    EXPECT_EQ(knots[5], 3.0f);
    EXPECT_EQ(knots[4], 3.0f);
    EXPECT_EQ(controls[5], 40.0f);
}

TEST(MarrowBSpline, WindowWrapsIntoTheCurveItself) {
    cubic_curve c;
    f32 knots[6], controls[6];
    const f32 *ti, *pi;
    // At the start: slot 1 is knot 2 and slot 0 knot 1, a duration earlier; knot 3 is skipped.
    EXPECT_TRUE(ConstructBSplineBuffers(1, &c.Curve, c.Curve, nullptr, 3, 3, 3, 1, knots, controls, &ti, &pi, nullptr));
    EXPECT_EQ(knots[0], 1.0f - 3.0f);
    EXPECT_EQ(knots[1], 2.0f - 3.0f);
    EXPECT_EQ(controls[0], 20.0f);
    EXPECT_EQ(controls[1], 30.0f);
    EXPECT_EQ(knots[2], 0.0f);
    // At the end the looping curve's last knot is the next pass's first.
    EXPECT_TRUE(ConstructBSplineBuffers(1, nullptr, c.Curve, &c.Curve, 3, 3, 3, 3, knots, controls, &ti, &pi, nullptr));
    const f32 expectTimes[6] = {0, 1, 2, 3, 4, 5};
    const f32 expectControls[6] = {10, 20, 30, 10, 20, 30};
    for (s32 s = 0; s < 6; ++s) {
        EXPECT_EQ(knots[s], expectTimes[s]) << s;
        EXPECT_EQ(controls[s], expectControls[s]) << s;
    }
    // Inside the curve the raw data is used in place.
    f32 longKnots[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    f32 longControls[8] = {};
    curve_data_da_k32f_c32f data{{CurveFormatDaK32fC32f, 3}, 0, 8, longKnots, 8, longControls};
    curve2 curve{variant{CurveDataDaK32fC32fType, &data}};
    EXPECT_FALSE(ConstructBSplineBuffers(1, nullptr, curve, nullptr, 7, 7, 7, 4, knots, controls, &ti, &pi, nullptr));
    EXPECT_EQ(ti, longKnots + 4);
    EXPECT_EQ(pi, longControls + 4);
}

TEST(MarrowBSpline, WindowTakesIdentityNeighbours) {
    cubic_curve c;
    curve_data_da_identity identityData{{CurveFormatDaIdentity, 0}, 1};
    curve2 identity{variant{CurveDataDaIdentityType, &identityData}};
    const f32 one = 7.0f;
    f32 knots[6], controls[6];
    const f32 *ti, *pi;
    EXPECT_TRUE(ConstructBSplineBuffers(1, &identity, c.Curve, nullptr, 2, 3, 2, 1, knots, controls, &ti, &pi, &one));
    EXPECT_EQ(knots[0], -4.0f);
    EXPECT_EQ(knots[1], -2.0f);
    EXPECT_EQ(controls[0], 7.0f);
    EXPECT_EQ(controls[1], 7.0f);
    EXPECT_TRUE(ConstructBSplineBuffers(1, nullptr, c.Curve, &identity, 2, 3, 2, 3, knots, controls, &ti, &pi, &one));
    EXPECT_EQ(knots[4], 2.0f + 2.0f * 2);  // last used knot (2) + 2 following durations
    EXPECT_EQ(controls[5], 7.0f);
}

TEST(MarrowBSpline, WrappedQuaternionWindowIsMadeContinuous) {
    // A looping orientation curve whose third key is stored with the
    // opposite sign: wrapping must not blend through the other hemisphere.
    f32 knots[4] = {0, 1, 2, 3};
    f32 q[16] = {0, 0, 0, 1, 0, 0, 0.05f, 0.99875f, 0, 0, -0.05f, -0.99875f, 0, 0, 0, 1};
    curve_data_da_k32f_c32f data{{CurveFormatDaK32fC32f, 2}, 0, 4, knots, 16, q};
    curve2 curve{variant{CurveDataDaK32fC32fType, &data}};
    f32 result[4];
    EvaluateCurveAtT(4, true, true, curve, true, 3.0f, 0.05f, result, CurveIdentityOrientation);
    // The window keeps its first key's sign, so the result may be -q: the same rotation.
    EXPECT_GT(std::fabs(result[3]), 0.99f);
    EXPECT_GT(result[2] * result[3], 0.0f);

    f32 window[12] = {0, 0, 0, 1, 0, 0, 0, -1, 0, 0, 0.1f, -0.9f};
    MakeQuaternionsContinuous(3, window);
    EXPECT_EQ(window[7], 1.0f);
    EXPECT_EQ(window[11], 0.9f);
}

TEST(MarrowBSpline, FixedBuffersRefuseLargeDimensions) {
    marrow_test::log_recorder log;
    // Twelve components per knot: more than the window buffers hold.
    f32 knots[6] = {0, 1, 2, 3, 4, 5};
    std::vector<f32> controls(6 * 12, 1.0f);
    curve_data_da_k32f_c32f data{{CurveFormatDaK32fC32f, 3}, 0, 6, knots, s32(controls.size()), controls.data()};
    curve2 curve{variant{CurveDataDaK32fC32fType, &data}};
    std::vector<f32> result(12, -3.0f);
    EvaluateCurveAtT(12, false, false, curve, false, 5.0f, 0.5f, result.data(), nullptr);
    EXPECT_EQ(result[0], -3.0f);
    EXPECT_TRUE(log.HasPart("Dimension 12 is out of range"));
    // A curve of another dimension than asked is refused, not overrun.
    f32 small[3] = {-3, -3, -3};
    log.Clear();
    EvaluateCurveAtT(3, false, false, curve, false, 5.0f, 0.5f, small, nullptr);
    EXPECT_EQ(small[0], -3.0f);
    EXPECT_FALSE(log.Entries.empty());
    // A degree the buffers cannot hold is refused before the window is built.
    data.CurveDataHeader.Degree = 7;
    log.Clear();
    std::vector<f32> wide(12, -3.0f);
    EvaluateCurveAtT(12, false, false, curve, false, 5.0f, 0.5f, wide.data(), nullptr);
    EXPECT_EQ(wide[0], -3.0f);
    EXPECT_TRUE(log.Has("Degree 7 is out of range [0, 4)"));
}

TEST(MarrowBSpline, NeighboursWithoutKnotsAreNotIndexed) {
    cubic_curve c;
    u16 none[1] = {0};
    curve_data_d3_k16u_c16u emptyData{{CurveFormatD3K16uC16u, 3}, 0x3F80, {1, 1, 1}, {0, 0, 0}, 0, none};
    curve2 empty{variant{CurveDataD3K16uC16uType, &emptyData}};
    ASSERT_EQ(CurveGetKnotCount(empty), 0);
    ASSERT_FALSE(CurveIsIdentity(empty));
    f32 knots[6], controls[6];
    const f32 *ti, *pi;
    // Neighbours of another dimension or with no knots: the ends repeat.
    EXPECT_TRUE(ConstructBSplineBuffers(1, &empty, c.Curve, &empty, 3, 3, 3, 1, knots, controls, &ti, &pi, nullptr));
    EXPECT_EQ(controls[0], 10.0f);
    // A curve with no knots evaluates to its identity.
    const f32 identity[3] = {1, 2, 3};
    f32 result[3] = {};
    EvaluateCurveAtT(3, false, true, empty, true, 1.0f, 0.5f, result, identity);
    EXPECT_EQ(result[0], 1.0f);
    EXPECT_EQ(result[2], 3.0f);
}

TEST(MarrowBSpline, DegreeZeroReadsItsOwnKnot) {
    tree_builder tree;
    curve_builder builder(tree);
    curve_keys keys;
    keys.Degree = 0;
    keys.Dimension = 3;
    keys.Knots = {0, 1, 2};
    keys.Controls = {1, 1, 1, 2, 2, 2, 3, 3, 3};
    curve2 curve{};
    ASSERT_TRUE(builder.Build(CurveFormatD3K16uC16u, keys, &curve));
    f32 result[3] = {};
    EvaluateCurveAtT(3, false, false, curve, false, 2.0f, 1.5f, result, CurveIdentityPosition);
    EXPECT_NEAR(result[0], 3.0f, 1e-3f);
}

TEST(MarrowBSpline, QuantisedCurvesEvaluateLikeTheirRawKeys) {
    // Evaluating a stored curve through its window equals de Boor over the
    // decoded keys, at every interior interval.
    tree_builder tree;
    curve_builder builder(tree);
    curve_keys keys;
    keys.Degree = 3;
    keys.Dimension = 3;
    for (s32 k = 0; k < 9; ++k) {
        keys.Knots.push_back(f32(k) / 8.0f);
        for (s32 j = 0; j < 3; ++j) {
            keys.Controls.push_back(std::sin(f32(k + j)));
        }
    }
    curve2 quantised{};
    ASSERT_TRUE(builder.Build(CurveFormatD3K16uC16u, keys, &quantised));
    std::vector<f32> times(9), controls(27);
    CurveExtractKnotValues(quantised, 0, 9, times.data(), controls.data(), nullptr);
    for (f32 t = 0.40f; t < 0.60f; t += 0.013f) {
        s32 i = CurveFindKnot(quantised, t);
        f32 result[3];
        EvaluateCurveAtT(3, false, false, quantised, false, 1.0f, t, result, CurveIdentityPosition);
        std::vector<f64> expected = DeBoor(3, 3, times.data() + i, controls.data() + 3 * i, t);
        for (s32 j = 0; j < 3; ++j) {
            EXPECT_NEAR(result[j], expected[j], 1e-5) << t;
        }
    }
}

}  // namespace
