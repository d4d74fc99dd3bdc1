#pragma once
// The range check of a loaded tree: walked once by its own type definitions,
// every object, array, string, variant and definition it reaches must lie
// inside the given ranges, 4-byte aligned where it holds 32-bit fields, with
// every stored count covered by its array. Readers and binders call it
// before anyone follows a pointer of the tree.
#include "animation_format/MarrowDataType.h"

namespace marrow {

class memory_ranges;
struct file;

// Null Root: true (nothing to walk). A non-null root needs a type.
bool CheckTreeInRanges(const data_type_definition* Type, const void* Root, const memory_ranges& Ranges);
// The tree of a file whose sections are loaded, fixed up and in this
// platform's byte order; logs the reason when it fails.
bool CheckFileTree(const file* File);

}  // namespace marrow
