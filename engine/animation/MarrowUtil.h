#pragma once
// Translations between the animation runtime's stored data and the engine's
// types: vertex layouts both ways, stored vertices into a vertex buffer,
// triangle groups into display lists, transforms and matrices. The two
// static maps are filled by Init and locked: lookups insert missing keys,
// and meshes are built on the loader thread.
#include <utility>

#include "animation_format/MarrowStoredStructures.h"
#include "base/core/String.h"
#include "engine/device/AttributeDescription.h"

class CommandBuffer;
class Matrix4;
class Transformation;
class VertexBuffer;
class VertexDescription;

class MarrowUtil {
public:
    using TypeAndSize = std::pair<AttributeDescription::Type, u32>;
    using UsageAndIndex = std::pair<AttributeDescription::Usage, u32>;

    // Triangles one display list can hold: its vertex count is 16 bits.
    static constexpr u32 kMaxTrianglesPerList = 21845;

    static void Init();
    static void Exit();

    // Both insert a missing key with (0, 0) and return it.
    static TypeAndSize LookupMemberType(marrow_member_type type);
    static UsageAndIndex LookupUsage(const String& name);
    // Without inserting.
    static bool HasUsageName(const String& name);

    // Cuts the name at the first "~f" (any case).
    static void StripFractionPart(String& name);
    // One attribute per member of a vertex component type (the member-type
    // map); members of other types are left out.
    static void CreateVertexDescription(VertexDescription& out, const marrow_data_type_definition* type);
    // A zero-filled array (release with delete[]) ending in the end marker.
    static marrow_data_type_definition* CreateMarrowDataTypeDefinition(const VertexDescription& layout);
    // EmptyReference (22) when no member type has that type.
    static marrow_member_type GetMemberType(AttributeDescription::Type type);
    // The first name in key order with that usage and index; "" when none.
    static const String& GetDataTypeName(const UsageAndIndex& usage);
    // The stored vertex's bytes by the member-type map, in 64 bits; the
    // 32-bit form saturates.
    static u64 GetStoredStride(const marrow_data_type_definition* type);
    static u32 GetStrideDTD(const marrow_data_type_definition* type);
    // 0 when no member has that (stripped) name.
    static u32 GetDataTypeOffsetDTD(const marrow_data_type_definition* type, const char* name);

    // Bone indices and weights stay out of the layout (the deformer reads
    // them from the stored vertices). Components are converted one by one
    // into the buffer's big-endian order.
    static VertexBuffer* CreateVertexBuffer(const marrow_vertex_data* vertices, bool doubleBuffered);
    // Null (and a log line) for a group the list cannot draw: out of range,
    // over kMaxTrianglesPerList triangles, or an index outside the vertices.
    static CommandBuffer* CreateCommandBuffer(const marrow_mesh& mesh, u32 group, const VertexDescription& layout);

    static void ConvertMarrowTransformToTransformation(const marrow_transform& t, Transformation& out);
    static void ConvertTransformationToMarrowTransform(const Transformation& t, marrow_transform& out);
    static void ConvertMarrowTransformToMatrix4(const marrow_transform& t, Matrix4& out);
    // Transposed: the runtime's row-vector matrices become column-vector ones.
    static void ConvertMarrowMatrixToMatrix4(const float (&m)[4][4], Matrix4& out);
    static void ConvertMarrowMatrixToMatrix4(const float* m, Matrix4& out);
};
