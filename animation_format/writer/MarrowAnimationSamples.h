#pragma once
// Sample animation files built by our own code: a trainer with a skeleton,
// a skinned mesh, a model and animations whose track groups use every kind
// of curve (B-splines in raw and quantised formats, quaternion formats,
// constants, identities and keyframes). Built in the form of the sample
// trees, so "halctool marrow write" and the tests can write them as files.
#include <functional>
#include <vector>

#include "animation_format/MarrowStoredStructures.h"
#include "animation_format/writer/MarrowCurveBuilder.h"
#include "animation_format/writer/MarrowSampleTrees.h"

namespace marrow {

namespace sample {
// One vertex of the trainer's mesh.
extern const data_type_definition TrainerVertexType[];
}  // namespace sample

// The trainer: 16 bones, one mesh, model "Trainer"; animations "Wave"
// (B-splines, 2 s, track groups "Trainer" and "Camera") and "Idle"
// (keyframes, 1 s at 10 frames per second).
void BuildTrainerSample(sample_tree& Tree);

// A curve sampled from a function of time at KnotCount evenly spaced knots
// over Duration, stored in Format.
curve2 SampleCurve(curve_builder& Builder, s32 Format, s32 Degree, s32 Dimension, s32 KnotCount, f32 Duration,
                   const std::function<void(f32 Time, f32* Value)>& Function);

// Unit quaternion (x, y, z, w) of an angle about an axis (need not be unit).
void AxisAngleQuaternion(f32 X, f32 Y, f32 Z, f32 Angle, f32* Result);

}  // namespace marrow
