#pragma once
// Prints a tree as text, one "path = value" line per member: array elements
// as [i], floats as %.9g, strings quoted, null references as null, and a
// reference to an object already printed as "-> path". Two files holding
// the same tree print the same text, whatever their byte order or layout.
#include <string>

#include "animation_format/MarrowDataType.h"

namespace marrow {

struct file;
class memory_ranges;

// A loaded file: every object, string and type is checked against the loaded
// sections before it is read; false with a one-line reason otherwise.
bool DumpMarrowFile(const file& File, std::string* Out, std::string* Error);
// A tree in the program's own memory.
bool DumpMarrowTree(const variant& Root, std::string* Out, std::string* Error);
bool DumpMarrowTreeInRanges(const variant& Root, const memory_ranges& Ranges, std::string* Out, std::string* Error);

}  // namespace marrow
