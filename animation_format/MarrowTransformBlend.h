#pragma once
// Linear blend of two local transforms (the runtime's blend of a sampled
// pose toward another).
#include "animation_format/MarrowDataType.h"

namespace marrow {

// Result = A moved toward B by Weight (0 gives A, 1 gives B): positions and
// scale/shear interpolate linearly; orientations interpolate in B's
// neighbourhood of A (the shorter way) and are renormalised. Result may be A
// or B. The flags are those of both.
void LinearBlendTransform(transform* Result, const transform& A, f32 Weight, const transform& B);
// The same blend of CompleteTransform(A) and CompleteTransform(B): parts a
// transform's flags leave out blend as the identity.
void LinearBlendCompletedTransforms(transform* Result, const transform& A, f32 Weight, const transform& B);

}  // namespace marrow
