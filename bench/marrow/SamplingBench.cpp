// Curve sampling: knot search against std::upper_bound, the specialised
// cubic evaluators against the general one, and a full 60-bone pose of a
// track group with mixed curve kinds (chosen samplers against the general
// sampler for every bone), all measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "animation_format/MarrowKnotSearch.h"
#include "animation_format/MarrowTrackSampler.h"
#include "animation_format/writer/MarrowAnimationSamples.h"

namespace {

using namespace marrow;

// Times curve sampling at three levels: the search for a knot, one cubic evaluation, and a whole
// 60-bone pose. Each level has paired rows that get the same inputs, so a difference between them
// comes from the routine under test. The inputs come from a fixed seed or fixed formulas and are
// made before the timed loop. The costly ones sit in function-local statics, because the library
// may call a benchmark function several times. For the pose, pose_data builds and binds its tracks
// once, then each iteration updates the sample context and walks the bones from parent to child.
struct knot_data {
    std::vector<f32> Knots;
    std::vector<f32> Times;
    knot_data() {
        std::mt19937 random(1);
        for (s32 i = 0; i < 64; ++i) {
            Knots.push_back(f32(i) / 30.0f);
        }
        // The upper limit is read from the last knot, 63/30 = 2.1, so the knots must be filled
        // before this line.
        std::uniform_real_distribution<f32> time(0.0f, Knots.back());
        // The count must stay a power of two that matches the mask 1023 with which both search
        // loops wrap their index.
        for (s32 i = 0; i < 1024; ++i) {
            Times.push_back(time(random));
        }
    }
};

void BM_FindKnot(benchmark::State& State) {
    static const knot_data data;
    std::size_t i = 0;
    for (auto _ : State) {
        benchmark::DoNotOptimize(FindKnot(s32(data.Knots.size()), data.Knots.data(), data.Times[i++ & 1023]));
    }
}
BENCHMARK(BM_FindKnot);

void BM_StdUpperBound(benchmark::State& State) {
    static const knot_data data;
    std::size_t i = 0;
    for (auto _ : State) {
        auto it = std::upper_bound(data.Knots.begin(), data.Knots.end(), data.Times[i++ & 1023]);
        // For a time at or past the last knot upper_bound gives the end, index 64; the clamp turns
        // that into 63, the last valid knot.
        benchmark::DoNotOptimize(std::min<std::ptrdiff_t>(it - data.Knots.begin(), data.Knots.size() - 1));
    }
}
BENCHMARK(BM_StdUpperBound);

template <s32 Dimension, bool Specialised>
void BM_SampleBSpline3(benchmark::State& State) {
    // The evaluators get a pointer to knots[3], so these six values cover offsets -3 to +2 around
    // it. The time 0.21 lies between knots[2] = 0.2 and knots[3] = 0.3, the span that ends at that
    // pointer.
    const f32 knots[6] = {0, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
    f32 controls[4 * Dimension];
    for (s32 i = 0; i < 4 * Dimension; ++i) {
        controls[i] = 0.1f * f32(i);
    }
    f32 result[Dimension];
    f32 time = 0.21f;
    for (auto _ : State) {
        // Makes the compiler assume that time may have changed, so it can't work out the result
        // once and reuse it.
        benchmark::DoNotOptimize(time);
        // Settled at compile time, so neither row pays for a branch in the loop.
        if constexpr (Specialised) {
            Evaluators[3][Dimension](knots + 3, controls + 3 * Dimension, time, result);
        } else {
            SampleBSpline3xN(knots + 3, controls + 3 * Dimension, Dimension, false, time, result);
        }
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_SampleBSpline3<3, true>)->Name("BM_SampleBSpline3x3");
BENCHMARK(BM_SampleBSpline3<3, false>)->Name("BM_SampleBSpline3xN_dimension3");
BENCHMARK(BM_SampleBSpline3<4, true>)->Name("BM_SampleBSpline3x4");
BENCHMARK(BM_SampleBSpline3<4, false>)->Name("BM_SampleBSpline3xN_dimension4");

// 60 bones in a chain of 6 limbs; curves of every kind and common format.
struct pose_data {
    // Must stay declared before Curves, which is initialised from it; members are initialised in
    // the order of declaration.
    tree_builder Tree;
    curve_builder Curves{Tree};
    std::vector<transform_track> Tracks;
    std::vector<bound_transform_track> Bindings;
    std::vector<s32> Parents;
    std::vector<f32> World;
    transform Rest{};

    pose_data() {
        const f32 d = 2.0f;
        const s32 positionFormats[] = {CurveFormatD3K16uC16u, CurveFormatD3K8uC8u, CurveFormatDaK32fC32f};
        const s32 orientationFormats[] = {CurveFormatD4nK16uC15u, CurveFormatD4nK8uC7u, CurveFormatDaK32fC32f};
        for (s32 i = 0; i < 60; ++i) {
            transform_track track{};
            const f32 phase = 0.1f * f32(i);
            // The curve kind follows i % 5 and the format i % 3. As 5 and 3 share no factor, 60
            // bones hold each of the 15 pairings four times.
            switch (i % 5) {
                case 0:  // animated position and orientation
                    track.PositionCurve = SampleCurve(Curves, positionFormats[i % 3], 3, 3, 31, d, [=](f32 t, f32* p) {
                        p[0] = std::sin(t + phase), p[1] = 0.1f, p[2] = std::cos(t);
                    });
                    [[fallthrough]];
                case 1:  // constant position, animated orientation
                    // Bones of case 0 fall through to here with their animated position already
                    // set; the test keeps the constant from replacing it.
                    if (i % 5 == 1) {
                        track.PositionCurve = Curves.Constant({0.0f, 0.2f, 0.0f});
                    }
                    track.OrientationCurve =
                        SampleCurve(Curves, orientationFormats[i % 3], 3, 4, 31, d,
                                    [=](f32 t, f32* q) { AxisAngleQuaternion(1, 1, 0, std::sin(t + phase), q); });
                    track.ScaleShearCurve = Curves.Identity(9);
                    break;
                case 2:  // constant position and orientation
                    track.PositionCurve = Curves.Constant({0.0f, 0.2f, 0.0f});
                    // A turn of 45 degrees about z: sin(22.5°) = 0.38268343 and cos(22.5°) =
                    // 0.92387953, with w last.
                    track.OrientationCurve = Curves.Constant({0.0f, 0.0f, 0.38268343f, 0.92387953f});
                    track.ScaleShearCurve = Curves.Identity(9);
                    break;
                case 3:  // animated orientation and scale
                    track.PositionCurve = Curves.Constant({0.0f, 0.2f, 0.0f});
                    track.OrientationCurve = SampleCurve(Curves, CurveFormatD4nK16uC15u, 3, 4, 31, d,
                                                         [=](f32 t, f32* q) { AxisAngleQuaternion(0, 1, 0, t, q); });
                    track.ScaleShearCurve = SampleCurve(Curves, CurveFormatD9I1K8uC8u, 1, 9, 11, d, [=](f32 t, f32* m) {
                        std::fill(m, m + 9, 0.0f);
                        m[0] = m[4] = m[8] = 1.0f + 0.1f * std::sin(t);
                    });
                    break;
                default:  // keyframed orientation
                    track.PositionCurve = Curves.Constant({0.0f, 0.2f, 0.0f});
                    {
                        std::vector<f32> keys;
                        // Both ends are included: 61 keys make 60 steps of 1/30 second over the 2
                        // seconds, the frame time that BM_Pose60Bones passes on.
                        for (s32 f = 0; f <= 60; ++f) {
                            f32 q[4];
                            AxisAngleQuaternion(0, 0, 1, 0.02f * f32(f), q);
                            keys.insert(keys.end(), q, q + 4);
                        }
                        track.OrientationCurve = Curves.Keyframes(4, keys);
                    }
                    track.ScaleShearCurve = Curves.Identity(9);
                    break;
            }
            Tracks.push_back(track);
            // Bones 0, 10, 20 and so on are roots. A parent's index is lower than its child's,
            // which Pose relies on.
            Parents.push_back(i % 10 == 0 ? -1 : i - 1);
        }
        // Sized once before the binding loop, so the addresses passed to BindTransformTrack stay
        // valid.
        Bindings.resize(Tracks.size());
        for (std::size_t i = 0; i < Tracks.size(); ++i) {
            BindTransformTrack(Tracks[i], &Bindings[i]);
        }
        World.resize(16 * Tracks.size());
        Rest.Orientation[3] = 1.0f;
    }

    template <bool General>
    void Pose(const sample_context& Context) {
        static const f32 identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        track_sampler* general = GetTrackSamplerUUU();
        for (std::size_t i = 0; i < Tracks.size(); ++i) {
            // Points into the matrices written earlier in this same pass: bone 12 reads bone 11's
            // at World[176] and writes its own at World[192]. Another bone order would read
            // matrices of the previous pose.
            const f32* parent = Parents[i] < 0 ? identity : &World[16 * std::size_t(Parents[i])];
            // Both variants call through a function pointer, so the rows differ in the sampler and
            // not in the way it is called.
            track_sampler* sampler = General ? general : Bindings[i].Sampler;
            sampler(Context, Tracks[i], Bindings[i], Rest, parent, &World[16 * i]);
        }
    }
};

template <bool General>
void BM_Pose60Bones(benchmark::State& State) {
    static pose_data data;
    sample_context context{};
    context.LocalDuration = 2.0f;
    context.WrapsAtStart = context.WrapsAtEnd = 1;
    f32 clock = 0.0f;
    for (auto _ : State) {
        // Moves on by 1/60 second and starts again at 0 once 2.0 is reached, so the samples spread
        // over the whole curve.
        clock = clock >= 2.0f ? 0.0f : clock + 1.0f / 60.0f;
        context.LocalClock = clock;
        // The frame index depends on the clock, so it is set again for each new clock value before
        // the pose is sampled.
        SetContextFrameIndex(&context, clock, 2.0f, 1.0f / 30.0f);
        data.Pose<General>(context);
        benchmark::DoNotOptimize(data.World.data());
    }
    State.SetLabel("60 bones per iteration");
}
BENCHMARK(BM_Pose60Bones<false>)->Name("BM_Pose60Bones_ChosenSamplers")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Pose60Bones<true>)->Name("BM_Pose60Bones_GeneralSampler")->Unit(benchmark::kMicrosecond);

}  // namespace
