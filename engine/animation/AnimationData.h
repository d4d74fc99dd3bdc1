#pragma once
// A handle on one animation of a file.
#include "engine/animation/MarrowFile.h"
#include "engine/animation/MarrowResource.h"

class ModelData;

class AnimationData : public MarrowResource<MarrowFile, marrow_animation> {
public:
    using MarrowResource::MarrowResource;

    f32 GetDuration() const;
    // Track group names are compared without regard to case.
    bool HasTrackGroupForModel(const ModelData& model) const;
};
