#pragma once
// A weight per bone, for masked controls and masked pose blends.
#include "animation_format/runtime/MarrowRuntime.h"

class TrackMask {
public:
    TrackMask(f32 defaultWeight, u32 boneCount);
    virtual ~TrackMask();
    TrackMask(const TrackMask&) = delete;
    TrackMask& operator=(const TrackMask&) = delete;

    void SetBoneWeight(u32 bone, f32 weight);
    marrow_track_mask* GetResource() const { return mask; }
    u32 GetBoneCount() const { return boneCount; }

private:
    marrow_track_mask* mask;
    u32 boneCount;
};
