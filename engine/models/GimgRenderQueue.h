#pragma once
// The static-model render queue: per batch type handler the batches filed to
// it; draws one handler's batches at a time, culled against the current view
// and sorted when the handler asks. Main thread only: groups are filed,
// removed and deleted there.
#include <thread>
#include <vector>

#include "base/core/Singleton.h"
#include "base/memory/HashTable.h"
#include "base/memory/PointerCalcHash.h"
#include "base/threads/SpinLock.h"
#include "engine/device/DrawCalls.h"
#include "base/math/Matrix4.h"
#include "engine/render/Frustum.h"
#include "engine/render/RenderObject.h"

class DefaultGimgBatchTypeHandler;
class GimgBatchTypeHandler;
class GimgMesh;
class GimgModelGroup;
class Matrix4;
class Shader;
class ShaderMaterial;

class GimgRenderQueue : public Singleton<GimgRenderQueue, 4>, public RenderObject {
public:
    // One batch to draw; nothing owned.
    struct RenderEntry {
        Shader* shader = nullptr;
        ShaderMaterial* material = nullptr;
        CommandBufferDrawCall drawCall;
        const Matrix4* world = nullptr;
        const GimgMesh* mesh = nullptr;  // for culling and removal
    };
    struct SortKey {
        u32 index;
        f32 distance;  // squared, from the eye
    };
    using EntryList = std::vector<RenderEntry>;
    static constexpr unsigned kMaxHandlers = 64;

    GimgRenderQueue();
    // Removes every handler; deletes only the default one.
    ~GimgRenderQueue() override;

    // A 65th handler is a fatal error; registering one again is ignored.
    void RegisterTypeHandler(GimgBatchTypeHandler* handler);
    void RemoveTypeHandler(GimgBatchTypeHandler* handler);
    // Priority order again (lowest value first; equal values keep registration order).
    void ForceUpdatePriorityQueue();
    static bool PriorityCompare(const GimgBatchTypeHandler* a, const GimgBatchTypeHandler* b);
    DefaultGimgBatchTypeHandler* GetDefaultTypeHandler() const { return defaultHandler; }

    // Files every mesh of the group: to handler when given (and registered),
    // else to the first handler by priority whose IsType takes it, else to the
    // default one. Filing a group twice files its batches twice.
    void Filter(const GimgModelGroup& group, GimgBatchTypeHandler* handler);
    // Takes every batch of the group out of every list; before the group dies.
    void Remove(const GimgModelGroup& group);

    // Holds the queue on this thread for a run of passes: one lock for the
    // run instead of one per pass. Filing on another thread waits until it
    // ends. Scopes nest; the queue's own calls inside take no second lock.
    class Hold {
    public:
        explicit Hold(const GimgRenderQueue* queue);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        const GimgRenderQueue* taken;  // null when this thread held it already
    };

    // Selects a registered handler and runs the culling and sorting pass.
    void Queue(GimgBatchTypeHandler* handler);
    void Queue() override;
    // Draws the current pass between the handler's PreRender and PostRender.
    void Render(RendererInterface* renderer) const override;

    static bool SortFrontToBack(const SortKey& a, const SortKey& b) { return a.distance < b.distance; }
    static bool SortBackToFront(const SortKey& a, const SortKey& b) { return a.distance > b.distance; }

    // For tests and tools: the list of a registered handler, else null.
    const EntryList* GetEntries(GimgBatchTypeHandler* handler) const;
    const std::vector<GimgBatchTypeHandler*>& GetPriorityOrder() const { return priorityOrder; }
    const std::vector<SortKey>& GetSortKeys() const { return sortKeys; }
    GimgBatchTypeHandler* GetCurrentHandler() const { return currentHandler; }

private:
    void NoteMainThread();
    bool OnMainThread() const;
    void SortPriorities();
    // Culls and sorts the current list, then hands the queue to the active
    // renderer; nothing when the list is empty. Under the lock.
    void RunPass();
    // Culls and sorts the current list; false when there is nothing to hand over.
    bool PreparePass();

    std::vector<GimgBatchTypeHandler*> priorityOrder;
    HashTable<GimgBatchTypeHandler*, EntryList*, PointerCalcHash<GimgBatchTypeHandler*>, unsigned short> handlers;
    GimgBatchTypeHandler* currentHandler = nullptr;
    EntryList* currentEntries = nullptr;
    DefaultGimgBatchTypeHandler* defaultHandler = nullptr;
    std::vector<SortKey> sortKeys;
    // The thread that first queued a pass: the main thread.
    std::thread::id mainThread;
    // Taken through Hold only. Held while the renderer is handed the queue:
    // an immediate renderer draws from inside Queue, on the thread that
    // holds it, and takes no second lock. Once a pass (or once a run of
    // passes), on the main thread in practice: a spin lock costs a fraction
    // of a mutex there.
    mutable SpinLock lock;
    // The frustum of the last pass, kept while the view and projection stay.
    Frustum frustum;
    Matrix4 frustumView = Matrix4::ZERO;
    Matrix4 frustumProjection = Matrix4::ZERO;
};
