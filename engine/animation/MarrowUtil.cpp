/*
 * Turns the runtime's vertex types, meshes and transforms into the engine's own forms. Init fills
 * two tables, member type to attribute type and size, and member name to usage and index; they are
 * read forwards to describe a layout and backwards to find the stored member for an attribute.
 * Vertex and index data is read in host order and written big-endian. One mutex guards both
 * tables, and until Init has run no member type has a size.
 */
#include "engine/animation/MarrowUtil.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <vector>

#include "animation_format/MarrowExports.h"
#include "animation_format/runtime/MarrowRuntime.h"
#include "base/core/StringUtil.h"
#include "base/math/Matrix4.h"
#include "base/memory/MemoryAllocation.h"
#include "base/memory/MemoryHint.h"
#include "engine/device/CommandBuffer.h"
#include "engine/device/VertexBuffer.h"
#include "engine/device/VertexDeclaration.h"
#include "engine/device/VertexDescription.h"
#include "engine/render/Transformation.h"
#include "platform/os/OSCache.h"

using Usage = AttributeDescription::Usage;
using Type = AttributeDescription::Type;

namespace {

// Guards both maps and is not recursive: ComponentSize expects it held, while the public look-ups
// take it themselves and so must not be called under it.
std::mutex mapLock;
std::map<marrow_member_type, MarrowUtil::TypeAndSize> memberTypeMap;
std::map<String, MarrowUtil::UsageAndIndex> nameUsageMap;
const String emptyName;

u32 MemberWidth(const marrow_data_type_definition& member) {
    return u32(MarrowGetMemberArrayWidth(&member));
}

// Component size of a member type, under the lock.
u32 ComponentSize(marrow_member_type type) {
    const auto found = memberTypeMap.find(type);
    return found != memberTypeMap.end() ? found->second.second : 0;
}

String StrippedName(const char* name) {
    String s(name ? name : "");
    MarrowUtil::StripFractionPart(s);
    return s;
}

// One stored component (host order) as a number.
double ReadComponent(marrow_member_type type, const u8* p) {
    // Normalized types come back as the stored integer, unscaled: a NormalUInt8 of 255 reads as
    // 255.0. The copies through memcpy need no alignment of p.
    switch (type) {
    case marrow::Real32Member: { f32 v; std::memcpy(&v, p, 4); return v; }
    case marrow::Int8Member:
    case marrow::BinormalInt8Member: return double(s8(*p));
    case marrow::UInt8Member:
    case marrow::NormalUInt8Member: return double(*p);
    case marrow::Int16Member:
    case marrow::BinormalInt16Member: { s16 v; std::memcpy(&v, p, 2); return v; }
    case marrow::UInt16Member:
    case marrow::NormalUInt16Member: { u16 v; std::memcpy(&v, p, 2); return v; }
    case marrow::Int32Member: { s32 v; std::memcpy(&v, p, 4); return v; }
    case marrow::UInt32Member: { u32 v; std::memcpy(&v, p, 4); return v; }
    case marrow::Real16Member: { u16 v; std::memcpy(&v, p, 2); return marrow::Real16ToReal32(v); }
    default: return 0.0;
    }
}

bool IsFloatMember(marrow_member_type type) {
    return type == marrow::Real32Member || type == marrow::Real16Member;
}

template <class T>
T Clamped(double v) {
    // Only NaN differs from itself; it becomes 0. Converting an out-of-range double to an integer
    // is undefined, so the value is cut to the type's range first: 300 as u8 gives 255, -5 gives
    // 0.
    if (v != v) return T(0);
    if (v < double(std::numeric_limits<T>::lowest())) return std::numeric_limits<T>::lowest();
    if (v > double(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return T(v);
}

void StoreBig(u8* p, u32 bits, u32 size) {
    // Fills from the last byte back, lowest bits first: 0x1234 in two bytes becomes 0x12, 0x34
    // whatever the host's byte order.
    for (u32 i = size; i-- > 0;) {
        p[i] = u8(bits);
        bits >>= 8;
    }
}

// One component into big-endian memory of the attribute's type.
void WriteComponent(Type type, double v, u8* p) {
    switch (type) {
    case AttributeDescription::TYPE_FLOAT32: { f32 f = f32(v); u32 b; std::memcpy(&b, &f, 4); StoreBig(p, b, 4); break; }
    case AttributeDescription::TYPE_UINT8: *p = Clamped<u8>(v); break;
    case AttributeDescription::TYPE_INT8: *p = u8(Clamped<s8>(v)); break;
    case AttributeDescription::TYPE_UINT16: StoreBig(p, Clamped<u16>(v), 2); break;
    case AttributeDescription::TYPE_INT16: StoreBig(p, u16(Clamped<s16>(v)), 2); break;
    case AttributeDescription::TYPE_UINT32: StoreBig(p, Clamped<u32>(v), 4); break;
    case AttributeDescription::TYPE_INT32: StoreBig(p, u32(Clamped<s32>(v)), 4); break;
    }
}

// Same size and kind: the bytes reversed, so integers keep every bit.
void CopyComponent(marrow_member_type from, u32 fromSize, Type to, u32 toSize, const u8* src, u8* dst) {
    const bool toFloat = to == AttributeDescription::TYPE_FLOAT32;
    // Equal size is not enough: a 4-byte integer bound for a float attribute must be converted, as
    // its bits would read as another number. Reversal turns the bytes 02 01 00 00 of 258 into 00
    // 00 01 02.
    if (fromSize == toSize && IsFloatMember(from) == toFloat && from != marrow::Real16Member) {
        for (u32 i = 0; i < toSize; ++i) dst[i] = src[toSize - 1 - i];
        return;
    }
    WriteComponent(to, ReadComponent(from, src), dst);
}

}  // namespace

void MarrowUtil::Init() {
    std::lock_guard<std::mutex> guard(mapLock);
    // The sizes are those of the stored record, not of the attribute: a Real16 takes 2 bytes there
    // and is widened to a 4-byte float when copied.
    const std::pair<marrow_member_type, TypeAndSize> types[] = {
        {marrow::Real32Member, {AttributeDescription::TYPE_FLOAT32, 4}},
        {marrow::Int8Member, {AttributeDescription::TYPE_INT8, 1}},
        {marrow::UInt8Member, {AttributeDescription::TYPE_UINT8, 1}},
        {marrow::BinormalInt8Member, {AttributeDescription::TYPE_INT8, 1}},
        {marrow::NormalUInt8Member, {AttributeDescription::TYPE_UINT8, 1}},
        {marrow::Int16Member, {AttributeDescription::TYPE_INT16, 2}},
        {marrow::UInt16Member, {AttributeDescription::TYPE_UINT16, 2}},
        {marrow::BinormalInt16Member, {AttributeDescription::TYPE_INT16, 2}},
        {marrow::NormalUInt16Member, {AttributeDescription::TYPE_UINT16, 2}},
        {marrow::Int32Member, {AttributeDescription::TYPE_INT32, 4}},
        {marrow::UInt32Member, {AttributeDescription::TYPE_UINT32, 4}},
        {marrow::Real16Member, {AttributeDescription::TYPE_FLOAT32, 2}},
    };
    for (const auto& row : types) memberTypeMap[row.first] = row.second;
    // Rows with USAGE_NONE are known names without a usage. Binormal and Tangent share one pair,
    // so GetDataTypeName returns just the first of them in map order.
    const std::pair<const char*, UsageAndIndex> names[] = {
        {"Position", {Usage::USAGE_POSITION, 0}},
        {"Normal", {Usage::USAGE_NORMAL, 0}},
        {"Binormal", {Usage::USAGE_NBT, 0}},
        {"Tangent", {Usage::USAGE_NBT, 0}},
        {"TangentBinormalCross", {Usage::USAGE_NONE, 0}},
        {"BoneWeights", {Usage::USAGE_BONE_WEIGHTS, 0}},
        {"BoneIndices", {Usage::USAGE_BONE_INDICES, 0}},
        {"DiffuseColor0", {Usage::USAGE_COLOR, 0}},
        {"DiffuseColor1", {Usage::USAGE_COLOR, 1}},
        {"SpecularColor", {Usage::USAGE_NONE, 0}},
        {"TextureCoordinates0", {Usage::USAGE_TEXCOORD, 0}},
        {"TextureCoordinates1", {Usage::USAGE_TEXCOORD, 1}},
        {"TextureCoordinates2", {Usage::USAGE_TEXCOORD, 2}},
        {"TextureCoordinates3", {Usage::USAGE_TEXCOORD, 3}},
        {"TextureCoordinates4", {Usage::USAGE_TEXCOORD, 4}},
        {"TextureCoordinates5", {Usage::USAGE_TEXCOORD, 5}},
        {"TextureCoordinates6", {Usage::USAGE_TEXCOORD, 6}},
        {"TextureCoordinates7", {Usage::USAGE_TEXCOORD, 7}},
        {"VertexMorphCurve", {Usage::USAGE_NONE, 0}},
    };
    for (const auto& row : names) nameUsageMap[String(row.first)] = row.second;
}

void MarrowUtil::Exit() {}

MarrowUtil::TypeAndSize MarrowUtil::LookupMemberType(marrow_member_type type) {
    std::lock_guard<std::mutex> guard(mapLock);
    // An unknown type reads as {0, 0} but never joins the table: the reverse
    // lookups (GetMemberType) would find it for the type 0 stands for.
    const auto found = memberTypeMap.find(type);
    return found != memberTypeMap.end() ? found->second : TypeAndSize(Type(0), 0u);
}

MarrowUtil::UsageAndIndex MarrowUtil::LookupUsage(const String& name) {
    std::lock_guard<std::mutex> guard(mapLock);
    return nameUsageMap.try_emplace(name, Usage(0), 0u).first->second;
}

bool MarrowUtil::HasUsageName(const String& name) {
    std::lock_guard<std::mutex> guard(mapLock);
    return nameUsageMap.count(name) != 0;
}

void MarrowUtil::StripFractionPart(String& name) {
    // "Position~f8" is cut to "Position", the form the name table is keyed by.
    const int at = name.FindNoCase(String("~f"));
    if (at >= 0) name = name.Left(at);
}

// Walks the members up to EndMember and adds one attribute for each that has a component size.
// Three Int16 named "Position~f8" become a position attribute of three TYPE_INT16 with fraction 8.
void MarrowUtil::CreateVertexDescription(VertexDescription& out, const marrow_data_type_definition* type) {
    for (; type && type->Type != marrow::EndMember; ++type) {
        const TypeAndSize component = LookupMemberType(type->Type);
        // A member of a type that is no vertex component (no size in the
        // member-type map: a reference, a string, an empty type) has nothing
        // to draw: it gets no attribute, rather than a float one of its width.
        if (component.second == 0 || MarrowGetMemberArrayWidth(type) <= 0) continue;
        const char* raw = type->Name ? type->Name : "";
        const UsageAndIndex usage = LookupUsage(StrippedName(raw));
        u32 fraction = 0;
        if (const char* marker = std::strstr(raw, "~f")) {
            const int bits = StringUtil::StrToInt(String(marker + 2));
            fraction = bits > 0 ? u32(bits) : 0;
        }
        out.Add(AttributeDescription(usage.first, component.first, MemberWidth(*type), usage.second, fraction));
    }
}

marrow_data_type_definition* MarrowUtil::CreateMarrowDataTypeDefinition(const VertexDescription& layout) {
    const unsigned n = layout.GetAttributeCount();
    // The caller gets the array and must release it with delete[]. The extra zeroed entry closes
    // the list for walkers that stop at EndMember.
    marrow_data_type_definition* out = new marrow_data_type_definition[n + 1]{};
    for (unsigned i = 0; i < n; ++i) {
        const AttributeDescription& a = layout.GetAttribute(i);
        out[i].Type = GetMemberType(Type(a.type));
        out[i].ArrayWidth = s32(a.count);
        // The pointer outlives the call because it refers to a key inside the name table, or to
        // emptyName; map entries do not move and none is erased.
        out[i].Name = GetDataTypeName({Usage(a.usage), a.usageIndex}).c_str();
    }
    return out;
}

marrow_member_type MarrowUtil::GetMemberType(AttributeDescription::Type type) {
    std::lock_guard<std::mutex> guard(mapLock);
    // Several member types share one attribute type (Int8 and BinormalInt8 both give TYPE_INT8),
    // so the first in the map's order is returned, not necessarily the one a layout was made from.
    for (const auto& [member, pair] : memberTypeMap) {
        if (pair.first == type) return member;
    }
    return marrow::EmptyReferenceMember;
}

const String& MarrowUtil::GetDataTypeName(const UsageAndIndex& usage) {
    std::lock_guard<std::mutex> guard(mapLock);
    for (const auto& [name, pair] : nameUsageMap) {
        if (pair == usage) return name;
    }
    return emptyName;
}

// Sums width times component size, without padding: Position and Normal of three Real32 and
// TextureCoordinates0 of two give 12 + 12 + 8 = 32. Members without a component size add nothing,
// which leaves the sum short of the runtime's object size; CreateVertexBuffer relies on that to
// reject such records.
u64 MarrowUtil::GetStoredStride(const marrow_data_type_definition* type) {
    std::lock_guard<std::mutex> guard(mapLock);
    u64 stride = 0;
    for (; type && type->Type != marrow::EndMember; ++type) {
        stride += u64(MemberWidth(*type)) * ComponentSize(type->Type);
    }
    return stride;
}

u32 MarrowUtil::GetStrideDTD(const marrow_data_type_definition* type) {
    return u32(std::min<u64>(GetStoredStride(type), 0xFFFFFFFFu));
}

// Adds up the members before the named one: behind a Position of three floats, Normal lies at 12.
// Zero means the first member or no match, so callers must know the name is present.
u32 MarrowUtil::GetDataTypeOffsetDTD(const marrow_data_type_definition* type, const char* name) {
    u64 offset = 0;
    for (; type && type->Type != marrow::EndMember; ++type) {
        if (std::strcmp(StrippedName(type->Name).c_str(), name ? name : "") == 0) {
            return u32(std::min<u64>(offset, 0xFFFFFFFFu));
        }
        std::lock_guard<std::mutex> guard(mapLock);
        offset += u64(MemberWidth(*type)) * ComponentSize(type->Type);
    }
    return 0;
}

// Copies attribute by attribute: usage to name, name to stored member, then component by component
// for each vertex. Null vertices or a count of zero or less give a buffer without vertices, not a
// null result.
VertexBuffer* MarrowUtil::CreateVertexBuffer(const marrow_vertex_data* vertices, bool doubleBuffered) {
    const marrow_data_type_definition* type = vertices ? vertices->VertexType : nullptr;
    const u32 count = vertices && vertices->VertexCount > 0 && vertices->Vertices ? u32(vertices->VertexCount) : 0;
    const u64 stride64 = GetStoredStride(type);
    const u32 stride = GetStrideDTD(type);
    VertexDescription layout;
    CreateVertexDescription(layout, type);
    // Bone data leaves the drawn layout, but its bytes still count in the stored stride and
    // offsets, which are computed from the full type.
    layout.RemoveAttributes(Usage::USAGE_BONE_INDICES);
    layout.RemoveAttributes(Usage::USAGE_BONE_WEIGHTS);
    VertexBuffer* buffer = new VertexBuffer(layout, count, VERTEX_BUFFER_USAGE_STATIC, doubleBuffered);
    // The stored records must be exactly the members we sum, or the offsets lie.
    const bool readable = count > 0 && type && stride64 > 0 && stride64 == u64(MarrowGetTotalObjectSize(type));
    if (count > 0 && !readable) {
        std::fprintf(stderr, "MarrowUtil: vertex type of %u bytes does not match its members; vertices left empty\n",
                     unsigned(type ? MarrowGetTotalObjectSize(type) : 0));
    }
    const u8* source = static_cast<const u8*>(vertices ? vertices->Vertices : nullptr);
    const VertexDescription& target = buffer->GetDescription();
    // With double buffering each pass fills the current half and then swaps, so both halves
    // receive the same vertices.
    for (int half = 0; half < (doubleBuffered ? 2 : 1); ++half) {
        if (!buffer->Lock(0, 0, VERTEX_BUFFER_LOCK_WRITE)) break;
        u8* locked = buffer->GetCurrent()->GetLockedData();
        for (unsigned i = 0; readable && locked && i < target.GetAttributeCount(); ++i) {
            const AttributeDescription& a = target.GetAttribute(i);
            const u32 bytes = a.GetTypeSize() * a.count;
            // Attributes of other sizes are not copied: three Int16 make 6 bytes and are passed
            // over, four make 8 and go through.
            if (bytes != 1 && bytes != 2 && bytes != 4 && bytes != 8 && bytes != 12 && bytes != 16) continue;
            const String& name = GetDataTypeName({Usage(a.usage), a.usageIndex});
            // Names are compared without the fraction marker. Finding the member here also proves
            // it exists, which the offset look-up's 0 could not tell.
            const marrow_data_type_definition* member = type;
            while (member->Type != marrow::EndMember && StrippedName(member->Name).Compare(name) != 0) ++member;
            if (member->Type == marrow::EndMember) continue;
            const u32 from = GetDataTypeOffsetDTD(type, name.c_str());
            const u32 fromSize = LookupMemberType(member->Type).second;
            if (fromSize == 0) continue;
            const u32 components = std::min(MemberWidth(*member), a.count);
            // The first attribute of this usage and index receives the data.
            const u32 to = target.GetAttributeOffset(Usage(a.usage), a.usageIndex);
            const AttributeDescription first = target.GetAttributeDescription(Usage(a.usage), a.usageIndex);
            const u32 toSize = first.GetTypeSize();
            // Limited by both sides, so a stored member wider than the attribute cannot write into
            // the next one.
            const u32 toComponents = std::min(components, first.count);
            for (u32 v = 0; v < buffer->GetLockedCount(); ++v) {
                // The source steps by the stored stride and the target by the buffer's vertex
                // size; they differ once bone members are dropped or half floats widened.
                const u8* s = source + size_t(v) * stride + from;
                u8* d = locked + size_t(v) * buffer->GetVertexSize() + to;
                for (u32 c = 0; c < toComponents; ++c) {
                    CopyComponent(member->Type, fromSize, Type(first.type), toSize, s + c * fromSize, d + c * toSize);
                }
            }
        }
        buffer->Unlock();
        buffer->SwapBuffers();
    }
    return buffer;
}

// Checks the group and its indices before the list's memory is taken, so a refused mesh returns
// null with no block to release. The list is 3 header bytes, then each vertex index once per
// indexed attribute.
CommandBuffer* MarrowUtil::CreateCommandBuffer(const marrow_mesh& mesh, u32 group, const VertexDescription& layout) {
    const s32 groupCount = MarrowGetMeshTriangleGroupCount(&mesh);
    const marrow::tri_material_group* groups = MarrowGetMeshTriangleGroups(&mesh);
    if (!groups || group >= u32(groupCount > 0 ? groupCount : 0)) {
        std::fprintf(stderr, "MarrowUtil: mesh \"%s\" has no triangle group %u\n", mesh.Name ? mesh.Name : "", group);
        return nullptr;
    }
    const marrow::tri_material_group& g = groups[group];
    const s64 first = g.TriFirst, triangles = g.TriCount;
    // The list header holds the vertex count in 16 bits, 65535 at most, which is 21845 triangles;
    // kMaxTrianglesPerList must not exceed that.
    if (first < 0 || triangles < 0 || triangles > s64(kMaxTrianglesPerList)) {
        std::fprintf(stderr, "MarrowUtil: mesh \"%s\" group %u: %lld triangles from %lld cannot be one list\n",
                     mesh.Name ? mesh.Name : "", group, (long long)triangles, (long long)first);
        return nullptr;
    }
    const u32 bytesPerIndex = u32(MarrowGetMeshBytesPerIndex(&mesh));
    const void* indices = MarrowGetMeshIndices(&mesh);
    const s64 indexCount = MarrowGetMeshIndexCount(&mesh);
    const s64 vertices = MarrowGetMeshVertexCount(&mesh);
    if (!indices || (bytesPerIndex != 2 && bytesPerIndex != 4) || 3 * (first + triangles) > indexCount) {
        std::fprintf(stderr, "MarrowUtil: mesh \"%s\" group %u lies outside its indices\n", mesh.Name ? mesh.Name : "",
                     group);
        return nullptr;
    }
    const u32 vertexCount = u32(3 * triangles);
    std::vector<u16> list(vertexCount);
    for (u32 i = 0; i < vertexCount; ++i) {
        const size_t at = size_t(3 * first) + i;
        // A 16-bit index is taken as unsigned, so a stored -1 means 65535; a 32-bit one stays
        // signed, and the check below refuses negatives.
        const s64 index = bytesPerIndex == 4 ? s64(static_cast<const s32*>(indices)[at])
                                             : s64(u16(static_cast<const s16*>(indices)[at]));
        // The 0xFFFF bound is there because the list stores two bytes per index.
        if (index < 0 || index >= vertices || index > 0xFFFF) {
            std::fprintf(stderr, "MarrowUtil: mesh \"%s\" group %u: index %lld outside %lld vertices\n",
                         mesh.Name ? mesh.Name : "", group, (long long)index, (long long)vertices);
            return nullptr;
        }
        list[i] = u16(index);
    }
    // One index per slot the processor programs (normal and NBT share one).
    const u32 attributes = VertexDeclaration::GetIndexedAttributeCount(layout);
    // 34 is the 3 header bytes plus 31 for rounding to 32. Two triangles with 2-byte indices and
    // three attributes give 36 + 34 = 70, cut to 64, of which 39 bytes are written.
    const u64 size64 = (u64(bytesPerIndex) * vertexCount * attributes + 34) & ~u64(31);
    u8* data = nullptr;
    // The largest multiple of 32 that fits a u32, so narrowing the size later loses nothing.
    if (size64 <= 0xFFFFFFE0u) {
        MemoryHint hint(1, 0);
        data = static_cast<u8*>(MemoryAllocation::TryAlloc(size64, 32));
    }
    if (!data) {
        std::fprintf(stderr, "MarrowUtil: mesh \"%s\" group %u: no room for a list of %llu bytes\n",
                     mesh.Name ? mesh.Name : "", group, (unsigned long long)size64);
        return nullptr;
    }
    const u32 size = u32(size64);
    // Works on whole cache lines, hence the 32-byte alignment and rounded size; the tail behind
    // the last index stays zero.
    DCZeroRange(data, size);
    u8* p = data;
    *p++ = 0x90;  // triangles, vertex format 0
    *p++ = u8(vertexCount >> 8);
    *p++ = u8(vertexCount);
    for (u16 index : list) {
        // All attributes share the vertex number, so it is repeated: index 5 with three attributes
        // becomes 00 05 00 05 00 05.
        for (u32 a = 0; a < attributes; ++a) {
            *p++ = u8(index >> 8);
            *p++ = u8(index);
        }
    }
    // The graphics processor reads main memory, not the CPU's cache, so the bytes must be written
    // out before the list is used.
    DCFlushRange(data, size);
    return new CommandBuffer(data, size, true);
}

void MarrowUtil::ConvertMarrowTransformToTransformation(const marrow_transform& t, Transformation& out) {
    out.SetTranslation(Vector3(t.Position[0], t.Position[1], t.Position[2]));
    // The runtime stores x, y, z, w, while the engine's constructor takes w first.
    out.SetRotation(Quaternion(t.Orientation[3], t.Orientation[0], t.Orientation[1], t.Orientation[2]));
    // Only the diagonal is kept; shear in the other six entries does not survive a round trip
    // through Transformation.
    out.SetScale(Vector3(t.ScaleShear[0][0], t.ScaleShear[1][1], t.ScaleShear[2][2]));
}

void MarrowUtil::ConvertTransformationToMarrowTransform(const Transformation& t, marrow_transform& out) {
    const Vector3& p = t.GetTranslation();
    const Quaternion& q = t.GetRotation();
    const Vector3& s = t.GetScale();
    const f32 position[3] = {p.x, p.y, p.z};
    const f32 orientation[4] = {q.x, q.y, q.z, q.w};
    const f32 scaleShear[9] = {s.x, 0.0f, 0.0f, 0.0f, s.y, 0.0f, 0.0f, 0.0f, s.z};
    MarrowSetTransformWithIdentityCheck(&out, position, orientation, scaleShear);
}

void MarrowUtil::ConvertMarrowTransformToMatrix4(const marrow_transform& t, Matrix4& out) {
    f32 m[16];
    MarrowBuildCompositeTransform4x4(&t, m);
    ConvertMarrowMatrixToMatrix4(m, out);
}

void MarrowUtil::ConvertMarrowMatrixToMatrix4(const float (&m)[4][4], Matrix4& out) {
    ConvertMarrowMatrixToMatrix4(&m[0][0], out);
}

void MarrowUtil::ConvertMarrowMatrixToMatrix4(const float* m, Matrix4& out) {
    for (int i = 0; i < 4; ++i) {
        // Transposes: m[13], row 3 and column 1 of the source, lands in out(1, 3), so the source's
        // last row becomes the last column.
        for (int j = 0; j < 4; ++j) out(j, i) = m[i * 4 + j];
    }
}
