#pragma once
// A vertex description in the graphics processor's terms: attribute, component
// count and type per attribute, programmed as vertex format 0.
#include <atomic>
#include <vector>

#include "engine/device/VertexDescription.h"
#include "platform/gx/GXEnum.h"

class VertexDeclaration {
public:
    struct Attribute {
        u32 attribute = 255;  // library attribute; 255 none
        u32 componentCount = 0;
        u32 componentType = 0;
        u8 fractionBits = 0;
        u32 offset = 0;  // bytes into the vertex
        bool drawn = false;  // usage >= 0: programmed
        // Whether a bound buffer points the library's array `array` at this
        // attribute's data; each slot takes one array (see AssignArrays).
        bool bindsArray = false;
        u32 array = 255;
    };

    explicit VertexDeclaration(const VertexDescription& description);
    // Forgets the active binding when it is this one (a later declaration may
    // reuse the address); safe on any thread.
    ~VertexDeclaration();
    VertexDeclaration(const VertexDeclaration&) = delete;
    VertexDeclaration& operator=(const VertexDeclaration&) = delete;

    // Programs the descriptor for inputType (1 direct, 2 8-bit index, 3
    // 16-bit index) unless it is the active declaration already.
    void Bind(GXAttrType inputType) const;
    static void InvalidateCache();

    // Indices one vertex of an indexed draw carries: one per attribute slot
    // of the processor. Normal and normal-binormal-tangent share the one
    // normal slot, and a usage given twice is still one slot.
    static u32 GetIndexedAttributeCount(const VertexDescription& description);
    // The slot a library attribute is drawn through.
    static u32 GetSlot(u32 attribute) { return attribute == GX_VA_NBT ? u32(GX_VA_NRM) : attribute; }

    u32 GetComponentCount(const AttributeDescription& attribute) const;
    u32 GetComponentType(const AttributeDescription& attribute) const;

    unsigned GetAttributeCount() const { return unsigned(attributes.size()); }
    const Attribute& GetAttribute(unsigned index) const { return attributes[index]; }
    unsigned GetVertexSize() const { return vertexSize; }

    // Bound on the drawing thread; a declaration may be made and destroyed on
    // a loader thread (the model check's), whose destructor reads this.
    static inline std::atomic<const VertexDeclaration*> activeDeclaration{nullptr};
    // Read and written on the drawing thread only.
    static inline GXAttrType activeInputType = GX_NONE;

private:
    void AssignArrays();

    std::vector<Attribute> attributes;
    u32 vertexSize = 0;
};
