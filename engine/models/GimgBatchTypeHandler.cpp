/*
 * Overwrites whatever the caller's matrix held; the entry is not consulted.
 */
#include "engine/models/GimgBatchTypeHandler.h"

#include "base/math/Matrix4.h"

void GimgBatchTypeHandler::PerMesh(const GimgRenderQueue::RenderEntry&, Matrix4& world) { world = Matrix4::IDENTITY; }
