#pragma once
// Raw memory images of a file-info tree in this platform's layout: a copy of
// the root at the start, then the objects, every pointer (strings included)
// stored as an offset from the image's start and 0 for null. Loaded by
// rebasing the offsets in place.
#include <string>
#include <vector>

#include "animation_format/writer/MarrowFileWriter.h"

namespace marrow {

// From a native one-section file image of our writer (its root a file info).
bool RawImageFromNativeFile(const std::vector<u8>& File, std::vector<u8>* Image, std::string* Error);
// Writes the tree at Root (a file info) as a raw image.
bool WriteMarrowRawImage(const variant& Root, std::vector<u8>* Result, std::string* Error);

}  // namespace marrow
