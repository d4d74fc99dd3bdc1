// Mesh bindings and deformers: linear blend skinning of stored vertices (host
// layout) into vertex memory the graphics processor reads (big-endian).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "animation_format/MarrowBoneNameIndex.h"
#include "platform/marrow/MarrowLog.h"
#include "animation_format/MarrowVector4.h"
#include "animation_format/runtime/MarrowRuntimeState.h"

using namespace marrow;

struct marrow_mesh_deformer {
    struct member {
        s32 Offset = -1;  // bytes into the vertex; -1 when absent
        s32 Type = 0;
        s32 Width = 0;
    };
    s32 Kind = 0;
    s32 SourceStride = 0;
    s32 TargetStride = 0;
    member SourcePosition, SourceNormal, SourceTangent, SourceBinormal, SourceWeights, SourceIndices;
    member TargetPosition, TargetNormal, TargetTangent, TargetBinormal;
};

namespace {

// Bindings up to this many look their bones up by walking the skeleton.
constexpr s32 FewBindings = 8;

s32 BoneIndexOf(const skeleton* Skeleton, const char* Name) {
    if (!Skeleton || !Skeleton->Bones || !Name) {
        return -1;
    }
    for (s32 b = 0; b < Skeleton->BoneCount; ++b) {
        if (Skeleton->Bones[b].Name && std::strcmp(Skeleton->Bones[b].Name, Name) == 0) {
            return b;
        }
    }
    return -1;
}

// The named member of a vertex type (case-insensitive), with its byte offset.
marrow_mesh_deformer::member Find(const data_type_definition* Type, const char* Name) {
    marrow_mesh_deformer::member found;
    s32 offset = 0;
    for (const data_type_definition* m = Type; m && m->Type != EndMember; ++m) {
        const char* name = m->Name;
        if (name && strcasecmp(name, Name) == 0) {
            found.Offset = offset;
            found.Type = m->Type;
            found.Width = GetMemberArrayWidth(*m);
            return found;
        }
        offset += GetMemberTypeSize(*m);
    }
    return found;
}

// Bytes of one stored number, for the member types a bone index or weight can
// be read from; 0 for pointers, transforms, inline objects and removed members.
s32 NumberBytes(s32 Type) {
    switch (Type) {
        case Int8Member:
        case UInt8Member:
        case BinormalInt8Member:
        case NormalUInt8Member:
            return 1;
        case Int16Member:
        case UInt16Member:
        case BinormalInt16Member:
        case NormalUInt16Member:
        case Real16Member:
            return 2;
        case Real32Member:
        case Int32Member:
        case UInt32Member:
            return 4;
        default:
            return 0;
    }
}

bool IsVector3(const marrow_mesh_deformer::member& M) {
    return M.Offset >= 0 && M.Type == Real32Member && M.Width >= 3;
}

void ReadVector3(const u8* Vertex, const marrow_mesh_deformer::member& M, f32* Out) {
    std::memcpy(Out, Vertex + M.Offset, 3 * sizeof(f32));
}

void WriteBigEndian3(u8* Vertex, const marrow_mesh_deformer::member& M, const f32* Value) {
    for (s32 i = 0; i < 3; ++i) {
        u32 bits;
        std::memcpy(&bits, &Value[i], 4);
        bits = __builtin_bswap32(bits);
        std::memcpy(Vertex + M.Offset + 4 * i, &bits, 4);
    }
}

// Unit I of a member holding numbers, as its member type stores it.
f64 NumberAt(const u8* At, s32 Type, s32 I) {
    switch (Type) {
        case Int8Member:
        case BinormalInt8Member:
            return f64(s8(At[I]));
        case UInt8Member:
        case NormalUInt8Member:
            return f64(At[I]);
        case Int16Member:
        case BinormalInt16Member: {
            s16 v;
            std::memcpy(&v, At + 2 * I, 2);
            return f64(v);
        }
        case UInt16Member:
        case NormalUInt16Member: {
            u16 v;
            std::memcpy(&v, At + 2 * I, 2);
            return f64(v);
        }
        case Real16Member: {
            u16 v;
            std::memcpy(&v, At + 2 * I, 2);
            return f64(Real16ToReal32(v));
        }
        case Int32Member: {
            s32 v;
            std::memcpy(&v, At + 4 * I, 4);
            return f64(v);
        }
        case UInt32Member: {
            u32 v;
            std::memcpy(&v, At + 4 * I, 4);
            return f64(v);
        }
        case Real32Member: {
            f32 v;
            std::memcpy(&v, At + 4 * I, 4);
            return f64(v);
        }
        default:
            return 0.0;
    }
}

// A bone index names the binding slot of its value: integers as stored, reals
// rounded to the nearest whole number; -1 (no slot) for what names none.
s32 SlotAt(const u8* At, s32 Type, s32 I) {
    const f64 value = std::nearbyint(NumberAt(At, Type, I));
    return value >= 0.0 && value <= f64(std::numeric_limits<s32>::max()) ? s32(value) : -1;
}

// A weight: reals as stored, integers as a fraction of their type's largest
// value (255 for bytes, 65535 for unsigned 16 bits, 32767 for signed ...);
// 0 for a weight that is not finite.
f32 WeightAt(const u8* At, s32 Type, s32 I) {
    f64 scale = 1.0;
    switch (Type) {
        case Int8Member:
        case BinormalInt8Member:
            scale = 127.0;
            break;
        case UInt8Member:
        case NormalUInt8Member:
            scale = 255.0;
            break;
        case Int16Member:
        case BinormalInt16Member:
            scale = 32767.0;
            break;
        case UInt16Member:
        case NormalUInt16Member:
            scale = 65535.0;
            break;
        case Int32Member:
            scale = 2147483647.0;
            break;
        case UInt32Member:
            scale = 4294967295.0;
            break;
        default:
            break;
    }
    // Up to 16 bits the value and scale are exact floats: a float division,
    // as the byte layout's own loop takes it.
    const f64 value = NumberAt(At, Type, I);
    const f32 weight = NumberBytes(Type) == 4 ? f32(value / scale) : f32(value) / f32(scale);
    return std::isfinite(weight) ? weight : 0.0f;
}

// Up to four influences: weights and binding slots, each read at its own
// member's unit size and number type.
s32 Influences(const marrow_mesh_deformer& D, const u8* Vertex, f32* Weights, s32* Slots) {
    if (D.SourceIndices.Offset < 0) {
        Weights[0] = 1.0f;
        Slots[0] = 0;
        return 1;
    }
    const s32 count = std::min(D.SourceIndices.Width, 4);
    for (s32 i = 0; i < count; ++i) {
        Slots[i] = SlotAt(Vertex + D.SourceIndices.Offset, D.SourceIndices.Type, i);
        if (D.SourceWeights.Offset < 0) {
            Weights[i] = i == 0 ? 1.0f : 0.0f;
        } else if (i >= D.SourceWeights.Width) {
            Weights[i] = 0.0f;
        } else {
            Weights[i] = WeightAt(Vertex + D.SourceWeights.Offset, D.SourceWeights.Type, i);
        }
    }
    return count;
}

// f32(w) / 255.0f for every byte weight: the same values the division gives.
struct byte_weights {
    f32 Value[256];
    constexpr byte_weights() : Value() {
        for (s32 w = 0; w < 256; ++w) {
            Value[w] = f32(w) / 255.0f;
        }
    }
};
constexpr byte_weights ByteWeights;

// The common stored layout: four byte weights and four byte bone indices,
// position and optionally normal. The same arithmetic in the same order as the
// general loop, so the written bytes are identical; only the per-vertex
// decisions about the layout are taken once.
bool IsFourByteInfluences(const marrow_mesh_deformer& D) {
    const auto& i = D.SourceIndices;
    const auto& w = D.SourceWeights;
    return i.Offset >= 0 && (i.Type == UInt8Member || i.Type == NormalUInt8Member) && i.Width >= 4 &&
           w.Offset >= 0 && (w.Type == UInt8Member || w.Type == NormalUInt8Member) && w.Width >= 4 &&
           D.TargetTangent.Offset < 0 && D.TargetBinormal.Offset < 0;
}

template <bool WithNormal>
void DeformFourByteInfluences(const marrow_mesh_deformer& D, const s32* BoneIndices, s32 Slots, const f32* Composites,
                              s32 Bones, s32 VertexCount, const u8* Source, u8* Target) {
    // Offsets in locals: the byte stores below may alias anything, so fields
    // read through D would be loaded again for every vertex.
    const std::size_t sourceStride = std::size_t(D.SourceStride);
    const std::size_t targetStride = std::size_t(D.TargetStride);
    const s32 indicesAt = D.SourceIndices.Offset;
    const s32 weightsAt = D.SourceWeights.Offset;
    const s32 positionAt = D.SourcePosition.Offset;
    const s32 normalAt = D.SourceNormal.Offset;
    const s32 targetPositionAt = D.TargetPosition.Offset;
    const s32 targetNormalAt = D.TargetNormal.Offset;
    for (s32 v = 0; v < VertexCount; ++v) {
        const u8* in = Source + std::size_t(v) * sourceStride;
        u8* out = Target + std::size_t(v) * targetStride;
        const u8* indices = in + indicesAt;
        const u8* weightBytes = in + weightsAt;
        // The blended matrix by rows: each lane sums its element as m[k] += w c[k] would.
        vector4 m0 = {}, m1 = {}, m2 = {}, m3 = {};
        for (s32 i = 0; i < 4; ++i) {
            const f32 weight = ByteWeights.Value[weightBytes[i]];
            const s32 slot = indices[i];
            if (weight == 0.0f || slot >= Slots) {
                continue;
            }
            const s32 bone = BoneIndices[slot];
            if (bone < 0 || bone >= Bones) {
                continue;
            }
            const f32* c = Composites + bone * 16;
            const vector4 w = Splat4(weight);
            m0 += w * Load4(c);
            m1 += w * Load4(c + 4);
            m2 += w * Load4(c + 8);
            m3 += w * Load4(c + 12);
        }
        f32 p[3];
        std::memcpy(p, in + positionAt, sizeof p);
        StoreBigEndian3(out + targetPositionAt, Splat4(p[0]) * m0 + Splat4(p[1]) * m1 + Splat4(p[2]) * m2 + m3);
        if constexpr (WithNormal) {
            f32 n[3];
            std::memcpy(n, in + normalAt, sizeof n);
            StoreBigEndian3(out + targetNormalAt, Splat4(n[0]) * m0 + Splat4(n[1]) * m1 + Splat4(n[2]) * m2);
        }
    }
}

}  // namespace

marrow_mesh_binding* MarrowNewMeshBinding(const marrow_mesh* Mesh, const marrow::skeleton* FromSkeleton,
                                          const marrow::skeleton* ToSkeleton) {
    if (!Mesh) {
        return nullptr;
    }
    auto* binding = new (std::nothrow) marrow_mesh_binding;
    if (!binding) {
        return nullptr;
    }
    const s32 count = Mesh->BoneBindings ? std::max(Mesh->BoneBindingCount, 0) : 0;
    binding->Mesh = Mesh;
    binding->ToSkeleton = ToSkeleton;
    binding->FromBones = static_cast<s32*>(NewCountedArray(count, sizeof(s32)));
    binding->ToBones = static_cast<s32*>(NewCountedArray(count, sizeof(s32)));
    if (!binding->FromBones || !binding->ToBones) {
        MarrowFreeMeshBinding(binding);
        return nullptr;
    }
    // A few names are found by walking the bones; more are found through an
    // index of each skeleton's names, made once for the whole mesh.
    if (count <= FewBindings) {
        for (s32 i = 0; i < count; ++i) {
            binding->FromBones[i] = BoneIndexOf(FromSkeleton, Mesh->BoneBindings[i].BoneName);
            binding->ToBones[i] = BoneIndexOf(ToSkeleton, Mesh->BoneBindings[i].BoneName);
        }
        return binding;
    }
    const bone_name_index from(FromSkeleton);
    const bone_name_index otherTo(ToSkeleton == FromSkeleton ? nullptr : ToSkeleton);
    const bone_name_index& to = ToSkeleton == FromSkeleton ? from : otherTo;
    if (!from.Valid() || !to.Valid()) {
        MarrowLogError(ApplicationLogMessage, "MarrowNewMeshBinding: no room for the names of %d bindings", count);
        MarrowFreeMeshBinding(binding);
        return nullptr;
    }
    for (s32 i = 0; i < count; ++i) {
        binding->FromBones[i] = from.Find(Mesh->BoneBindings[i].BoneName);
        binding->ToBones[i] = to.Find(Mesh->BoneBindings[i].BoneName);
    }
    return binding;
}

void MarrowFreeMeshBinding(marrow_mesh_binding* Binding) {
    if (Binding) {
        FreeCountedArray(Binding->FromBones);
        FreeCountedArray(Binding->ToBones);
        delete Binding;
    }
}

const s32* MarrowGetMeshBindingFromBoneIndices(const marrow_mesh_binding* Binding) {
    return Binding ? Binding->FromBones : nullptr;
}
const s32* MarrowGetMeshBindingToBoneIndices(const marrow_mesh_binding* Binding) {
    return Binding ? Binding->ToBones : nullptr;
}
s32 MarrowGetMeshBindingBoneCount(const marrow_mesh_binding* Binding) {
    return Binding ? CountedArrayLength(Binding->FromBones) : 0;
}
const marrow::skeleton* MarrowGetMeshBindingToSkeleton(const marrow_mesh_binding* Binding) {
    return Binding ? Binding->ToSkeleton : nullptr;
}
const marrow_mesh* MarrowGetMeshBindingSourceMesh(const marrow_mesh_binding* Binding) {
    return Binding ? Binding->Mesh : nullptr;
}

marrow_mesh_deformer* MarrowNewMeshDeformer(const marrow_data_type_definition* SourceType,
                                            const marrow_data_type_definition* TargetType, s32 Kind, s32) {
    if (!SourceType || !TargetType || Kind < MarrowDeformPosition ||
        Kind > MarrowDeformPositionNormalTangentBinormal) {
        return nullptr;
    }
    // Strides are s32: a vertex type larger than that cannot be deformed.
    for (const marrow_data_type_definition* type : {SourceType, TargetType}) {
        const s64 size = GetTotalObjectSizeWide(type);
        if (size <= 0 || size > s64(std::numeric_limits<s32>::max())) {
            MarrowLogError(ApplicationLogMessage, "MarrowNewMeshDeformer: a vertex type of %lld bytes cannot be deformed",
                           static_cast<long long>(size));
            return nullptr;
        }
    }
    auto* d = new (std::nothrow) marrow_mesh_deformer;
    if (!d) {
        return nullptr;
    }
    d->Kind = Kind;
    d->SourceStride = GetTotalObjectSize(SourceType);
    d->TargetStride = GetTotalObjectSize(TargetType);
    d->SourcePosition = Find(SourceType, "Position");
    d->SourceNormal = Find(SourceType, "Normal");
    d->SourceTangent = Find(SourceType, "Tangent");
    d->SourceBinormal = Find(SourceType, "Binormal");
    d->SourceWeights = Find(SourceType, "BoneWeights");
    d->SourceIndices = Find(SourceType, "BoneIndices");
    d->TargetPosition = Find(TargetType, "Position");
    d->TargetNormal = Find(TargetType, "Normal");
    d->TargetTangent = Find(TargetType, "Tangent");
    d->TargetBinormal = Find(TargetType, "Binormal");
    if (!IsVector3(d->SourcePosition) || !IsVector3(d->TargetPosition)) {
        MarrowLogError(ApplicationLogMessage, "MarrowNewMeshDeformer: both vertex types need a 3-float Position");
        delete d;
        return nullptr;
    }
    // Influences are read per unit of their member: a member that holds no
    // numbers would be read past its own bytes.
    for (const marrow_mesh_deformer::member* m : {&d->SourceIndices, &d->SourceWeights}) {
        if (m->Offset >= 0 && NumberBytes(m->Type) == 0) {
            MarrowLogError(ApplicationLogMessage,
                           "MarrowNewMeshDeformer: BoneIndices and BoneWeights must hold numbers (member type %d)",
                           m->Type);
            delete d;
            return nullptr;
        }
    }
    // A part is deformed only when both sides hold it as three floats.
    auto keep = [&](marrow_mesh_deformer::member& Source, marrow_mesh_deformer::member& Target, s32 FromKind) {
        if (Kind < FromKind || !IsVector3(Source) || !IsVector3(Target)) {
            Target.Offset = -1;
        }
    };
    keep(d->SourceNormal, d->TargetNormal, MarrowDeformPositionNormal);
    keep(d->SourceTangent, d->TargetTangent, MarrowDeformPositionNormalTangent);
    keep(d->SourceBinormal, d->TargetBinormal, MarrowDeformPositionNormalTangentBinormal);
    return d;
}

void MarrowFreeMeshDeformer(marrow_mesh_deformer* Deformer) { delete Deformer; }

s32 MarrowIsDeformerAccelerated(const marrow_mesh_deformer* Deformer) { return Deformer ? 1 : 0; }

void MarrowDeformVertices(const marrow_mesh_deformer* Deformer, const s32* BoneIndices, const f32* Composites,
                          s32 VertexCount, const void* SourceVertices, void* TargetVertices) {
    if (!Deformer || !SourceVertices || !TargetVertices || VertexCount <= 0) {
        return;
    }
    const marrow_mesh_deformer& d = *Deformer;
    const s32 slots = CountedArrayLength(BoneIndices);
    const s32 bones = CountedArrayLength(Composites) / 16;
    const auto* source = static_cast<const u8*>(SourceVertices);
    auto* target = static_cast<u8*>(TargetVertices);
    if (IsFourByteInfluences(d)) {
        if (d.TargetNormal.Offset >= 0) {
            DeformFourByteInfluences<true>(d, BoneIndices, slots, Composites, bones, VertexCount, source, target);
        } else {
            DeformFourByteInfluences<false>(d, BoneIndices, slots, Composites, bones, VertexCount, source, target);
        }
        return;
    }
    for (s32 v = 0; v < VertexCount; ++v) {
        const u8* in = source + std::size_t(v) * std::size_t(d.SourceStride);
        u8* out = target + std::size_t(v) * std::size_t(d.TargetStride);
        f32 weights[4];
        s32 influenceSlots[4];
        const s32 influences = Influences(d, in, weights, influenceSlots);
        // Blend the matrices, then transform once.
        f32 m[16] = {};
        for (s32 i = 0; i < influences; ++i) {
            const s32 slot = influenceSlots[i];
            if (weights[i] == 0.0f || slot < 0 || slot >= slots) {
                continue;
            }
            const s32 bone = BoneIndices[slot];
            if (bone < 0 || bone >= bones) {
                continue;
            }
            const f32* c = Composites + bone * 16;
            for (s32 k = 0; k < 16; ++k) {
                m[k] += weights[i] * c[k];
            }
        }
        f32 p[3];
        ReadVector3(in, d.SourcePosition, p);
        const f32 position[3] = {p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12],
                                 p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13],
                                 p[0] * m[2] + p[1] * m[6] + p[2] * m[10] + m[14]};
        WriteBigEndian3(out, d.TargetPosition, position);
        auto direction = [&](const marrow_mesh_deformer::member& Source, const marrow_mesh_deformer::member& Target) {
            if (Target.Offset < 0) {
                return;
            }
            f32 n[3];
            ReadVector3(in, Source, n);
            const f32 moved[3] = {n[0] * m[0] + n[1] * m[4] + n[2] * m[8], n[0] * m[1] + n[1] * m[5] + n[2] * m[9],
                                  n[0] * m[2] + n[1] * m[6] + n[2] * m[10]};
            WriteBigEndian3(out, Target, moved);
        };
        direction(d.SourceNormal, d.TargetNormal);
        direction(d.SourceTangent, d.TargetTangent);
        direction(d.SourceBinormal, d.TargetBinormal);
    }
}
