/*
 * Owns a runtime track mask from construction to destruction and passes single bone weights on to
 * it.
 */
#include "engine/animation/TrackMask.h"

TrackMask::TrackMask(f32 defaultWeight, u32 boneCount)
    : mask(MarrowNewTrackMask(defaultWeight, s32(boneCount))), boneCount(boneCount) {}

TrackMask::~TrackMask() { MarrowFreeTrackMask(mask); }

void TrackMask::SetBoneWeight(u32 bone, f32 weight) { MarrowSetTrackMaskBoneWeight(mask, s32(bone), weight); }
