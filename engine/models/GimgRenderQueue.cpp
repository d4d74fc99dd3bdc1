/*
 * Files mesh batches into one list per registered handler and draws the list of the current
 * handler. Filter appends entries; Queue selects a handler and runs PreparePass, which fills
 * sortKeys with the indices of the entries that survive culling; Render then walks those keys. The
 * keys only mean something for the list they were made from, so Remove, which shifts entries,
 * clears them. Public methods that change the queue take a Hold, which nests on one thread, while
 * SortPriorities, RunPass and PreparePass rely on their caller holding it.
 */
#include "engine/models/GimgRenderQueue.h"

#include <algorithm>
#include <cassert>

#include "base/core/FatalError.h"
#include "engine/device/RendererInterface.h"
#include "engine/models/DefaultGimgBatchTypeHandler.h"
#include "engine/models/GimgMesh.h"
#include "engine/models/GimgModel.h"
#include "engine/models/GimgModelGroup.h"
#include "engine/render/Frustum.h"
#include "engine/render/RenderEngine.h"
#include "engine/render/Renderer.h"

namespace {

// The queue this thread holds through a Hold, else null.
thread_local const GimgRenderQueue* heldHere = nullptr;

// The outside half of Frustum::Intersects: all the pass needs.
bool Outside(const Frustum& frustum, const AxisAlignedBox& box) {
    // One plane with the box outside it is enough to reject; a box that passes every plane is
    // kept.
    for (const Vector4& plane : frustum.planes) {
        if (Frustum::IsOutsidePlane(box, plane)) return true;
    }
    return false;
}

}  // namespace

// When this thread already holds the queue, taken stays null and the destructor releases nothing,
// so only the outermost scope locks and unlocks.
GimgRenderQueue::Hold::Hold(const GimgRenderQueue* queue) : taken(heldHere == queue ? nullptr : queue) {
    if (taken == nullptr) return;
    taken->lock.lock();
    heldHere = taken;
}

GimgRenderQueue::Hold::~Hold() {
    if (taken == nullptr) return;
    heldHere = nullptr;
    taken->lock.unlock();
}

// The default handler is registered first, which makes it the current one until Queue selects
// another.
GimgRenderQueue::GimgRenderQueue() : handlers(kMaxHandlers) {
    priorityOrder.reserve(16);
    defaultHandler = new DefaultGimgBatchTypeHandler();
    RegisterTypeHandler(defaultHandler);
}

GimgRenderQueue::~GimgRenderQueue() {
    // The keys are copied out first because RemoveTypeHandler changes the table being walked.
    std::vector<GimgBatchTypeHandler*> registered;
    for (auto it = handlers.Begin(); it != handlers.End(); ++it) registered.push_back(it.GetKey());
    for (GimgBatchTypeHandler* h : registered) RemoveTypeHandler(h);
    delete defaultHandler;
}

void GimgRenderQueue::RegisterTypeHandler(GimgBatchTypeHandler* handler) {
    Hold hold(this);
    if (handler == nullptr || handlers.Contains(handler)) return;
    // The table's probing would never end once every slot is taken.
    if (handlers.GetNumEntries() >= kMaxHandlers) {
        FatalError("GimgRenderQueue: more than %u batch type handlers", kMaxHandlers);
        return;
    }
    EntryList* list = new EntryList();
    list->reserve(32);
    handlers.Add(handler, list);
    handler->registeredIn = this;
    // These back pointers let Queue check membership and find the list without a table lookup;
    // RemoveTypeHandler resets both.
    handler->queueEntries = list;
    if (currentHandler == nullptr) {
        currentHandler = handler;
        currentEntries = list;
        sortKeys.clear();
    }
    priorityOrder.push_back(handler);
    SortPriorities();
}

void GimgRenderQueue::RemoveTypeHandler(GimgBatchTypeHandler* handler) {
    Hold hold(this);
    if (handler != nullptr && handlers.Contains(handler)) {
        EntryList* list = handlers[handler];
        // The keys index the list about to be deleted, so they go with it. With no current
        // handler, PreparePass and Render do nothing until Queue selects one or another handler is
        // registered.
        if (list == currentEntries) {
            sortKeys.clear();
            currentEntries = nullptr;
        }
        if (handler == currentHandler) currentHandler = nullptr;
        delete list;
        handlers.Remove(handler);
        handler->registeredIn = nullptr;
        handler->queueEntries = nullptr;
    }
    // The handler has left the table by now, so this call also drops it from priorityOrder.
    SortPriorities();
}

void GimgRenderQueue::ForceUpdatePriorityQueue() {
    Hold hold(this);
    SortPriorities();
}

void GimgRenderQueue::SortPriorities() {
    // Keep the order handlers came in, so equal priorities stay in registration order.
    std::erase_if(priorityOrder, [this](GimgBatchTypeHandler* h) { return !handlers.Contains(h); });
    // Picks up handlers that are in the table but not yet in the order. RegisterTypeHandler
    // appends its handler beforehand, so table order does not decide between equal priorities.
    for (auto it = handlers.Begin(); it != handlers.End(); ++it) {
        if (std::find(priorityOrder.begin(), priorityOrder.end(), it.GetKey()) == priorityOrder.end()) {
            priorityOrder.push_back(it.GetKey());
        }
    }
    std::stable_sort(priorityOrder.begin(), priorityOrder.end(), &PriorityCompare);
}

bool GimgRenderQueue::PriorityCompare(const GimgBatchTypeHandler* a, const GimgBatchTypeHandler* b) {
    return a->GetPriority() < b->GetPriority();
}

void GimgRenderQueue::Filter(const GimgModelGroup& group, GimgBatchTypeHandler* handler) {
    Hold hold(this);
    if (handler != nullptr && !handlers.Contains(handler)) return;
    for (const GimgModel* model : group.models) {
        for (GimgMesh* mesh : model->meshes) {
            GimgBatchTypeHandler* target = handler;
            if (target == nullptr) {
                for (GimgBatchTypeHandler* h : priorityOrder) {
                    if (h->IsType(mesh)) {
                        target = h;
                        break;
                    }
                }
            }
            // The default handler can itself have been removed; a mesh that then finds no taker is
            // not filed.
            if (target == nullptr && handlers.Contains(defaultHandler)) target = defaultHandler;
            // Entries are appended at the end, so the indices in existing sort keys stay valid.
            if (target != nullptr) mesh->FilterBatches(*handlers[target]);
        }
    }
}

void GimgRenderQueue::Remove(const GimgModelGroup& group) {
    std::vector<const GimgMesh*> meshes;
    for (const GimgModel* model : group.models) meshes.insert(meshes.end(), model->meshes.begin(), model->meshes.end());
    if (meshes.empty()) return;  // a group that never loaded may die anywhere
    Hold hold(this);
    assert(OnMainThread() && "GimgRenderQueue::Remove: model groups leave the queue on the main thread");
    // Sorted by address so that each entry's mesh can be looked up by binary search; the meshes
    // are compared, not read.
    std::sort(meshes.begin(), meshes.end());
    for (auto it = handlers.Begin(); it != handlers.End(); ++it) {
        std::erase_if(*it.GetValue(), [&meshes](const RenderEntry& e) {
            return std::binary_search(meshes.begin(), meshes.end(), e.mesh);
        });
    }
    // Erasing shifts the entries behind the gap, so old indices would name other batches. Nothing
    // is drawn until the next pass fills the keys again.
    sortKeys.clear();
    sortKeys.shrink_to_fit();
}

void GimgRenderQueue::Queue(GimgBatchTypeHandler* handler) {
    if (handler == nullptr) return;
    Hold hold(this);
    // Checked under the lock, so a handler removed meanwhile, or registered elsewhere, leaves the
    // current selection unchanged.
    if (handler->registeredIn != this) return;
    currentHandler = handler;
    currentEntries = handler->queueEntries;
    RunPass();
}

void GimgRenderQueue::Queue() {
    Hold hold(this);
    RunPass();
}

void GimgRenderQueue::RunPass() {
    if (!PreparePass()) return;
    // The Hold of the caller is still in force here, so a renderer that calls Render at once on
    // this thread nests inside it.
    if (Renderer::activeRenderer != nullptr) Renderer::activeRenderer->Queue(this);
}

bool GimgRenderQueue::PreparePass() {
    NoteMainThread();
    if (currentHandler == nullptr || currentEntries == nullptr || currentEntries->empty()) return false;
    const RenderEngine* engine = RenderEngine::Instance();
    const Matrix4& view = engine->GetViewMatrix();
    const Matrix4& projection = engine->GetProjectionMatrix();
    // Compared by value, so the planes are rebuilt only when the view or projection differs from
    // the last pass.
    if (!(view == frustumView) || !(projection == frustumProjection)) {
        frustum.FromViewProjectionMatrix(view, projection);
        frustumView = view;
        frustumProjection = projection;
    }
    sortKeys.clear();
    const EntryList& entries = *currentEntries;
    const Matrix4& engineWorld = engine->GetWorldMatrix();
    for (u32 i = 0; i < entries.size(); ++i) {
        // Culled with the box as drawn: a turned sky panel whose stored box is
        // off screen may be turned into view. Static scenery keeps the
        // identity and its stored box.
        const RenderEntry& e = entries[i];
        AxisAlignedBox box = e.mesh->boundingBox;
        Matrix4 world = Matrix4::IDENTITY;
        // The matrix is chosen as in Render: PerMesh supplies the whole placement, otherwise the
        // mesh's own matrix goes under the engine's world. Culling and drawing must agree, or
        // visible batches could be dropped.
        if (currentHandler->usesPerMesh) {
            currentHandler->PerMesh(e, world);
        } else if (e.world != nullptr) {
            world = engineWorld * *e.world;
        }
        if (!(world == Matrix4::IDENTITY)) box.Transform(world);
        if (Outside(frustum, box)) continue;
        const Vector3 centre = box.min + (box.max - box.min) * 0.5f;
        // The squared distance orders like the distance itself and needs no square root. With an
        // identity view, a box from (0,0,0) to (2,4,6) has its centre at (1,2,3) and gets 1 + 4 +
        // 9 = 14.
        const Vector3 p = view * centre;
        sortKeys.push_back({i, p.Dot(p)});
    }
    // For distances 4, 9, 4 at indices 0, 1, 2, front to back gives 0, 2, 1 and back to front
    // gives 1, 0, 2. Without sorting, the entries keep their filing order.
    if (currentHandler->RequiresSorting()) {
        // Ties broken by list position: as stable as stable_sort, without its buffer.
        if (currentHandler->SortFrontToBack()) {
            std::sort(sortKeys.begin(), sortKeys.end(), [](const SortKey& a, const SortKey& b) {
                return SortFrontToBack(a, b) || (a.distance == b.distance && a.index < b.index);
            });
        } else {
            std::sort(sortKeys.begin(), sortKeys.end(), [](const SortKey& a, const SortKey& b) {
                return SortBackToFront(a, b) || (a.distance == b.distance && a.index < b.index);
            });
        }
    }
    return true;
}

void GimgRenderQueue::Render(RendererInterface* renderer) const {
    Hold hold(this);
    if (currentHandler == nullptr || currentEntries == nullptr || renderer == nullptr) return;
    RenderEngine* engine = RenderEngine::Instance();
    currentHandler->PreRender();
    for (const SortKey& key : sortKeys) {
        // PreparePass returns before clearing the keys when the list is empty, so keys of an
        // earlier list may remain; those past the end are skipped.
        if (key.index >= currentEntries->size()) continue;
        const RenderEntry& e = (*currentEntries)[key.index];
        if (e.shader == nullptr || e.material == nullptr) continue;
        if (currentHandler->usesPerMesh) {
            Matrix4 world = Matrix4::IDENTITY;
            currentHandler->PerMesh(e, world);
            engine->PushWorldMatrix(world);
        } else {
            // The mesh's own matrix first, then the world above it: the
            // order Mesh and Model push theirs in.
            engine->PushWorldMatrix(engine->GetWorldMatrix() * *e.world);
        }
        renderer->RenderPrimitives(e.shader, e.material, e.drawCall);
        engine->PopWorldMatrix();
    }
    currentHandler->PostRender();
}

// The returned pointer outlives the Hold taken here, so the caller must see that the list is not
// changed or removed while reading it.
const GimgRenderQueue::EntryList* GimgRenderQueue::GetEntries(GimgBatchTypeHandler* handler) const {
    Hold hold(this);
    return handler != nullptr && handlers.Contains(handler) ? const_cast<decltype(handlers)&>(handlers)[handler]
                                                             : nullptr;
}

void GimgRenderQueue::NoteMainThread() {
    // A default thread id stands for no thread, so only the first pass records its thread.
    if (mainThread == std::thread::id()) mainThread = std::this_thread::get_id();
}

bool GimgRenderQueue::OnMainThread() const {
    // Before the first pass no main thread is known, and any thread is accepted.
    return mainThread == std::thread::id() || mainThread == std::this_thread::get_id();
}
