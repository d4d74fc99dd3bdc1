#include "engine/device/VertexDeclaration.h"

#include "platform/gx/GX.h"

using Usage = AttributeDescription::Usage;

VertexDeclaration::VertexDeclaration(const VertexDescription& description) {
    u32 offset = 0;
    for (unsigned i = 0; i < description.GetAttributeCount(); ++i) {
        const AttributeDescription& a = description.GetAttribute(i);
        Attribute d;
        d.drawn = a.usage >= 0;
        d.attribute = d.drawn ? u32(a.usage) + a.usageIndex : 255;
        d.componentCount = GetComponentCount(a);
        d.componentType = GetComponentType(a);
        d.fractionBits = u8(a.fractionBits);
        d.offset = offset;
        offset += a.GetSize();
        attributes.push_back(d);
    }
    vertexSize = offset;
    AssignArrays();
}

// Normal and normal-binormal-tangent share the processor's one normal slot
// and array: an NBT element is normal, binormal and tangent in a row, so the
// array starts at the normal (at the first NBT attribute when there is no
// normal) and is set as the NBT array when the vertex has one. Any other slot
// takes its first attribute, the one a filled buffer holds the data in.
void VertexDeclaration::AssignArrays() {
    const unsigned count = GetAttributeCount();
    unsigned normal = count;
    bool nbt = false;
    for (unsigned i = 0; i < count; ++i) {
        const Attribute& a = attributes[i];
        if (!a.drawn) continue;
        if (a.attribute == GX_VA_NRM && (normal == count || attributes[normal].attribute != GX_VA_NRM)) {
            normal = i;
        } else if (a.attribute == GX_VA_NBT) {
            nbt = true;
            if (normal == count) normal = i;
        }
    }
    u64 set = 0;
    for (unsigned i = 0; i < count; ++i) {
        Attribute& a = attributes[i];
        if (!a.drawn) continue;
        u32 attribute = a.attribute;
        if (GetSlot(attribute) == GX_VA_NRM) {
            if (i != normal) continue;
            attribute = nbt ? GX_VA_NBT : GX_VA_NRM;
        }
        const u32 slot = GetSlot(attribute);
        if (slot < 64) {
            if (set >> slot & 1) continue;
            set |= u64(1) << slot;
        }
        a.bindsArray = true;
        a.array = attribute;
    }
}

// Only the pointer is cleared here: the input type means nothing without it,
// and it belongs to the drawing thread.
VertexDeclaration::~VertexDeclaration() {
    const VertexDeclaration* self = this;
    activeDeclaration.compare_exchange_strong(self, nullptr);
}

// The input type is part of the binding: the same declaration drawn direct
// and then indexed needs its descriptor programmed again.
void VertexDeclaration::Bind(GXAttrType inputType) const {
    if (activeDeclaration == this && activeInputType == inputType) return;
    activeDeclaration = this;
    activeInputType = inputType;
    GXClearVtxDesc();
    for (const Attribute& a : attributes) {
        if (!a.drawn) continue;
        GXSetVtxDesc(GXAttr(a.attribute), inputType);
        GXSetVtxAttrFmt(GX_VTXFMT0, GXAttr(a.attribute), GXCompCnt(a.componentCount), GXCompType(a.componentType),
                        a.fractionBits);
    }
}

u32 VertexDeclaration::GetIndexedAttributeCount(const VertexDescription& description) {
    u64 slots = 0;
    u32 count = 0;
    for (unsigned i = 0; i < description.GetAttributeCount(); ++i) {
        const AttributeDescription& a = description.GetAttribute(i);
        if (a.usage < 0) continue;
        const u32 slot = GetSlot(u32(a.usage) + a.usageIndex);
        if (slot >= 64) {
            ++count;  // no such attribute: the processor refuses its descriptor anyway
        } else if (!(slots >> slot & 1)) {
            slots |= u64(1) << slot;
            ++count;
        }
    }
    return count;
}

void VertexDeclaration::InvalidateCache() {
    activeDeclaration = nullptr;
    activeInputType = GX_NONE;
}

u32 VertexDeclaration::GetComponentCount(const AttributeDescription& a) const {
    switch (a.usage) {
    case Usage::USAGE_POSITION: return a.count == 2 ? 0 : (a.count == 3 ? 1 : 0);
    case Usage::USAGE_NORMAL: return 0;
    case Usage::USAGE_NBT: return a.count == 3 ? 1 : 0;
    case Usage::USAGE_TEXCOORD: return a.count == 1 ? 0 : (a.count == 2 ? 1 : 0);
    case Usage::USAGE_COLOR:
        if (a.count == 1 && a.type == AttributeDescription::TYPE_UINT32) return 1;
        if (a.count == 3) return 0;
        if (a.count == 4 && a.type == AttributeDescription::TYPE_UINT8) return 1;
        return 0;
    default: return 0;
    }
}

u32 VertexDeclaration::GetComponentType(const AttributeDescription& a) const {
    switch (a.usage) {
    case Usage::USAGE_POSITION:
    case Usage::USAGE_TEXCOORD:
        switch (a.type) {
        case AttributeDescription::TYPE_FLOAT32: return 4;
        case AttributeDescription::TYPE_UINT8: return 0;
        case AttributeDescription::TYPE_INT8: return 1;
        case AttributeDescription::TYPE_UINT16: return 2;
        case AttributeDescription::TYPE_INT16: return 3;
        default: return 0;
        }
    case Usage::USAGE_NORMAL:
    case Usage::USAGE_NBT:
        switch (a.type) {
        case AttributeDescription::TYPE_FLOAT32: return 4;
        case AttributeDescription::TYPE_INT8: return 1;
        case AttributeDescription::TYPE_INT16: return 3;
        default: return 0;
        }
    case Usage::USAGE_COLOR:
        if (a.count == 1 && a.type == AttributeDescription::TYPE_UINT32) return 5;
        if (a.count == 3 && a.type == AttributeDescription::TYPE_UINT8) return 1;
        if (a.count == 4 && a.type == AttributeDescription::TYPE_UINT8) return 5;
        return 0;
    default: return 0;
    }
}
