/*
 * Computes hashes and equality for file and gradient keys so that equal keys hash alike. The
 * gradient hash and comparison read the same fields and share one bound on the stops; a change to
 * one needs the same change in the other.
 */
#include "ui_middleware/ResourceKeys.h"

#include <cstring>

namespace vesk {

namespace {

// Stops beyond the array are never read, whatever the count says.
unsigned StopsCompared(const GradientInfo& info) {
    return info.stopCount < GradientInfo::kMaxStops ? info.stopCount : GradientInfo::kMaxStops;
}

}  // namespace

std::uint32_t HashingMethod<FileId>::OfPath(const VeskGear::GearBasicString<char>& path) {
    const auto* rep = path.GetRep();
    std::uint32_t h = 0;
    if (rep == nullptr) return h;
    for (std::uint32_t i = 0; i < rep->length; ++i) {
        // The signed step makes byte 0xFF count as -1 on every platform. The sum wraps at 32 bits;
        // "ab" gives 97 * 33 + 98 = 3299.
        h = h * 33 + std::uint32_t(std::int32_t(static_cast<signed char>(rep->data[i])));
    }
    return h;
}

bool EqualityComparer<FileId>::SamePath(const FileId& a, const FileId& b) {
    const auto* ra = a.GetResolvedPath().GetRep();
    const auto* rb = b.GetResolvedPath().GetRep();
    std::uint32_t la = ra != nullptr ? ra->length : 0;
    std::uint32_t lb = rb != nullptr ? rb->length : 0;
    if (la != lb) return false;
    // Empty paths match before memcmp, since either pointer may be null then.
    return la == 0 || std::memcmp(ra->data, rb->data, la) == 0;
}

std::uint32_t HashingMethod<GradientInfo>::operator()(const GradientInfo& info) const {
    std::uint32_t h = std::uint32_t(info.stopCount) ^ std::uint32_t(info.mode);
    for (unsigned i = 0; i < StopsCompared(info); ++i) {
        h ^= info.ratio[i];
        // XOR ignores order, so gradients with swapped stops collide and only the comparison
        // separates them.
        for (unsigned c = 0; c < 4; ++c) h ^= info.colour[i][c];
    }
    return h;
}

bool EqualityComparer<GradientInfo>::operator()(const GradientInfo& a, const GradientInfo& b) const {
    if (a.stopCount != b.stopCount || a.mode != b.mode) return false;
    for (unsigned i = 0; i < StopsCompared(a); ++i) {
        if (a.ratio[i] != b.ratio[i] || std::memcmp(a.colour[i], b.colour[i], 4) != 0) return false;
    }
    return true;
}

}  // namespace vesk
