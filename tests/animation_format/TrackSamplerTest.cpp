// Track sampling: frame indices, the choice of sampler per track, the
// samplers against the general one, and the track queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "animation_format/MarrowTrackSampler.h"
#include "animation_format/writer/MarrowCurveBuilder.h"
#include "animation_format/MarrowWorldPose.h"

namespace {

using namespace marrow;

// Exercises the marrow track samplers by building small curves in memory, attaching three of them
// to a transform_track, binding the track and comparing what the samplers write.
// BindTransformTrack runs before a sampler that takes a binding, because the binding carries both
// the chosen sampler and data worked out from the curves. The helpers make curves either of a
// wanted character or of a wanted storage format. Several tests run one input through two paths,
// such as chosen against general sampler or kept against fresh window, and require the results to
// agree. Random inputs come from fixed seeds, so a failing round can be repeated.
constexpr f32 IdentityMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Wraps sets both ends alike, so no test here has a context that wraps at one end only. FrameIndex
// keeps its value-initialised state, so tests that need a particular frame set it afterwards.
sample_context Context(f32 Clock, f32 Duration, bool Wraps = false) {
    sample_context context{};
    context.LocalClock = Clock;
    context.LocalDuration = Duration;
    context.WrapsAtStart = Wraps;
    context.WrapsAtEnd = Wraps;
    return context;
}

TEST(MarrowTrackSampler, FrameIndexTruncatesAndRoundsAtTheEnd) {
    sample_context context{};
    // With the clock at the duration, 1 / (1/30) has to give 30 even if the float quotient falls
    // slightly short. Just before the end, 0.999 * 30 = 29.97 is cut down to 29.
    SetContextFrameIndex(&context, 1.0f, 1.0f, 1.0f / 30.0f);
    EXPECT_EQ(context.FrameIndex, 30);
    SetContextFrameIndex(&context, 0.999f, 1.0f, 1.0f / 30.0f);
    EXPECT_EQ(context.FrameIndex, 29);
    // A zero time step must give frame 0 and not the result of a division by zero.
    SetContextFrameIndex(&context, 0.5f, 1.0f, 0.0f);
    EXPECT_EQ(context.FrameIndex, 0);
    // The quotient would be 1e60, beyond the range of f32, and the index has to stop at the
    // largest s32. The clock is only half the duration, so this isn't the case of the clock at its
    // end.
    SetContextFrameIndex(&context, 1e30f, 2e30f, 1e-30f);
    EXPECT_EQ(context.FrameIndex, 2147483647);
}

// Curves of each character for one component.
struct curve_factory {
    // Tree has to stay declared before Builder: members are initialised in declaration order, and
    // Builder is constructed from Tree.
    tree_builder Tree;
    curve_builder Builder{Tree};

    // Returns an identity curve, a constant one, or for any other Character a raw curve with two
    // knots. The sampler choice depends on this character, so the values themselves matter little.
    curve2 Make(s32 Character, s32 Dimension) {
        if (Character == CurveCharacterIdentity) {
            return Builder.Identity(Dimension);
        }
        std::vector<f32> value(Dimension, 0.0f);
        // Setting only the last component gives four-component curves the value 0, 0, 0, 1, which
        // is a unit quaternion. For nine components it is element 8, the last diagonal entry.
        value[Dimension - 1] = 1.0f;
        if (Character == CurveCharacterConstant) {
            return Builder.Constant(value);
        }
        curve_keys keys;
        keys.Degree = 1;
        keys.Dimension = Dimension;
        keys.Knots = {0, 1};
        // Both knots get the same value. The curve still counts as animated because it has two
        // knots, although it never moves. Controls must hold one value per knot, here 2 *
        // Dimension floats.
        keys.Controls = value;
        keys.Controls.insert(keys.Controls.end(), value.begin(), value.end());
        return Builder.Raw(keys);
    }
};

TEST(MarrowTrackSampler, SamplerChoiceTable) {
    curve_factory f;
    // Collects the samplers seen so far for combinations with their own sampler, to prove that no
    // two combinations share one.
    std::vector<track_sampler*> specialised;
    // The loop counters double as curve characters, so 3 * 3 * 3 = 27 combinations are tried. The
    // assertion on the position curve checks that the numbers and the characters agree.
    for (s32 p = 0; p < 3; ++p) {
        for (s32 o = 0; o < 3; ++o) {
            for (s32 s = 0; s < 3; ++s) {
                transform_track track{};
                track.PositionCurve = f.Make(p, 3);
                track.OrientationCurve = f.Make(o, 4);
                track.ScaleShearCurve = f.Make(s, 9);
                ASSERT_EQ(CurveKnotCharacter(track.PositionCurve), p);
                track_sampler* sampler = GetTrackSamplerFor(track);
                // A combination has its own sampler only with identity scale-shear, and then not
                // when an identity position meets a non-identity orientation. Position identity
                // leaves one case, and the two other position characters leave three orientations
                // each: 1 + 2 * 3 = 7, the size expected after the loops.
                const bool hasOwn =
                    s == CurveCharacterIdentity && (p != CurveCharacterIdentity || o == CurveCharacterIdentity);
                if (hasOwn) {
                    EXPECT_NE(sampler, GetTrackSamplerUUU()) << p << o << s;
                    EXPECT_EQ(std::count(specialised.begin(), specialised.end(), sampler), 0);
                    specialised.push_back(sampler);
                } else {
                    EXPECT_EQ(sampler, GetTrackSamplerUUU()) << p << o << s;
                }
                if (p == 0 && o == 0 && s == 0) {
                    EXPECT_EQ(sampler, GetTrackSamplerIII());
                }
            }
        }
    }
    EXPECT_EQ(specialised.size(), 7u);

    // A keyframed curve anywhere sends the track to the general sampler.
    transform_track keyed{};
    // Constant position with identity scale-shear would have its own sampler whatever the
    // orientation's character, so the keyframed orientation alone is what forces the general
    // sampler here. Its eight values are two keys of four.
    keyed.PositionCurve = f.Make(CurveCharacterConstant, 3);
    keyed.OrientationCurve = f.Builder.Keyframes(4, {0, 0, 0, 1, 0, 0, 1, 0});
    keyed.ScaleShearCurve = f.Make(CurveCharacterIdentity, 9);
    EXPECT_TRUE(TransformTrackHasKeyframedCurves(keyed));
    EXPECT_EQ(GetTrackSamplerFor(keyed), GetTrackSamplerUUU());
}

TEST(MarrowTrackSampler, ConstantPositionNeverTouchesTheCurve) {
    curve_factory f;
    transform_track track{};
    // Five values are given so that the curve data has the layout the cast below relies on.
    // Lowering ControlCount to 3 before binding then makes it a three-component position of 1, 2,
    // 3.
    track.PositionCurve = f.Builder.Constant({1, 2, 3, 4, 5});  // DaConstant32f
    auto* data = static_cast<curve_data_da_constant32f*>(track.PositionCurve.CurveData.Object);
    data->ControlCount = 3;
    track.OrientationCurve = f.Builder.Identity(4);
    track.ScaleShearCurve = f.Builder.Identity(9);
    bound_transform_track binding{};
    BindTransformTrack(track, &binding);
    // The rest of the test means nothing with the general sampler, which may read the curve, so
    // this has to stop the test before the curve is damaged.
    ASSERT_NE(binding.Sampler, GetTrackSamplerUUU());
    // Damage the curve after binding: the sampler reads the time-0 transform.
    data->Controls[0] = 100.0f;
    // A sampler that went back to the curve would now see a count of 1073741824 or a first value
    // of 100, so the expected 1, 2, 3 can only come from the binding.
    data->ControlCount = 1 << 30;
    f32 world[16];
    transform rest{};
    binding.Sampler(Context(0.5f, 1.0f), track, binding, rest, IdentityMatrix, world);
    // Translation sits in elements 12 to 14 of the matrix. With an identity parent it equals the
    // local position.
    EXPECT_EQ(world[12], 1.0f);
    EXPECT_EQ(world[13], 2.0f);
    EXPECT_EQ(world[14], 3.0f);
    EXPECT_EQ(world[0], 1.0f);
}

TEST(MarrowTrackSampler, IdentityTrackLeavesFlagsAlone) {
    curve_factory f;
    transform_track track{};
    track.PositionCurve = f.Builder.Identity(3);
    track.OrientationCurve = f.Builder.Identity(4);
    track.ScaleShearCurve = f.Builder.Identity(9);
    EXPECT_TRUE(TransformTrackIsIdentity(track));
    EXPECT_FALSE(TransformTrackIsAnimated(track));
    bound_transform_track binding{};
    BindTransformTrack(track, &binding);
    transform local;
    // Fills the transform with non-zero bytes so that the zeros and ones checked below must have
    // been written by the sampler. Flags is cleared separately, since the test is that an identity
    // track sets no flag while still writing identity values.
    std::memset(&local, 0x7F, sizeof local);
    local.Flags = 0;
    SampleTrackUUULocal(Context(0.2f, 1.0f), track, binding, &local);
    EXPECT_EQ(local.Flags, 0u);
    EXPECT_EQ(local.Position[0], 0.0f);
    EXPECT_EQ(local.Orientation[3], 1.0f);
    EXPECT_EQ(local.ScaleShear[1][1], 1.0f);
    EXPECT_EQ(local.ScaleShear[0][1], 0.0f);
}

TEST(MarrowTrackSampler, KeyframesClampTheFrameIndex) {
    curve_factory f;
    transform_track track{};
    track.PositionCurve = f.Builder.Keyframes(3, {1, 1, 1, 2, 2, 2, 3, 3, 3});
    // Keyframes stored as a raw curve without knot times.
    curve_keys raw;
    // Two quaternion keys and no Knots: the missing knot times are what make this raw curve count
    // as keyframed, which the assertion below confirms.
    raw.Dimension = 4;
    raw.Controls = {0, 0, 0, 1, 0, 0, 1, 0};
    track.OrientationCurve = f.Builder.Raw(raw);
    track.ScaleShearCurve = f.Builder.Identity(9);
    ASSERT_TRUE(CurveIsKeyframed(track.OrientationCurve));
    bound_transform_track binding{};
    BindTransformTrack(track, &binding);
    // Position has three keys and orientation two, so frame 2 is the last position key but already
    // past the last orientation key. Each curve has to clamp to its own key count, and larger
    // frames must give the same result.
    for (s32 frame : {2, 3, 30, 1 << 30}) {
        sample_context context = Context(1.0f, 1.0f);
        context.FrameIndex = frame;
        transform local{};
        SampleTrackUUULocal(context, track, binding, &local);
        EXPECT_EQ(local.Position[0], 3.0f) << frame;
        EXPECT_EQ(local.Orientation[2], 1.0f) << frame;
    }
    sample_context context = Context(0.0f, 1.0f);
    // A negative frame clamps to the first key: position 1, 1, 1 and orientation 0, 0, 0, 1.
    context.FrameIndex = -5;
    transform local{};
    SampleTrackUUULocal(context, track, binding, &local);
    EXPECT_EQ(local.Position[0], 1.0f);
    EXPECT_EQ(local.Orientation[3], 1.0f);
    // The identity scale-shear curve must leave HasScaleShear clear, so the flags are compared for
    // equality and not tested bit by bit.
    EXPECT_EQ(local.Flags, u32(HasPosition | HasOrientation));
}

TEST(MarrowTrackSampler, TimeZeroUsesKnotZeroNormalised) {
    curve_factory f;
    transform_track track{};
    curve_keys keys;
    keys.Degree = 3;
    keys.Dimension = 4;
    keys.Knots = {0, 1};
    // Neither quaternion has unit length, so normalisation shows. At time 0, (0, 0, 0, 2) becomes
    // (0, 0, 0, 1). At the last knot, (0, 0, 1, 1) is divided by the square root of 2, giving
    // 0.7071 in element 2.
    keys.Controls = {0, 0, 0, 2, 0, 0, 1, 1};
    track.OrientationCurve = f.Builder.Raw(keys);
    track.PositionCurve = f.Builder.Identity(3);
    track.ScaleShearCurve = f.Builder.Constant({2, 0, 0, 0, 2, 0, 0, 0, 2});
    transform t0;
    SampleTrackUUULocalAtTime0(track, &t0);
    EXPECT_EQ(t0.Flags, u32(HasOrientation | HasScaleShear));
    EXPECT_EQ(t0.Orientation[3], 1.0f);
    EXPECT_EQ(t0.ScaleShear[2][2], 2.0f);
    f32 position[3], orientation[4];
    bound_transform_track binding{};
    BindTransformTrack(track, &binding);
    // Samples position and orientation only, into plain arrays. The clock is at the end of a
    // context that doesn't wrap, so the last knot decides the orientation, and the identity
    // position must still write zeros.
    SampleTrackPOLocal(Context(1.0f, 1.0f), track, binding, position, orientation);
    EXPECT_EQ(position[0], 0.0f);
    EXPECT_NEAR(orientation[2], 0.70710677f, 1e-6f);
}

// Matching ignores case but needs the whole name, so "Train" doesn't find "Trainer". On failure
// the index becomes the group count, 2 here, which is not a valid group, so callers must test the
// result before using it.
TEST(MarrowTrackSampler, FindTrackGroupForModelFoldsCase) {
    track_group groups[2]{};
    groups[0].Name = const_cast<char*>("Trainer");
    groups[1].Name = const_cast<char*>("Camera");
    reference_slot<track_group> slots[2] = {{&groups[0]}, {&groups[1]}};
    marrow_animation animation{};
    animation.TrackGroupCount = 2;
    animation.TrackGroups = slots;
    s32 index = -1;
    EXPECT_TRUE(FindTrackGroupForModel(animation, "TRAINER", &index));
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(FindTrackGroupForModel(animation, "Floor", &index));
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(FindTrackGroupForModel(animation, "Train", &index));
}

// A random curve of the given character for one component.
curve2 RandomCurve(curve_builder& Builder, std::mt19937& Random, s32 Character, s32 Dimension, f32 Duration) {
    std::uniform_real_distribution<f32> unit(-1.0f, 1.0f);
    if (Character == CurveCharacterIdentity) {
        return Builder.Identity(Dimension);
    }
    curve_keys keys;
    keys.Dimension = Dimension;
    // Degrees run from 0 to 3 and are drawn apart from the knot count, so a cubic curve may have
    // only two knots.
    keys.Degree = s32(Random() % 4);
    // A constant curve gets one knot and any other gets 2 to 8.
    const s32 count = Character == CurveCharacterConstant ? 1 : s32(Random() % 7) + 2;
    for (s32 k = 0; k < count; ++k) {
        // Knots are spaced evenly, with the first at 0 and the last at Duration. A single knot is
        // handled apart because count - 1 would be zero.
        keys.Knots.push_back(count == 1 ? 0.0f : Duration * f32(k) / f32(count - 1));
        for (s32 j = 0; j < Dimension; ++j) {
            f32 value = unit(Random);
            // Keeps scale-shear near identity: elements 0, 4 and 8 form the diagonal and lie
            // between 0.5 and 1.5, the others are zero.
            if (Dimension == 9) {
                value = j % 4 == 0 ? 1.0f + 0.5f * value : 0.0f;
            }
            keys.Controls.push_back(value);
        }
    }
    if (Character == CurveCharacterConstant) {
        // Constants come in two forms, a constant format and a raw curve with a single knot, and
        // samplers have to treat them alike.
        if (Random() % 2) {
            return Builder.Constant(keys.Controls);
        }
        return Builder.Raw(keys);  // one knot: constant
    }
    static const s32 formats3[] = {CurveFormatDaK32fC32f, CurveFormatDaK16uC16u, CurveFormatDaK8uC8u,
                                   CurveFormatD3K16uC16u, CurveFormatD3K8uC8u};
    static const s32 formats4[] = {CurveFormatDaK32fC32f, CurveFormatDaK16uC16u, CurveFormatD4nK16uC15u,
                                   CurveFormatD4nK8uC7u};
    static const s32 formats9[] = {CurveFormatDaK32fC32f, CurveFormatD9I3K16uC16u, CurveFormatD9I3K8uC8u};
    // Each modulus must equal the length of its list. Adding a format without raising it would
    // leave the new one untested.
    s32 format = Dimension == 3   ? formats3[Random() % 5]
                 : Dimension == 4 ? formats4[Random() % 4]
                                  : formats9[Random() % 3];
    curve2 curve{};
    // EXPECT is used because ASSERT returns without a value, which doesn't compile in a function
    // that returns a curve.
    EXPECT_TRUE(Builder.Build(format, keys, &curve));
    return curve;
}

TEST(MarrowTrackSampler, SpecialisedSamplersMatchTheGeneralOne) {
    std::mt19937 random(2026);
    std::uniform_real_distribution<f32> unit(-1.0f, 1.0f);
    std::set<track_sampler*> seen;
    for (int round = 0; round < 3000; ++round) {
        tree_builder tree;
        curve_builder builder(tree);
        const f32 duration = 0.5f + f32(random() % 4);
        transform_track track{};
        track.PositionCurve = RandomCurve(builder, random, s32(random() % 3), 3, duration);
        track.OrientationCurve = RandomCurve(builder, random, s32(random() % 3), 4, duration);
        // Scale-shear is kept identity in about five rounds of six, since a non-identity one goes
        // to the general sampler and would leave fewer rounds for the specialised ones.
        track.ScaleShearCurve = RandomCurve(builder, random, random() % 4 == 0 ? s32(random() % 3) : 0, 9, duration);
        bound_transform_track binding{};
        BindTransformTrack(track, &binding);
        seen.insert(binding.Sampler);
        // Both ends of the clock come up often: that is where windows are filled.
        const s32 where = s32(random() % 8);
        // One round in eight lands on clock 0 and one in eight on the duration. The others map the
        // random number from -1..1 onto 0..duration.
        const f32 clock = where == 0 ? 0.0f : where == 1 ? duration : duration * (0.5f + 0.5f * unit(random));
        sample_context context = Context(clock, duration, random() % 2 == 0);
        SetContextFrameIndex(&context, context.LocalClock, duration, 1.0f / 30.0f);
        f32 parent[16];
        transform parentLocal{};
        // The parent has position and a unit orientation but no scale-shear. A parent other than
        // identity also checks how each sampler joins the local transform to its parent.
        parentLocal.Flags = HasPosition | HasOrientation;
        for (s32 j = 0; j < 3; ++j) {
            parentLocal.Position[j] = 3.0f * unit(random);
        }
        f32 q[4] = {unit(random), unit(random), unit(random), unit(random)};
        f32 length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        for (s32 j = 0; j < 4; ++j) {
            parentLocal.Orientation[j] = q[j] / length;
        }
        BWP_Dispatch(parentLocal, IdentityMatrix, parent);
        transform rest{};
        f32 chosen[16], general[16];
        binding.Sampler(context, track, binding, rest, parent, chosen);
        GetTrackSamplerUUU()(context, track, binding, rest, parent, general);
        for (s32 i = 0; i < 16; ++i) {
            // The tolerance grows with the value: about 1e-5 near zero and 4e-5 for an entry of 3.
            // The samplers may do their arithmetic in different orders, so exact equality isn't
            // asked for.
            ASSERT_NEAR(chosen[i], general[i], 1e-5f * (1.0f + std::fabs(general[i]))) << "round " << round << " " << i;
        }
    }
    // Every specialised sampler was exercised, and the general one.
    EXPECT_EQ(seen.size(), 8u);
}

TEST(MarrowTrackSampler, BlendWithTime0SpansTheSampleAndTheRest) {
    curve_factory f;
    std::mt19937 random(5);
    tree_builder tree;
    curve_builder builder(tree);
    transform_track track{};
    track.PositionCurve = RandomCurve(builder, random, CurveCharacterAnimated, 3, 2.0f);
    track.OrientationCurve = RandomCurve(builder, random, CurveCharacterAnimated, 4, 2.0f);
    track.ScaleShearCurve = f.Builder.Identity(9);
    bound_transform_track binding{};
    BindTransformTrack(track, &binding);
    sample_context context = Context(1.3f, 2.0f);
    transform rest{};
    f32 a[16], b[16];
    // The last argument is the blend weight. Weight 0 must reproduce the general sampler at the
    // context's clock, and weight 1 the transform at time 0.
    SampleTrackUUUBlendWithTime0(context, track, binding, rest, IdentityMatrix, a, 0.0f);
    GetTrackSamplerUUU()(context, track, binding, rest, IdentityMatrix, b);
    for (s32 i = 0; i < 16; ++i) {
        EXPECT_NEAR(a[i], b[i], 1e-5f);
    }
    SampleTrackUUUBlendWithTime0(context, track, binding, rest, IdentityMatrix, a, 1.0f);
    SampleTrackUUUAtTime0(context, track, binding, rest, IdentityMatrix, b);
    for (s32 i = 0; i < 16; ++i) {
        EXPECT_NEAR(a[i], b[i], 1e-5f);
    }
}

TEST(MarrowTrackSampler, ScaleShearOnlyAndRestSamplers) {
    curve_factory f;
    transform_track track{};
    track.PositionCurve = f.Builder.Identity(3);
    track.OrientationCurve = f.Builder.Identity(4);
    track.ScaleShearCurve = f.Builder.Keyframes(9, {2, 0, 0, 0, 3, 0, 0, 0, 4});
    bound_transform_track binding{};
    BindTransformTrack(track, &binding);
    sample_context context = Context(0.0f, 1.0f);
    // The curve holds a single key, so frame 9 has to clamp to key 0. Its diagonal 2, 3, 4 then
    // shows up in matrix elements 0, 5 and 10.
    context.FrameIndex = 9;
    transform rest{};
    f32 world[16];
    GetTrackSamplerIIU()(context, track, binding, rest, IdentityMatrix, world);
    EXPECT_EQ(world[0], 2.0f);
    EXPECT_EQ(world[5], 3.0f);
    EXPECT_EQ(world[10], 4.0f);
    // Only HasPosition is set, so the rest transform contributes just its translation. World
    // element 0 returning to 1 shows that this sampler takes the rest and not the track's scale of
    // 2.
    rest.Flags = HasPosition;
    rest.Position[1] = 5.0f;
    GetTrackSamplerSSS()(context, track, binding, rest, IdentityMatrix, world);
    EXPECT_EQ(world[13], 5.0f);
    EXPECT_EQ(world[0], 1.0f);
}

// A curve of 12 knots over Duration in Format: unit quaternions for four
// components, near-unit diagonals for nine, anything for three.
curve2 LongCurve(curve_builder& Builder, std::mt19937& Random, s32 Format, s32 Degree, s32 Dimension, f32 Duration) {
    std::uniform_real_distribution<f32> unit(-1.0f, 1.0f);
    curve_keys keys;
    keys.Degree = Degree;
    keys.Dimension = Dimension;
    for (s32 k = 0; k < 12; ++k) {
        // Twelve knots make eleven equal spans, so k = 11 falls on Duration itself.
        keys.Knots.push_back(Duration * f32(k) / 11.0f);
        f32 value[9];
        f32 squared = 0.0f;
        for (s32 j = 0; j < Dimension; ++j) {
            value[j] = Dimension == 9 ? (j % 4 == 0 ? 1.0f + 0.5f * unit(Random) : 0.0f) : unit(Random);
            squared += value[j] * value[j];
        }
        // Normalising needs the full squared length, so the controls are stored in a second pass,
        // after all components have been drawn.
        for (s32 j = 0; j < Dimension; ++j) {
            keys.Controls.push_back(Dimension == 4 ? value[j] / std::sqrt(squared) : value[j]);
        }
    }
    curve2 curve{};
    EXPECT_TRUE(Builder.Build(Format, keys, &curve)) << Format;
    return curve;
}

struct window_format {
    s32 Format;
    s32 Dimension;
};
// The order matters: KeptWindowsSampleAsFreshOnes picks by index, taking entries 0 to 4 as
// positions, 5 to 7 as orientations and 8 to 10 as scale-shear. A new entry has to join its
// dimension's group, with the offsets and moduli there changed to match.
const window_format WindowFormats[] = {
    {CurveFormatDaK32fC32f, 3},  {CurveFormatDaK16uC16u, 3},   {CurveFormatDaK8uC8u, 3},
    {CurveFormatD3K16uC16u, 3},  {CurveFormatD3K8uC8u, 3},     {CurveFormatD4nK16uC15u, 4},
    {CurveFormatD4nK8uC7u, 4},   {CurveFormatDaK32fC32f, 4},   {CurveFormatD9I3K16uC16u, 9},
    {CurveFormatD9I3K8uC8u, 9},  {CurveFormatDaK32fC32f, 9},
};

// The samplers' windows gather only the controls an evaluator reads: the
// rest of the buffer is left as it was (NaN here, which would show in the
// result), and every window evaluates exactly as the full one.
TEST(MarrowTrackSampler, WindowsGatherWhatTheEvaluatorReads) {
    std::mt19937 random(7);
    tree_builder tree;
    curve_builder builder(tree);
    for (const window_format& f : WindowFormats) {
        for (s32 degree = 0; degree <= 3; ++degree) {
            const curve2 curve = LongCurve(builder, random, f.Format, degree, f.Dimension, 2.0f);
            const bool normalize = f.Dimension == 4;
            const f32* identity = f.Dimension == 3   ? CurveIdentityPosition
                                  : f.Dimension == 4 ? CurveIdentityOrientation
                                                     : CurveIdentityScaleShear;
            // Forty steps of 0.05 cover 0 to 2 with both ends included. Spans are 2/11, about
            // 0.18, so each span is sampled several times.
            for (s32 step = 0; step <= 40; ++step) {
                const f32 time = 2.0f * f32(step) / 40.0f;
                const s32 knot = CurveFindKnot(curve, time);
                for (const bool wraps : {false, true}) {
                    f32 knots[WindowKnotCapacity], controls[WindowControlCapacity];
                    f32 fullKnots[WindowKnotCapacity], fullControls[WindowControlCapacity];
                    // Refilled for each window, so that controls gathered for an earlier one can't
                    // hide a missing one.
                    std::fill(std::begin(controls), std::end(controls), std::nanf(""));
                    const f32 *ti, *pi, *fullTi, *fullPi;
                    ASSERT_TRUE(BuildCurveWindow(curve, f.Dimension, normalize, wraps, wraps, 2.0f, knot, knots,
                                                 controls, &ti, &pi, identity));
                    // Builds the reference window. When wrapping, the curve serves as its own
                    // neighbour on both sides; otherwise null says there is none.
                    const bool filled =
                        ConstructBSplineBuffers(f.Dimension, wraps ? &curve : nullptr, curve, wraps ? &curve : nullptr,
                                                2.0f, 2.0f, 2.0f, knot, fullKnots, fullControls, &fullTi, &fullPi,
                                                identity);
                    // Applied by hand to the degree + 1 controls of the reference, and only if the
                    // buffers were filled. BuildCurveWindow gets normalize as an argument and must
                    // end up with the same controls without this extra step.
                    if (filled && normalize) {
                        MakeQuaternionsContinuous(degree + 1, fullControls);
                    }
                    f32 windowed[9], full[9];
                    SampleBSpline(degree, f.Dimension, normalize, ti, pi, time, windowed);
                    SampleBSpline(degree, f.Dimension, normalize, fullTi, fullPi, time, full);
                    // Compares bits, so even a difference in the last place or in the sign of zero
                    // fails. Only Dimension floats are compared, because the rest of both arrays
                    // was never set.
                    ASSERT_EQ(std::memcmp(windowed, full, sizeof(f32) * f.Dimension), 0)
                        << "format " << f.Format << " degree " << degree << " time " << time << " wraps " << wraps;
                }
            }
        }
    }
}

// A window kept from one sample to the next is gathered again whenever the
// knot, the duration or the wrapping changes: bit for bit what sampling
// afresh gives, across steps forward, jumps back and changed contexts.
TEST(MarrowTrackSampler, KeptWindowsSampleAsFreshOnes) {
    std::mt19937 random(11);
    tree_builder tree;
    curve_builder builder(tree);
    for (s32 round = 0; round < 40; ++round) {
        const window_format& p = WindowFormats[random() % 5];
        const window_format& o = WindowFormats[5 + random() % 3];
        const window_format& s = WindowFormats[8 + random() % 3];
        transform_track track{};
        track.PositionCurve = LongCurve(builder, random, p.Format, s32(random() % 4), 3, 2.0f);
        track.OrientationCurve = LongCurve(builder, random, o.Format, s32(random() % 4), 4, 2.0f);
        track.ScaleShearCurve = round % 3 == 0 ? LongCurve(builder, random, s.Format, s32(random() % 4), 9, 2.0f)
                                               : builder.Identity(9);
        bound_transform_track binding{};
        BindTransformTrack(track, &binding);
        const curve2* curves[3] = {&track.PositionCurve, &track.OrientationCurve, &track.ScaleShearCurve};
        const s32 dimensions[3] = {3, 4, 9};
        // The windows live outside the step loop on purpose: state carried from one step to the
        // next is what is being tested. Each window is given storage from stores, so those vectors
        // must not be resized while the windows are in use.
        curve_window windows[3];
        curve_window* kept[3] = {};
        std::vector<f32> stores[3];
        for (s32 k = 0; k < 3; ++k) {
            stores[k].assign(std::size_t(WindowControlCount(*curves[k], dimensions[k])), 0.0f);
            InitCurveWindow(&windows[k], stores[k].data());
            kept[k] = &windows[k];
        }
        f32 clock = 0.0f;
        for (s32 step = 0; step < 120; ++step) {
            // The clock advances by 1/60, but every 29th step multiplies it by 0.3. Step 28 goes
            // from about 0.467 back to 0.14, which crosses knots at 0.36 and 0.18 in reverse.
            clock = step % 29 == 28 ? clock * 0.3f : std::fmod(clock + 1.0f / 60.0f, 2.0f);
            // From step 81 the duration drops to 1.5 while the curves still span 2, and wrapping
            // is on for the last three of every 13 steps. Both can change while the knot stays the
            // same, so a window keyed on the knot alone would go stale.
            sample_context context = Context(clock, step > 80 ? 1.5f : 2.0f, step % 13 > 9);
            SetContextFrameIndex(&context, clock, context.LocalDuration, 1.0f / 30.0f);
            // Both transforms start from the same value-initialised state, because the comparison
            // covers the whole struct, including fields that a sampler may leave alone.
            transform fromKept{}, fresh{};
            SampleTrackUUULocalWindowed(context, track, binding, kept, &fromKept);
            SampleTrackUUULocal(context, track, binding, &fresh);
            ASSERT_EQ(std::memcmp(&fromKept, &fresh, sizeof fresh), 0) << "round " << round << " step " << step;
        }
    }
}

}  // namespace
