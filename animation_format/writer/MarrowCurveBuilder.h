#pragma once
// Builds stored curves from plain float keys in any of the 19 formats:
// knots and controls quantised to 16 or 8 bits against per-curve scales and
// offsets, quaternions as three 15- or 7-bit components with the largest
// rebuilt, constants, identities and keyframes. The data belongs to the
// tree builder, so curves can go straight into a tree for the file writer.
#include <string>
#include <vector>

#include "animation_format/MarrowCurve.h"
#include "animation_format/writer/MarrowTreeBuilder.h"

namespace marrow {

// One curve as plain keys: ascending non-negative knot times, Dimension
// controls per knot. Keyframes ignore the knot times.
struct curve_keys {
    s32 Degree = 0;
    s32 Dimension = 0;
    std::vector<f32> Knots;
    std::vector<f32> Controls;
};

class curve_builder {
public:
    explicit curve_builder(tree_builder& Builder) : Builder(Builder) {}

    // Stores Keys in Format. False, with the reason and Curve untouched,
    // when the format cannot hold them (wrong dimension, no keys, ...).
    // Quaternion formats normalise each key first; the D3I1 formats hold
    // controls on one line (offset plus a multiple of one direction), the
    // D9I1 formats a uniform scale and the D9I3 formats the diagonal.
    bool Build(s32 Format, const curve_keys& Keys, curve2* Curve, std::string* Error = nullptr);

    curve2 Identity(s32 Dimension);
    // D3Constant32f or D4Constant32f for 3 or 4 values, else DaConstant32f.
    curve2 Constant(const std::vector<f32>& Values);
    curve2 Keyframes(s32 Dimension, const std::vector<f32>& Controls);
    // Raw float knots and controls.
    curve2 Raw(const curve_keys& Keys);

private:
    template <typename T>
    T* NewData(const data_type_definition* Type, s32 Format, s32 Degree, curve2* Curve);
    f32* NewFloats(const std::vector<f32>& Values);
    template <typename Value>
    Value* NewValues(const std::vector<u32>& Values);

    tree_builder& Builder;
};

}  // namespace marrow
