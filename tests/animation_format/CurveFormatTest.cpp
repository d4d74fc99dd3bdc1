// Curve formats: layouts, characters, knot searches and extraction of every
// stored format, against keys quantised by our curve builder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "animation_format/MarrowCurve.h"
#include "animation_format/MarrowKnotSearch.h"
#include "animation_format/writer/MarrowCurveBuilder.h"

namespace {

using namespace marrow;

// The curve holds only a pointer to Data, so the struct and the arrays it points at must outlive
// it. Later changes to the struct show through the curve: DefinitionsTellFormatsApartByName
// rewrites Format after this call and checks the same curve again.
curve2 CurveOf(const data_type_definition* Type, void* Data) { return curve2{variant{Type, Data}}; }

TEST(MarrowCurveFormat, KnotSearchFollowsTheUpperBoundRule) {
    const f32 knots[] = {0, 1, 2, 3};
    EXPECT_EQ(FindKnot(4, knots, 0.0f), 1);
    EXPECT_EQ(FindKnot(4, knots, 0.5f), 1);
    EXPECT_EQ(FindKnot(4, knots, 1.0f), 2);
    EXPECT_EQ(FindKnot(4, knots, 3.0f), 3);
    EXPECT_EQ(FindKnot(4, knots, 7.0f), 3);
    const f32 half[] = {0, 0.5f, 1};
    EXPECT_EQ(FindKnot(3, half, 1.0f), 2);
    EXPECT_EQ(FindKnot(3, half, 0.0f), 1);
    // A plain upper bound of -0.25 would be 0, before the first knot; the 1 shows that the sign is
    // dropped first.
    EXPECT_EQ(FindKnot(3, half, -0.25f), 1);  // searched as 0.25
    // With no knots there is no index to hold the result to, so -1 is the answer; callers must
    // test for it before indexing.
    EXPECT_EQ(FindKnot(0, half, 0.5f), -1);
    // Must agree with FindKnot for the same time and knots above.
    EXPECT_EQ(FindCloseKnot(3, half, 1.0f, 0), 2);
}

// Random knot arrays of 1 to 40 entries, searched in all three widths and compared with
// std::upper_bound. The seed is fixed, so a failure repeats on the next run.
TEST(MarrowCurveFormat, KnotSearchesAgreeWithUpperBound) {
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        const s32 count = s32(random() % 40) + 1;
        std::vector<f32> knots(count);
        std::vector<u16> knots16(count);
        std::vector<u8> knots8(count);
        for (s32 i = 0; i < count; ++i) {
            // Knots stay below 2000 while keys run up to 2099, so some keys lie past all the knots
            // and test the hold at the last index.
            knots16[i] = u16(random() % 2000);
            knots8[i] = u8(random() % 200);
        }
        // std::upper_bound needs sorted input. Duplicates are left in on purpose to be searched:
        // the right answer is past the whole run of equal knots.
        std::sort(knots16.begin(), knots16.end());
        std::sort(knots8.begin(), knots8.end());
        for (s32 i = 0; i < count; ++i) {
            // Taken from the sorted 16-bit knots, so the order carries over. Quarters of such
            // small integers are exact in f32, so a time equal to a knot compares as equal and not
            // as slightly off.
            knots[i] = f32(knots16[i]) * 0.25f;
        }
        for (int probe = 0; probe < 20; ++probe) {
            const u16 key = u16(random() % 2100);
            // upper_bound returns count when no knot is greater, but the searches stop at the last
            // index. With a single knot the answer is therefore 0 for any key.
            auto expect = [count](s32 index) { return std::min(index, count - 1); };
            EXPECT_EQ(FindKnotUint16(count, knots16.data(), key),
                      expect(s32(std::upper_bound(knots16.begin(), knots16.end(), key) - knots16.begin())));
            // The cast keeps the low 8 bits, the same for the search and the reference: key 2000
            // is searched as 208, which is past all 8-bit knots since they stay below 200.
            EXPECT_EQ(FindKnotUint8(count, knots8.data(), u8(key)),
                      expect(s32(std::upper_bound(knots8.begin(), knots8.end(), u8(key)) - knots8.begin())));
            const f32 time = f32(key) * 0.25f;
            EXPECT_EQ(FindKnot(count, knots.data(), time),
                      expect(s32(std::upper_bound(knots.begin(), knots.end(), time) - knots.begin())));
        }
    }
}

TEST(MarrowCurveFormat, QuantizedKnotKeys) {
    // The 16 bits are the upper half of a 32-bit float: 0x42700000 is 60.0.
    EXPECT_FLOAT_EQ(KnotScaleFromTrunc(0x4270), 60.0f);
    EXPECT_EQ(QuantizedKnotKey(0.51f, 60.0f), 30);
    // The product is exactly -30, yet the key is -31, so negative times do not follow a plain
    // floor. Kept to 16 bits, -31 becomes 65536 - 31 = 65505, a large unsigned key.
    EXPECT_EQ(QuantizedKnotKey(-0.5f, 60.0f), -31);
    EXPECT_EQ(u16(QuantizedKnotKey(-0.5f, 60.0f)), 65505);
    // Out-of-range products saturate instead of being undefined.
    EXPECT_EQ(QuantizedKnotKey(1e30f, 60.0f), 2147483647);
    // Converting a NaN to an integer is undefined in C++, so the function has to pick a result
    // itself.
    EXPECT_EQ(QuantizedKnotKey(std::nanf(""), 60.0f), 0);

    // Stored knot 30 of scale 60 is time 0.5; a negative time finds the last knot.
    u16 values[] = {0, 30, 60, 0, 0, 0};
    f32 scaleOffsets[] = {1, 0};
    // Two scale/offset entries make one component, and each knot then takes one time and one
    // control value: 6 / (1 + 1) = 3 knots.
    curve_data_da_k16u_c16u data{{CurveFormatDaK16uC16u, 1}, 0x4270, 2, scaleOffsets, 6, values};
    curve2 curve = CurveOf(CurveDataDaK16uC16uType, &data);
    ASSERT_EQ(CurveGetKnotCount(curve), 3);
    f32 times[3];
    CurveExtractKnotValues(curve, 0, 3, times, nullptr, nullptr);
    EXPECT_FLOAT_EQ(times[1], 0.5f);
    // 0.51 * 60 truncates to key 30. Stored knot 30 is not greater than it, so the search moves on
    // to index 2.
    EXPECT_EQ(CurveFindKnot(curve, 0.51f), 2);
    // The key wraps to 65505, greater than all the stored knots, and the result is held at the
    // last index.
    EXPECT_EQ(CurveFindKnot(curve, -0.5f), 2);
}

TEST(MarrowCurveFormat, DaK16uC16uStoresKnotsFirst) {
    // Dimension 3, five knots: 5 knot values then 15 control values.
    std::vector<u16> values(20);
    for (s32 i = 0; i < 20; ++i) {
        // Each value is ten times its own index, so a decoded control shows which slot it was read
        // from.
        values[i] = u16(i * 10);
    }
    // All scales come first, then all offsets. Six entries make three components, and 20 / (1 + 3)
    // = 5 knots.
    f32 scaleOffsets[] = {0.5f, 2.0f, 1.0f, 100.0f, 200.0f, 300.0f};
    curve_data_da_k16u_c16u data{{CurveFormatDaK16uC16u, 3}, 0x4270, 6, scaleOffsets, 20, values.data()};
    curve2 curve = CurveOf(CurveDataDaK16uC16uType, &data);
    EXPECT_EQ(CurveGetDimension(curve), 3);
    EXPECT_EQ(CurveGetKnotCount(curve), 5);
    f32 control[3];
    // Controls start after the 5 knot values, so knot 2 begins at slot 5 + 2 * 3 = 11 and reads
    // 110, 120 and 130. The first component is 110 * 0.5 + 100 = 155.
    CurveExtractKnotValue(curve, 2, control, nullptr);
    EXPECT_FLOAT_EQ(control[0], 110.0f * 0.5f + 100.0f);
    EXPECT_FLOAT_EQ(control[1], 120.0f * 2.0f + 200.0f);
    EXPECT_FLOAT_EQ(control[2], 130.0f * 1.0f + 300.0f);
}

TEST(MarrowCurveFormat, QuaternionRebuild) {
    // Fields all 7 (scale s/4 / 32767, offset 0); r = 1, negative; z, w, x are 0.
    u16 values[] = {0, 0x8000, 0x0000, 0x8000};
    // The low 15 bits of the three value words are all 0, so the stored components are 0 and the
    // one left out is rebuilt as sqrt(1 - 0) = 1. Only the top bits of the words are left to place
    // it at index 1 and make it negative.
    curve_data_d4n_k16u_c15u data{{CurveFormatD4nK16uC15u, 0}, 0x7777, 1.0f, 4, values};
    curve2 curve = CurveOf(CurveDataD4nK16uC15uType, &data);
    f32 q[4];
    CurveExtractKnotValue(curve, 0, q, nullptr);
    EXPECT_FLOAT_EQ(q[0], 0.0f);
    EXPECT_FLOAT_EQ(q[1], -1.0f);
    EXPECT_FLOAT_EQ(q[2], 0.0f);
    EXPECT_FLOAT_EQ(q[3], 0.0f);

    // Components whose squares pass 1 rebuild a 0, never a NaN.
    u16 big[] = {0, 0x7FFF, 0x7FFF, 0x7FFF};
    // Selector fields of 0 use the first table entry, scale sqrt(2) and offset -sqrt(2)/2. The
    // largest field, 0x7FFF, decodes to about 0.707, and three such squares add up to 1.5. The
    // root of 1 - 1.5 would be a NaN unless the difference is held at 0.
    curve_data_d4n_k16u_c15u full{{CurveFormatD4nK16uC15u, 0}, 0x0000, 1.0f, 4, big};
    CurveExtractKnotValue(CurveOf(CurveDataD4nK16uC15uType, &full), 0, q, nullptr);
    EXPECT_EQ(q[0], 0.0f);
}

TEST(MarrowCurveFormat, CharactersOfRawAndConstantCurves) {
    f32 controls[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    f32 knots[1] = {0};
    // The character of a raw curve follows from its counts: no knots and no controls is the
    // identity, one knot with controls is a constant, and controls without knots are keyframes.
    curve_data_da_k32f_c32f none{{CurveFormatDaK32fC32f, 0}, 0, 0, nullptr, 0, nullptr};
    curve_data_da_k32f_c32f one{{CurveFormatDaK32fC32f, 0}, 0, 1, knots, 3, controls};
    curve_data_da_k32f_c32f keys{{CurveFormatDaK32fC32f, 0}, 0, 0, nullptr, 12, controls};
    curve2 identity = CurveOf(CurveDataDaK32fC32fType, &none);
    curve2 constant = CurveOf(CurveDataDaK32fC32fType, &one);
    curve2 keyframed = CurveOf(CurveDataDaK32fC32fType, &keys);
    EXPECT_TRUE(CurveIsIdentity(identity));
    EXPECT_TRUE(CurveIsConstantOrIdentity(identity));
    EXPECT_FALSE(CurveIsConstantNotIdentity(identity));
    EXPECT_TRUE(CurveIsConstantNotIdentity(constant));
    EXPECT_FALSE(CurveIsKeyframed(constant));
    EXPECT_TRUE(CurveIsKeyframed(keyframed));
    EXPECT_FALSE(CurveIsConstantOrIdentity(keyframed));
    EXPECT_EQ(CurveGetDimension(keyframed), 0);  // no knots: no division by zero

    curve_data_da_constant32f four{{CurveFormatDaConstant32f, 0}, 0, 4, controls};
    curve2 constant4 = CurveOf(CurveDataDaConstant32fType, &four);
    EXPECT_EQ(CurveGetDimension(constant4), 4);
    EXPECT_EQ(CurveGetKnotCount(constant4), 1);
    f32 times[3] = {-1, -1, -1};
    f32 out[12];
    // The -1 fill shows what extraction leaves alone. Three knots are asked for but a constant has
    // one, at time 0, so only times[0] and the first four outputs change.
    std::fill(out, out + 12, -1.0f);
    CurveExtractKnotValues(constant4, 0, 3, times, out, nullptr);
    EXPECT_EQ(times[0], 0.0f);
    EXPECT_EQ(times[1], -1.0f);
    EXPECT_EQ(out[3], 4.0f);
    EXPECT_EQ(out[4], -1.0f);

    // Value 0 is the knot and value 10 the control, decoded as 10 * 0.5 + 1 = 6. The single number
    // fills the diagonal of a 3x3 matrix and the other six entries are 0.
    u8 v[] = {0, 10};
    curve_data_d9i1_k8u_c8u uniform{{CurveFormatD9I1K8uC8u, 0}, 0x3F80, 0.5f, 1.0f, 2, v};
    f32 m[9];
    CurveExtractKnotValue(CurveOf(CurveDataD9I1K8uC8uType, &uniform), 0, m, nullptr);
    const f32 expected[9] = {6, 0, 0, 0, 6, 0, 0, 0, 6};
    for (s32 i = 0; i < 9; ++i) {
        EXPECT_EQ(m[i], expected[i]) << i;
    }
}

TEST(MarrowCurveFormat, UnreadableCurvesReadAsEmpty) {
    // CurveFormatCount is one past the last valid format, so using it to index CurveTypeTable
    // would read beyond the end.
    curve_data_da_identity bad{{CurveFormatCount, 0}, 3};
    curve2 curve = CurveOf(CurveDataDaIdentityType, &bad);
    EXPECT_FALSE(CurveFormatIsInitializedCorrectly(curve, false));
    EXPECT_EQ(CurveGetKnotCount(curve), 0);
    EXPECT_EQ(CurveFindKnot(curve, 1.0f), -1);
    f32 out = 5.0f;
    // The same variable serves as time and control output, so one check shows that neither is
    // written, even though an identity is supplied.
    CurveExtractKnotValues(curve, 0, 1, &out, &out, CurveIdentityPosition);
    EXPECT_EQ(out, 5.0f);
    // A curve with neither type nor object must be refused before anything is read through its
    // pointers.
    curve2 empty{};
    EXPECT_FALSE(CurveFormatIsInitializedCorrectly(empty, true));
    EXPECT_EQ(CurveGetDimension(empty), 0);

    // Arrays whose pointer is null (a section that is not loaded) hold nothing.
    curve_data_d3_k16u_c16u unloaded{{CurveFormatD3K16uC16u, 3}, 0x3F80, {1, 1, 1}, {0, 0, 0}, 400, nullptr};
    // The count alone would give 400 / (1 + 3) = 100 knots; the null pointer has to override it,
    // or the search below would read through null.
    EXPECT_EQ(CurveGetKnotCount(CurveOf(CurveDataD3K16uC16uType, &unloaded)), 0);
    EXPECT_EQ(CurveFindKnot(CurveOf(CurveDataD3K16uC16uType, &unloaded), 0.5f), -1);
    // Here too the counts look sound, 24 controls for 8 knots, and only the null pointers tell
    // that nothing can be read.
    curve_data_da_k32f_c32f noKnots{{CurveFormatDaK32fC32f, 3}, 0, 8, nullptr, 24, nullptr};
    EXPECT_EQ(CurveGetKnotCount(CurveOf(CurveDataDaK32fC32fType, &noKnots)), 0);
    EXPECT_EQ(CurveGetDimensionUnchecked(CurveOf(CurveDataDaK32fC32fType, &noKnots)), 0);

    // A keyframe curve with a zero or negative dimension has no keys.
    f32 controls[3] = {1, 2, 3};
    curve_data_da_keyframes32f zero{{CurveFormatDaKeyframes32f, 0}, 0, 3, controls};
    EXPECT_EQ(CurveGetKnotCount(CurveOf(CurveDataDaKeyframes32fType, &zero)), 0);
    // Plain integer division would make 3 / -2 = -1 keys, a negative count, so testing for a zero
    // divisor is not enough.
    curve_data_da_keyframes32f negative{{CurveFormatDaKeyframes32f, 0}, -2, 3, controls};
    EXPECT_EQ(CurveGetKnotCount(CurveOf(CurveDataDaKeyframes32fType, &negative)), 0);
}

TEST(MarrowCurveFormat, DefinitionsTellFormatsApartByName) {
    for (s32 format = 0; format < CurveFormatCount; ++format) {
        // Each table entry must be found again from its own definition. Since some layouts are
        // shared, the lookup has to compare member names as well.
        EXPECT_EQ(CurveFindFormatFromDefinition(CurveTypeTable[format].Definition), format);
    }
    // D3K16uC16u, D9I3K16uC16u and D3I1K16uC16u share a layout.
    EXPECT_TRUE(DataTypesAreEqual(CurveDataD3K16uC16uType, CurveDataD9I3K16uC16uType));
    EXPECT_FALSE(DataTypesAreEqualWithNames(CurveDataD3K16uC16uType, CurveDataD9I3K16uC16uType));

    u16 values[4] = {};
    // Format starts at 0 and is filled in by CurveInitializeFormat from the definition, not from
    // the struct's C++ type. A D3K16uC16u struct can stand in for D9I3K16uC16u because their
    // layouts match.
    curve_data_d3_k16u_c16u data{{0, 1}, 0, {1, 1, 1}, {0, 0, 0}, 4, values};
    curve2 curve = CurveOf(CurveDataD9I3K16uC16uType, &data);
    EXPECT_EQ(CurveInitializeFormat(&curve), CurveFormatD9I3K16uC16u);
    EXPECT_EQ(data.CurveDataHeader.Format, CurveFormatD9I3K16uC16u);
    EXPECT_TRUE(CurveFormatIsInitializedCorrectly(curve, true));
    data.CurveDataHeader.Format = CurveFormatD3K16uC16u;
    // With true, the stored format must be the one the definition names; with false, this pair
    // passes because the layouts are equal.
    EXPECT_FALSE(CurveFormatIsInitializedCorrectly(curve, true));
    EXPECT_TRUE(CurveFormatIsInitializedCorrectly(curve, false));
}

// Keys that every format can hold: unit quaternions for 4, diagonal scales
// for 9, points on a line for 3.
curve_keys KeysFor(s32 Format, std::mt19937& Random) {
    std::uniform_real_distribution<f32> unit(-1.0f, 1.0f);
    curve_keys keys;
    keys.Degree = 2;
    const s32 count = 7;
    s32 dimension = 3;
    switch (Format) {
        case CurveFormatD4Constant32f:
        case CurveFormatD4nK16uC15u:
        case CurveFormatD4nK8uC7u:
            dimension = 4;
            break;
        case CurveFormatD9I1K16uC16u:
        case CurveFormatD9I3K16uC16u:
        case CurveFormatD9I1K8uC8u:
        case CurveFormatD9I3K8uC8u:
            dimension = 9;
            break;
        case CurveFormatDaK16uC16u:
        case CurveFormatDaK8uC8u:
        case CurveFormatDaK32fC32f:
        case CurveFormatDaKeyframes32f:
        case CurveFormatDaConstant32f:
            dimension = 5;
            break;
        default:
            break;
    }
    keys.Dimension = dimension;
    // Base and direction are drawn once per curve, so all keys of a D3I1 format lie on one line
    // and one number per knot can describe them.
    const f32 base[3] = {unit(Random), unit(Random), unit(Random)};
    const f32 direction[3] = {unit(Random), unit(Random), unit(Random)};
    for (s32 k = 0; k < count; ++k) {
        // Knots run from 0 to 1.5 in steps of 0.25, far enough apart to stay distinct after 8-bit
        // quantisation.
        keys.Knots.push_back(f32(k) * 0.25f);
        const f32 along = unit(Random) * 3.0f;
        // Drawn once per key, because a D9I1 format has one number for all three diagonal entries;
        // separate draws could not be stored.
        const f32 uniform = 1.0f + 0.5f * unit(Random);
        for (s32 j = 0; j < dimension; ++j) {
            f32 value = unit(Random) * 4.0f;
            if (dimension == 9) {
                // Indices 0, 4 and 8 are the diagonal of a 3x3 matrix. The others must be 0, as
                // the D9 formats do not keep them.
                const bool diagonal = j % 4 == 0;
                const bool single = Format == CurveFormatD9I1K16uC16u || Format == CurveFormatD9I1K8uC8u;
                value = diagonal ? (single ? uniform : 1.0f + 0.5f * unit(Random)) : 0.0f;
            } else if (dimension == 3 && Format >= CurveFormatD3I1K32fC32f) {
                // The format test relies on the D3I1 formats being numbered from
                // CurveFormatD3I1K32fC32f upwards; a new three-component format placed after them
                // would also get keys on a line. Values stay within 1 + 3 * 1 = 4 of zero, the
                // range PrecisionOf counts on.
                value = base[j] + along * direction[j];
            }
            keys.Controls.push_back(value);
        }
        // The D4n formats store three components and rebuild the fourth from unit length, so a
        // quaternion of another length would not come back.
        if (dimension == 4) {
            f32* q = &keys.Controls[keys.Controls.size() - 4];
            f32 length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
            for (s32 j = 0; j < 4; ++j) {
                q[j] /= length;
            }
        }
    }
    return keys;
}

// What a format keeps of its keys: the precision of each value and time.
struct format_precision {
    f32 Value;
    f32 Time;
    // Set for constants and the identity, which have one knot at time 0 however many keys went in.
    bool OnlyFirstKey;
    // Set for keyframes, which store controls but no knot times, so neither times nor searches can
    // be checked.
    bool NoTimes;
};

format_precision PrecisionOf(s32 Format, const curve_keys& Keys) {
    // The first knot is 0, so the last one is the whole duration, 1.5 for the keys of KeysFor.
    const f32 duration = Keys.Knots.back();
    switch (Format) {
        case CurveFormatDaK32fC32f:
        case CurveFormatD3I1K32fC32f:
            return {1e-5f, 0.0f, false, false};
        case CurveFormatDaKeyframes32f:
            return {0.0f, 0.0f, false, true};
        case CurveFormatDaIdentity:
            return {0.0f, 0.0f, true, false};
        case CurveFormatDaConstant32f:
        case CurveFormatD3Constant32f:
        case CurveFormatD4Constant32f:
            return {0.0f, 0.0f, true, false};
        case CurveFormatD4nK16uC15u:
            return {2e-4f, duration / 65535.0f, false, false};
        case CurveFormatD4nK8uC7u:
            return {0.03f, duration / 255.0f, false, false};
        case CurveFormatDaK16uC16u:
        case CurveFormatD3K16uC16u:
        case CurveFormatD9I1K16uC16u:
        case CurveFormatD9I3K16uC16u:
        case CurveFormatD3I1K16uC16u:
            // Values lie between -4 and 4, so one 16-bit step is at most 8 / 65535. Two steps plus
            // float rounding are allowed, about 2.5e-4. A wider value range in KeysFor needs a
            // larger bound here.
            return {8.0f * 2 / 65535.0f + 1e-5f, 2 * duration / 65535.0f, false, false};
        // A newly added format also lands here and is tested with these loose bounds until it gets
        // its own case.
        default:  // 8-bit values
            // Two 8-bit steps come to 16 / 255, about 0.063, and for times to 3 / 255, about
            // 0.012, well under the knot spacing of 0.25.
            return {8.0f * 2 / 255.0f + 1e-5f, 2 * duration / 255.0f, false, false};
    }
}

TEST(MarrowCurveFormat, EveryBuiltFormatDecodesWithinItsPrecision) {
    std::mt19937 random(11);
    for (s32 format = 0; format < CurveFormatCount; ++format) {
        for (int round = 0; round < 5; ++round) {
            SCOPED_TRACE(CurveTypeTable[format].Name);
            // The tree and builder are new in each round and stay alive until the built curve has
            // been checked.
            tree_builder tree;
            curve_builder builder(tree);
            curve_keys keys = KeysFor(format, random);
            curve2 curve{};
            std::string error;
            ASSERT_TRUE(builder.Build(format, keys, &curve, &error)) << error;
            // The strict form also shows that the builder wrote the format that matches the
            // definition.
            ASSERT_TRUE(CurveFormatIsInitializedCorrectly(curve, true));
            EXPECT_EQ(CurveFindFormatFromDefinition(curve.CurveData.Type), format);
            const s32 d = keys.Dimension;
            const s32 count = s32(keys.Knots.size());
            const format_precision precision = PrecisionOf(format, keys);
            // An identity curve stores no values: extraction copies what the caller passes as the
            // identity. The 0.5 fill differs from the zeroed output, so the copy is visible.
            if (format == CurveFormatDaIdentity) {
                EXPECT_TRUE(CurveIsIdentity(curve));
                std::vector<f32> identity(d, 0.5f), out(d, 0.0f);
                f32 time = -1;
                CurveExtractKnotValues(curve, 0, 1, &time, out.data(), identity.data());
                EXPECT_EQ(out, identity);
                EXPECT_EQ(time, 0.0f);
                continue;
            }
            EXPECT_EQ(CurveGetDimensionUnchecked(curve), d);
            const s32 stored = precision.OnlyFirstKey ? 1 : count;
            ASSERT_EQ(CurveGetKnotCount(curve), stored);
            std::vector<f32> times(stored, -1.0f), controls(std::size_t(stored) * d, 0.0f);
            CurveExtractKnotValues(curve, 0, stored, times.data(), controls.data(), nullptr);
            for (s32 k = 0; k < stored; ++k) {
                if (!precision.NoTimes) {
                    EXPECT_NEAR(times[k], precision.OnlyFirstKey ? 0.0f : keys.Knots[k], precision.Time + 1e-6f) << k;
                }
                for (s32 j = 0; j < d; ++j) {
                    f32 want = keys.Controls[std::size_t(k) * d + j];
                    f32 got = controls[std::size_t(k) * d + j];
                    if (d == 4 && (format == CurveFormatD4nK16uC15u || format == CurveFormatD4nK8uC7u)) {
                        // The sign counts as well: -q is the same rotation but would fail here, so
                        // the builder and decoder must bring back the sign of the key.
                        EXPECT_NEAR(got, want, precision.Value) << k << "," << j;
                    } else {
                        // Above size 1 the bound grows with the value: a raw float key of 4 may be
                        // off by 4e-5.
                        EXPECT_NEAR(got, want, precision.Value * std::max(1.0f, std::fabs(want))) << k << "," << j;
                    }
                }
            }
            // Each knot time searches back to its own interval.
            if (!precision.OnlyFirstKey && !precision.NoTimes) {
                for (s32 k = 0; k + 1 < count; ++k) {
                    // The middle is taken between decoded times, since those are what the search
                    // works on. It lies above knot k and below knot k + 1, so the upper bound is k
                    // + 1.
                    f32 middle = 0.5f * (times[k] + times[k + 1]);
                    // Two knots that quantise to the same time have no interval between them, and
                    // the search would step past both.
                    if (times[k + 1] > times[k]) {
                        EXPECT_EQ(CurveFindKnot(curve, middle), k + 1);
                    }
                }
            }
        }
    }
}

TEST(MarrowCurveFormat, BuilderRefusesKeysItsFormatCannotHold) {
    tree_builder tree;
    curve_builder builder(tree);
    curve_keys keys;
    keys.Dimension = 3;
    keys.Knots = {0, 1};
    keys.Controls = {1, 2, 3, 4, 5, 6};
    curve2 curve{};
    std::string error;
    // A quaternion format needs four components, and these keys have three.
    EXPECT_FALSE(builder.Build(CurveFormatD4nK16uC15u, keys, &curve, &error));
    EXPECT_FALSE(error.empty());
    keys.Knots = {1, 0};
    // The knots now fall, which would break the searches, as they need rising times.
    EXPECT_FALSE(builder.Build(CurveFormatD3K16uC16u, keys, &curve, &error));
    keys.Knots = {0};
    // One knot of dimension 3 calls for three controls, but six are given.
    EXPECT_FALSE(builder.Build(CurveFormatDaK32fC32f, keys, &curve, &error));
    // The same curve went through all three refusals, so the null object shows that a refused
    // build leaves its output alone.
    EXPECT_EQ(curve.CurveData.Object, nullptr);
}

}  // namespace

// The quaternion scale/offset table as bit patterns, worked out from s =
// sqrt(2)/2: s = 0x3F3504F3, 2s = 0x3FB504F3, s/2 = 0x3EB504F3, 3s/4 =
// 0x3F07C3B6, s/4 = 0x3E3504F3, s/8 = 0x3DB504F3; the sign bit negates.
TEST(CurveFormatTest, QuaternionScaleOffsetTableHoldsTheNearestFloats) {
    // Entries 8 to 15 repeat entries 0 to 7 with both signs flipped, except that the zero offset
    // of entry 15 stays +0.
    const u32 expected[16][2] = {
        {0x3FB504F3, 0xBF3504F3}, {0x3F3504F3, 0xBEB504F3}, {0x3EB504F3, 0xBF07C3B6}, {0x3EB504F3, 0xBE3504F3},
        {0x3EB504F3, 0x3E3504F3}, {0x3E3504F3, 0xBE3504F3}, {0x3E3504F3, 0xBDB504F3}, {0x3E3504F3, 0x00000000},
        {0xBFB504F3, 0x3F3504F3}, {0xBF3504F3, 0x3EB504F3}, {0xBEB504F3, 0x3F07C3B6}, {0xBEB504F3, 0x3E3504F3},
        {0xBEB504F3, 0xBE3504F3}, {0xBE3504F3, 0x3E3504F3}, {0xBE3504F3, 0x3DB504F3}, {0xBE3504F3, 0x00000000},
    };
    for (int i = 0; i < 16; ++i) {
        u32 scale = 0;
        u32 offset = 0;
        // Copying the bits makes the comparison exact. A float comparison would take -0 for +0,
        // and EXPECT_FLOAT_EQ would also accept neighbouring values.
        std::memcpy(&scale, &marrow::QuaternionCurveScaleOffsetTable[i].Scale, 4);
        std::memcpy(&offset, &marrow::QuaternionCurveScaleOffsetTable[i].Offset, 4);
        EXPECT_EQ(scale, expected[i][0]) << "entry " << i;
        EXPECT_EQ(offset, expected[i][1]) << "entry " << i;
    }
}
