#pragma once
// Builds trees of objects in this platform's layout from type definitions,
// setting members by name. The builder owns every object it makes.
#include <cstring>
#include <memory>
#include <vector>

#include "animation_format/MarrowDataType.h"

namespace marrow {

class tree_builder {
public:
    // Count zeroed objects of Type, one after another.
    void* New(const data_type_definition* Type, s32 Count = 1);
    // Count null pointer slots.
    void* NewPointerArray(s32 Count);
    const char* String(const char* Text);

    // Storage of the named member of Object (throws std::invalid_argument when absent).
    static u8* Member(const data_type_definition* Type, void* Object, const char* Name);
    static const data_type_definition& MemberRecord(const data_type_definition* Type, const char* Name);

    template <typename T>
    static void Set(const data_type_definition* Type, void* Object, const char* Name, T Value, s32 Index = 0) {
        std::memcpy(Member(Type, Object, Name) + std::size_t(Index) * sizeof(T), &Value, sizeof(T));
    }
    static void SetReference(const data_type_definition* Type, void* Object, const char* Name, const void* Target);
    void SetString(const data_type_definition* Type, void* Object, const char* Name, const char* Text);
    static void SetArray(const data_type_definition* Type, void* Object, const char* Name, s32 Count,
                         const void* Array);
    static void SetVariant(const data_type_definition* Type, void* Object, const char* Name,
                           const data_type_definition* VariantType, const void* Target);
    static void SetVariantArray(const data_type_definition* Type, void* Object, const char* Name,
                                const data_type_definition* VariantType, s32 Count, const void* Array);
    // Slot Index of a pointer array.
    static void SetSlot(void* PointerArray, s32 Index, const void* Target);

private:
    std::vector<std::unique_ptr<u8[]>> Blocks;
};

}  // namespace marrow
