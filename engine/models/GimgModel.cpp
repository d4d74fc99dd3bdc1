/*
 * Deletes its meshes on destruction and rebuilds its bounding box from theirs.
 */
#include "engine/models/GimgModel.h"

#include "engine/models/GimgMesh.h"

GimgModel::~GimgModel() {
    for (GimgMesh* m : meshes) delete m;
}

void GimgModel::UpdateAABB() {
    boundingBox.Reset();
    for (const GimgMesh* m : meshes) boundingBox.Grow(m->boundingBox);
}
