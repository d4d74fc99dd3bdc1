/*
 * Reads or writes only the placement; name and bounding box are not stored.
 */
#include "engine/render/RenderObject.h"

#include "base/serialization/Serializer.h"

void RenderObject::Serialize(Serializer* serializer) {
    serializer->SectionBegin("Transformation");
    transformation.Serialize(serializer);
    serializer->SectionEnd();
}
