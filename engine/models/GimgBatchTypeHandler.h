#pragma once
// One kind of static-model batch (opaque scenery, foliage, water, sky, ...):
// which meshes it takes, its render-state set-up around its draws, its world
// matrix per entry and its draw order. Owned by whoever creates it; removed
// from the render queue before it is deleted.
#include "engine/models/GimgRenderQueue.h"

class GimgMesh;
class Matrix4;

class GimgBatchTypeHandler {
public:
    GimgBatchTypeHandler() = default;
    virtual ~GimgBatchTypeHandler() = default;
    GimgBatchTypeHandler(const GimgBatchTypeHandler&) = delete;
    GimgBatchTypeHandler& operator=(const GimgBatchTypeHandler&) = delete;

    // Whether this handler takes the mesh's batches.
    virtual bool IsType(GimgMesh* mesh) const = 0;
    virtual void PreRender() {}
    virtual void PostRender() {}
    // Fills the world matrix of one entry when usesPerMesh; the base: identity.
    virtual void PerMesh(const GimgRenderQueue::RenderEntry& entry, Matrix4& world);
    // Nearest first when true, else farthest first (only when RequiresSorting).
    virtual bool SortFrontToBack() { return false; }
    virtual bool RequiresSorting() { return false; }
    // Lower values are tried first when meshes are filed.
    virtual unsigned GetPriority() const { return 0; }

    bool usesPerMesh = false;

private:
    friend class GimgRenderQueue;
    // Set while registered: the queue and this handler's list in it, so a
    // pass finds its list without a table lookup.
    const GimgRenderQueue* registeredIn = nullptr;
    GimgRenderQueue::EntryList* queueEntries = nullptr;
};
