#pragma once
// Trees that do not have the program's layout. Conversion copies a tree into
// one new block in another layout, matching members by name (ASCII letters
// compared without case), converting values between member types, leaving
// members the source lacks empty, and turning legacy curves into current
// ones; sub-trees whose definition is unchanged and holds no curve stay
// shared with the source. Rebasing turns the offsets of a raw image (a tree
// saved as it lay in memory, pointers stored as offsets from its start) into
// pointers, each object once.
#include <cstddef>
#include <cstdint>

#include "animation_format/MarrowDataType.h"

namespace marrow {

class memory_ranges;

// The first member named Name (case-insensitive; a null name matches only a
// null name): { member record, member address } and true; else { null, null }.
bool FindMatchingMember(const data_type_definition* Type, const void* Object, const char* Name, variant* Result);

// One object's values into existing storage; no pointers are followed and
// nothing is allocated (a string made from another member type stays null).
// Convert empties the destination members first, Merge keeps those without a
// source.
void ConvertSingleObject(const data_type_definition* SourceType, const void* SourceObject,
                         const data_type_definition* DestType, void* DestObject);
void MergeSingleObject(const data_type_definition* SourceType, const void* SourceObject,
                       const data_type_definition* DestType, void* DestObject);

// Removes the named member from a definition and from one object laid out by it.
bool RemoveMember(data_type_definition* Type, void* Object, const char* MemberName);

// Whole trees. Size: bytes the block needs (-1 when the tree cannot be
// converted). InPlace: Memory holds at least that many bytes, 4-byte aligned;
// returns the converted root (Memory) or null. ConvertTree allocates the block
// through the runtime's allocator; the caller frees it.
s32 GetConvertedTreeSize(const data_type_definition* SourceType, const void* SourceRoot,
                         const data_type_definition* DestType);
void* ConvertTreeInPlace(const data_type_definition* SourceType, const void* SourceRoot,
                         const data_type_definition* DestType, void* Memory);
void* ConvertTree(const data_type_definition* SourceType, const void* SourceRoot,
                  const data_type_definition* DestType);
// The same for a tree inside a loaded file: every source object, array,
// string and definition is checked against Ranges; null when one is outside.
void* ConvertTreeInRanges(const data_type_definition* SourceType, const void* SourceRoot,
                          const data_type_definition* DestType, const memory_ranges& Ranges);

// Raw images of this platform's layout. Every stored offset (objects, arrays,
// strings, definitions) is checked against ImageSize before anything is
// changed; a bad image gives false and is left as it was. Strings are rebased
// when RebaseStrings is set; with a callback each string slot becomes the
// callback's result for the stored value instead.
using string_rebase_callback = char*(void* UserData, std::uintptr_t StoredValue);
bool RebasePointers(const data_type_definition* Type, void* Image, std::size_t ImageSize, std::uintptr_t Offset,
                    bool RebaseStrings);
bool RebasePointersStringCallback(const data_type_definition* Type, void* Image, std::size_t ImageSize,
                                  std::uintptr_t Offset, string_rebase_callback* Callback, void* UserData);

}  // namespace marrow
