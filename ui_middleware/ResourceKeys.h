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
    std::uint32_t operator()(const FileId& id) const;
};
template <>
struct EqualityComparer<FileId> {
    bool operator()(const FileId& a, const FileId& b) const;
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
