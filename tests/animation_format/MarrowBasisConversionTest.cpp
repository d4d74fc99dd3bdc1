// Conversion of an animation between axis systems: the matrices worked out
// by hand for a Z-up file in metres brought to Y-up, back -Z, centimetres.
#include <gtest/gtest.h>

#include <cmath>

#include "animation_format/MarrowCurve.h"
#include "animation_format/runtime/MarrowRuntime.h"

namespace {

// The target system is right-handed in neither name nor assumption: its back vector is -Z, so
// converted file axes must land on these exact vectors.
const f32 kBasisWantedOrigin[3] = {0, 0, 0};
const f32 kBasisWantedRight[3] = {1, 0, 0};
const f32 kBasisWantedUp[3] = {0, 1, 0};
const f32 kBasisWantedBack[3] = {0, 0, -1};

// The other components stay zero from the initialiser. The axes are right +X, up +Z and back -Y,
// with one unit to the metre and an origin away from zero so that the affine part has something to
// cancel.
marrow::art_tool_info BasisZUpTool() {
    marrow::art_tool_info tool{};
    tool.UnitsPerMeter = 1.0f;
    tool.Origin[0] = 1.0f;
    tool.Origin[1] = 2.0f;
    tool.Origin[2] = 3.0f;
    tool.RightVector[0] = 1.0f;
    tool.UpVector[2] = 1.0f;
    tool.BackVector[1] = -1.0f;
    return tool;
}

// Wraps the tool in a file info and asks for 100 units per metre. A null tool is allowed and
// stands for a file without axis information.
bool BasisConvert(const marrow::art_tool_info* tool, f32* affine, f32* linear, f32* inverse) {
    marrow_file_info file{};
    file.ArtToolInfo = const_cast<marrow::art_tool_info*>(tool);
    return MarrowComputeBasisConversion(&file, 100.0f, kBasisWantedOrigin, kBasisWantedRight, kBasisWantedUp,
                                        kBasisWantedBack, affine, linear, inverse);
}

void BasisExpectNear(const f32* expected, const f32* actual, int n, const char* what) {
    for (int i = 0; i < n; ++i) EXPECT_NEAR(expected[i], actual[i], 1e-4f) << what << " [" << i << "]";
}

}  // namespace

TEST(MarrowBasisConversionTest, ZUpMetresToYUpCentimetres) {
    const marrow::art_tool_info tool = BasisZUpTool();
    f32 affine[3], linear[9], inverse[9];
    ASSERT_TRUE(BasisConvert(&tool, affine, linear, inverse));
    // File up (z) becomes y, file back (-y) becomes -z: y and z swap, x 100.
    const f32 expectedLinear[9] = {100, 0, 0, 0, 0, 100, 0, 100, 0};
    // Swapping y and z undoes itself, so the inverse has the same shape with 1 / 100 in place of
    // 100.
    const f32 expectedInverse[9] = {0.01f, 0, 0, 0, 0, 0.01f, 0, 0.01f, 0};
    // The file's origin (1, 2, 3) lands on (0, 0, 0).
    const f32 expectedAffine[3] = {-100, -300, -200};
    BasisExpectNear(expectedLinear, linear, 9, "linear");
    BasisExpectNear(expectedInverse, inverse, 9, "inverse");
    BasisExpectNear(expectedAffine, affine, 3, "affine");
}

TEST(MarrowBasisConversionTest, MissingOrDegenerateAxesGiveTheIdentity) {
    const f32 identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const f32 zero[3] = {0, 0, 0};
    marrow::art_tool_info flat = BasisZUpTool();
    // Up now equals right, so the three axes no longer span space and the matrix has no inverse.
    flat.UpVector[0] = 1.0f;  // up along right
    flat.UpVector[2] = 0.0f;
    marrow::art_tool_info noUnits = BasisZUpTool();
    noUnits.UnitsPerMeter = 0.0f;
    // The casts give every element the same type, which the braced list needs; a bare nullptr
    // would not fit.
    for (const marrow::art_tool_info* tool : {static_cast<const marrow::art_tool_info*>(nullptr),
                                              static_cast<const marrow::art_tool_info*>(&flat),
                                              static_cast<const marrow::art_tool_info*>(&noUnits)}) {
        // The outputs start with values that are not the identity. A failed conversion must still
        // write all three, so that a caller who ignores the result gets a transform that changes
        // nothing.
        f32 affine[3] = {7, 7, 7}, linear[9] = {7}, inverse[9] = {7};
        EXPECT_FALSE(BasisConvert(tool, affine, linear, inverse));
        BasisExpectNear(identity, linear, 9, "linear");
        BasisExpectNear(identity, inverse, 9, "inverse");
        BasisExpectNear(zero, affine, 3, "affine");
    }
    f32 affine[3], linear[9], inverse[9];
    EXPECT_FALSE(MarrowComputeBasisConversion(nullptr, 100.0f, kBasisWantedOrigin, kBasisWantedRight,
                                              kBasisWantedUp, kBasisWantedBack, affine, linear, inverse));
}

TEST(MarrowBasisConversionTest, AnimationTakesTheConversion) {
    marrow::art_tool_info tool = BasisZUpTool();
    // With the origin at zero the affine part vanishes, and the results below show the linear part
    // alone.
    tool.Origin[0] = tool.Origin[1] = tool.Origin[2] = 0.0f;
    f32 affine[3], linear[9], inverse[9];
    ASSERT_TRUE(BasisConvert(&tool, affine, linear, inverse));

    // One bone: positions (0, 0, 1) then (1, 0, 0) as keyframes, a constant
    // turn of 90 degrees about the file's up axis (z).
    f32 positions[6] = {0, 0, 1, 1, 0, 0};
    marrow::curve_data_da_keyframes32f positionCurve{};
    positionCurve.CurveDataHeader.Format = marrow::CurveFormatDaKeyframes32f;
    positionCurve.Dimension = 3;
    positionCurve.ControlCount = 6;
    positionCurve.Controls = positions;
    // Half of 90 degrees is 45, where sine and cosine are both sqrt(0.5). The quaternion keeps its
    // scalar part last, so the turn about z is (0, 0, h, h).
    const f32 h = std::sqrt(0.5f);
    marrow::curve_data_d4_constant32f orientationCurve{};
    orientationCurve.CurveDataHeader.Format = marrow::CurveFormatD4Constant32f;
    orientationCurve.Controls[2] = h;
    orientationCurve.Controls[3] = h;
    marrow::transform_track track{};
    // Only Object is set and the curve's Type stays null, so the Format in the data header is what
    // identifies the layout.
    track.PositionCurve.CurveData.Object = &positionCurve;
    track.OrientationCurve.CurveData.Object = &orientationCurve;
    marrow::track_group group{};
    group.TransformTrackCount = 1;
    group.TransformTracks = &track;
    group.InitialPlacement.Flags = marrow::HasPosition;
    group.InitialPlacement.Position[0] = 1;
    group.InitialPlacement.Position[1] = 2;
    group.InitialPlacement.Position[2] = 3;
    group.InitialPlacement.Orientation[3] = 1;
    group.InitialPlacement.ScaleShear[0][0] = group.InitialPlacement.ScaleShear[1][1] =
        group.InitialPlacement.ScaleShear[2][2] = 1;
    marrow::reference_slot<marrow::track_group> slot{&group};
    marrow_animation animation{};
    animation.TrackGroupCount = 1;
    animation.TrackGroups = &slot;

    MarrowTransformAnimation(&animation, affine, linear, inverse, 0.00001f, 0.00001f);
    // (0, 0, 1) goes to (0, 100, 0) and (1, 0, 0) to (100, 0, 0).
    const f32 expectedPositions[6] = {0, 100, 0, 100, 0, 0};
    BasisExpectNear(expectedPositions, positions, 6, "positions");
    // x now turns towards z: a quarter turn about y, negative.
    const f32 expectedTurn[4] = {0, -h, 0, h};
    BasisExpectNear(expectedTurn, orientationCurve.Controls, 4, "orientation");
    // The placement (1, 2, 3) takes the same swap and factor as the keyframes.
    const f32 expectedPlacement[3] = {100, 300, 200};
    BasisExpectNear(expectedPlacement, group.InitialPlacement.Position, 3, "placement");
    // The factor 100 goes into positions only. If it also entered the scale, the size change would
    // be applied twice.
    const f32 unit[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    BasisExpectNear(unit, &group.InitialPlacement.ScaleShear[0][0], 9, "scale");

    // Within the tolerances of the identity nothing moves.
    const f32 nearIdentity[9] = {1.000001f, 0, 0, 0, 1, 0, 0, 0, 1};
    const f32 nearZero[3] = {0.000001f, 0, 0};
    MarrowTransformAnimation(&animation, nearZero, nearIdentity, nearIdentity, 0.00001f, 0.00001f);
    BasisExpectNear(expectedPositions, positions, 6, "positions after identity");
    BasisExpectNear(expectedPlacement, group.InitialPlacement.Position, 3, "placement after identity");
    // A null animation must be accepted; the check is simply that the call returns.
    MarrowTransformAnimation(nullptr, affine, linear, inverse, 0.00001f, 0.00001f);
}
