#pragma once
// Hashing and equality of the cache keys. A FileId is known by its resolved
// path only: hash h = h * 33 + b over the path's bytes taken as signed
// 8-bit values. A gradient by its count, mode and first stops (at most 16).
#include <cstdint>

#include "ui_middleware/FileId.h"
#include "ui_middleware/GradientInfo.h"

namespace vesk {

template <typename Key>
struct HashingMethod;
template <typename Key>
struct EqualityComparer;

template <>
struct HashingMethod<FileId> {
    std::uint32_t operator()(const FileId& id) const { return id.GetPathHash(); }
    // What FileId keeps for its resolved path.
    static std::uint32_t OfPath(const VeskGear::GearBasicString<char>& path);
};
template <>
struct EqualityComparer<FileId> {
    // Unequal hashes are unequal paths; a shared text is the same path.
    bool operator()(const FileId& a, const FileId& b) const {
        if (a.GetPathHash() != b.GetPathHash()) return false;
        return a.GetResolvedPath().GetRep() == b.GetResolvedPath().GetRep() || SamePath(a, b);
    }
    static bool SamePath(const FileId& a, const FileId& b);
};
template <>
struct HashingMethod<GradientInfo> {
    std::uint32_t operator()(const GradientInfo& info) const;
};
template <>
struct EqualityComparer<GradientInfo> {
    bool operator()(const GradientInfo& a, const GradientInfo& b) const;
};

}  // namespace vesk
