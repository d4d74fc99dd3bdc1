#pragma once
// A vertex layout: attributes interleaved in list order with no gaps.
#include <vector>

#include "engine/device/AttributeDescription.h"

class VertexDescription {
public:
    void Add(const AttributeDescription& attribute);
    // First attribute with that usage and index. An empty description gives a
    // default attribute (usage -1); an absent attribute asserts in debug
    // builds and gives the first one.
    AttributeDescription GetAttributeDescription(AttributeDescription::Usage usage, unsigned usageIndex) const;
    bool HasAttribute(AttributeDescription::Usage usage) const;
    // Byte offset in the vertex; 0 when absent.
    unsigned GetAttributeOffset(AttributeDescription::Usage usage, unsigned usageIndex) const;
    // Removes every attribute of that usage, keeping the order of the rest.
    void RemoveAttributes(AttributeDescription::Usage usage);
    void UpdateVertexSize();

    unsigned GetVertexSize() const { return vertexSize; }
    unsigned GetAttributeCount() const { return unsigned(attributes.size()); }
    const AttributeDescription& GetAttribute(unsigned index) const { return attributes[index]; }

private:
    std::vector<AttributeDescription> attributes;
    u32 vertexSize = 0;
};
