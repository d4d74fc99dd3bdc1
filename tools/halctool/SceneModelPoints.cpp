/*
 * Gathers the world positions of a model's vertices by reading its meshes' vertex buffers. Each
 * usable buffer has its layout checked, is locked for reading, walked and unlocked before the next
 * is touched. A false return can leave the points of earlier meshes in the list, so callers should
 * use the points only after true.
 */
#include "tools/halctool/SceneModelPoints.h"

#include "base/math/Matrix4.h"
#include "engine/animation/AnimatedModel.h"
#include "engine/device/AttributeDescription.h"
#include "engine/device/VertexBuffer.h"
#include "engine/models/Mesh.h"

bool SceneModelPoints::Collect(const AnimatedModel& model, std::vector<Vector3>& points) {
    points.clear();
    const Matrix4& placement = model.transformation.GetMatrix();
    for (const Mesh* mesh : model.meshes) {
        VertexBuffer* buffer = mesh != nullptr ? mesh->vertexBuffer : nullptr;
        if (buffer == nullptr || !buffer->IsValid() || buffer->GetVertexCount() == 0) continue;
        // Asked only once it is known to be there.
        const VertexDescription& layout = buffer->GetDescription();
        if (!layout.HasAttribute(AttributeDescription::USAGE_POSITION)) return false;
        const AttributeDescription position = layout.GetAttributeDescription(AttributeDescription::USAGE_POSITION, 0);
        if (position.usage != AttributeDescription::USAGE_POSITION ||
            position.type != AttributeDescription::TYPE_FLOAT32 || position.count < 3) {
            return false;
        }
        if (!buffer->Lock(0, 0, VERTEX_BUFFER_LOCK_READ)) return false;
        // The mesh's matrix acts on the point first and the model's placement second; swapping the
        // factors would misplace turned models.
        const Matrix4 world = placement * mesh->matrix;
        const AttributeStream<Vector3> stream =
            buffer->GetAttributeStream<Vector3>(AttributeDescription::USAGE_POSITION, 0);
        // The count belongs to the locked range, so it is read before Unlock.
        for (unsigned i = 0; i < buffer->GetLockedCount(); ++i) points.push_back(world * stream.Get(i));
        buffer->Unlock();
    }
    return true;
}
