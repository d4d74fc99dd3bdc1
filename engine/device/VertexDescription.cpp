/*
 * Keeps an ordered attribute list and its total byte size in step. Add and RemoveAttributes are
 * the paths that change the list, and both leave vertexSize equal to the sum of the attribute
 * sizes. Lookups walk the list from the front, so the first match wins when a usage and index
 * occur twice.
 */
#include "engine/device/VertexDescription.h"

#include <algorithm>
#include <cassert>

// The size grows by the new attribute's bytes: the same sum as
// UpdateVertexSize, without walking the list again at every attribute.
void VertexDescription::Add(const AttributeDescription& attribute) {
    attributes.push_back(attribute);
    vertexSize += attribute.GetSize();
}

AttributeDescription VertexDescription::GetAttributeDescription(AttributeDescription::Usage usage,
                                                                unsigned usageIndex) const {
    if (attributes.empty()) return AttributeDescription();
    for (const AttributeDescription& a : attributes) {
        if (a.usage == usage && a.usageIndex == usageIndex) return a;
    }
    assert(false && "VertexDescription: asked for an attribute it does not have");
    return attributes.front();
}

bool VertexDescription::HasAttribute(AttributeDescription::Usage usage) const {
    return std::any_of(attributes.begin(), attributes.end(),
                       [usage](const AttributeDescription& a) { return a.usage == usage; });
}

// An attribute's offset is the sum of the sizes before it: with sizes 12, 4 and 8, the third
// starts at 16. A result of 0 can mean the first attribute or an absent one.
unsigned VertexDescription::GetAttributeOffset(AttributeDescription::Usage usage, unsigned usageIndex) const {
    unsigned offset = 0;
    for (const AttributeDescription& a : attributes) {
        if (a.usage == usage && a.usageIndex == usageIndex) return offset;
        offset += a.GetSize();
    }
    return 0;
}

void VertexDescription::RemoveAttributes(AttributeDescription::Usage usage) {
    const auto end = std::remove_if(attributes.begin(), attributes.end(),
                                    [usage](const AttributeDescription& a) { return a.usage == usage; });
    // Nothing matched, so the size still holds.
    if (end == attributes.end()) return;
    attributes.erase(end, attributes.end());
    UpdateVertexSize();
}

void VertexDescription::UpdateVertexSize() {
    vertexSize = 0;
    for (const AttributeDescription& a : attributes) vertexSize += a.GetSize();
}
