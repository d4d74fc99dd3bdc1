#pragma once
// The level's swaying vegetation: alpha-tested meshes whose world matrix is
// sheared a little, by a phase per mesh name that Update advances.
#include <map>
#include <vector>

#include "base/core/String.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/models/GimgBatchTypeHandler.h"

class AnimateTypeHandler : public GimgBatchTypeHandler {
public:
    struct AnimInfo {
        float phase = 0.0f;   // radians
        float offset = 0.0f;  // shear put at row 0, column 1 of the world matrix
    };
    struct NameLess {
        bool operator()(const String& a, const String& b) const { return a.Compare(b) < 0; }
    };
    using AnimMap = std::map<String, AnimInfo, NameLess>;

    ~AnimateTypeHandler() override;

    // Name holding "animate".
    bool IsType(GimgMesh* mesh) const override;
    void PreRender() override;
    void PostRender() override { states.Reset(); }
    // The entry's world matrix, sheared by the mesh's offset when its name was given to Init.
    void PerMesh(const GimgRenderQueue::RenderEntry& entry, Matrix4& world) override;
    unsigned GetPriority() const override { return 0u; }

    // An entry at rest for every name; from then on the queue asks PerMesh
    // for every matrix, also with an empty list.
    void Init(const std::vector<String>& names);
    // Per entry in name order: phase += dt + 0.15 r1, offset = 0.003 sin(phase + 0.015 r2),
    // r1 and r2 fresh draws of the program's random generator.
    void Update(float dt);

    const AnimMap& GetEntries() const { return entries; }

    RenderStatesBuffer states;

private:
    AnimMap entries;
};
