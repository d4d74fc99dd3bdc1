/*
 * Answers an animation's length and whether it has tracks for a model, giving 0 and false for an
 * empty handle.
 */
#include "engine/animation/AnimationData.h"

#include "animation_format/MarrowSamplingExports.h"

f32 AnimationData::GetDuration() const { return GetItem() ? GetItem()->Duration : 0.0f; }

bool AnimationData::HasTrackGroupForModel(const ModelData& model) const {
    s32 index = -1;
    return GetItem() && MarrowFindTrackGroupForModel(GetItem(), model.GetName(), &index) != 0;
}
