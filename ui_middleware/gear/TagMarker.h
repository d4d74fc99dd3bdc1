#pragma once
// Distinguishes container instantiations that share element types.

namespace VeskGear {

template <int N>
struct TagMarker {};

}  // namespace VeskGear
