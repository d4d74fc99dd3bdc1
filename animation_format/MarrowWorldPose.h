#pragma once
// World-pose builders: a bone's world matrix from its local transform (or the
// parts of it that are present) and its parent's world matrix. Matrices are
// 16 floats: rows 0-2 are the images of the x, y and z axes, row 3 the
// translation (so a point p maps to p x M, and World = Local x Parent).
#include "animation_format/MarrowDataType.h"

namespace marrow {

void BuildIdentityWorldPoseOnly(const f32* ParentMatrix, f32* ResultMatrix);
void BuildPositionWorldPoseOnly(const f32* Position, const f32* ParentMatrix, f32* ResultMatrix);
void BuildPositionOrientationWorldPoseOnly(const f32* Position, const f32* Orientation, const f32* ParentMatrix,
                                           f32* ResultMatrix);
void BuildFullWorldPoseOnly(const transform& Transform, const f32* ParentMatrix, f32* ResultMatrix);
// The cheapest builder for the transform's flags: full with scale/shear,
// else position-and-orientation with orientation, else position with
// position, else identity.
void BWP_Dispatch(const transform& Transform, const f32* ParentMatrix, f32* ResultMatrix);

// The local matrix of a transform, whatever its flags.
void BuildCompositeTransform4x4(const transform& Transform, f32* ResultMatrix);

}  // namespace marrow
