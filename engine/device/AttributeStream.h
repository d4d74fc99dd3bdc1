/*
 * Gives access to vertex data by element, whatever the byte order of the host. AttributeStream
 * finds an element from its index and stride, Traits splits it into scalars, and LoadBig and
 * StoreBig move each scalar byte by byte, so the data needs no alignment. The stream does not own
 * the memory, and callers keep the index for Get and Set below count.
 */
#pragma once
// One attribute of many vertices: a typed, strided view of big-endian data
// (graphics memory). Element i starts at data + i x stride.
#include <algorithm>
#include <bit>
#include <cstring>

#include "base/math/Vector2.h"
#include "base/math/Vector3.h"
#include "base/math/Vector4.h"
#include "platform/os/OSTypes.h"

namespace attribute_stream {

// Components of T and their scalar type.
template <class T>
struct Traits {
    using Scalar = T;
    // Without a specialisation T is its own single scalar, so the component index is ignored.
    static constexpr unsigned kComponents = 1;
    static Scalar Get(const T& v, unsigned) { return v; }
    static void Set(T& v, unsigned, Scalar s) { v = s; }
};
template <>
struct Traits<Vector2> {
    using Scalar = float;
    static constexpr unsigned kComponents = 2;
    static float Get(const Vector2& v, unsigned i) { return i == 0 ? v.x : v.y; }
    static void Set(Vector2& v, unsigned i, float s) { (i == 0 ? v.x : v.y) = s; }
};
template <>
struct Traits<Vector3> {
    using Scalar = float;
    static constexpr unsigned kComponents = 3;
    static float Get(const Vector3& v, unsigned i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }
    static void Set(Vector3& v, unsigned i, float s) { (i == 0 ? v.x : (i == 1 ? v.y : v.z)) = s; }
};
template <>
struct Traits<Vector4> {
    using Scalar = float;
    static constexpr unsigned kComponents = 4;
    static float Get(const Vector4& v, unsigned i) { return i == 0 ? v.x : (i == 1 ? v.y : (i == 2 ? v.z : v.w)); }
    static void Set(Vector4& v, unsigned i, float s) { (i == 0 ? v.x : (i == 1 ? v.y : (i == 2 ? v.z : v.w))) = s; }
};

template <class S>
S LoadBig(const u8* p) {
    using U = std::conditional_t<sizeof(S) == 1, u8, std::conditional_t<sizeof(S) == 2, u16, u32>>;
    // The first byte ends up highest: 3F 80 00 00 builds 0x3F800000, which is the float 1.0.
    // Scalars of other sizes than 1, 2 or 4 bytes do not compile, because bit_cast needs equal
    // sizes.
    U u = 0;
    for (unsigned i = 0; i < sizeof(S); ++i) u = U((u << 8) | p[i]);
    return std::bit_cast<S>(u);
}

template <class S>
void StoreBig(u8* p, S s) {
    using U = std::conditional_t<sizeof(S) == 1, u8, std::conditional_t<sizeof(S) == 2, u16, u32>>;
    U u = std::bit_cast<U>(s);
    // Goes from the last byte to the first, taking the low byte each time: 0x1234 is stored as 12
    // 34.
    for (unsigned i = sizeof(S); i-- > 0;) {
        p[i] = u8(u);
        u = U(u >> 8);
    }
}

}  // namespace attribute_stream

template <class T>
class AttributeStream {
public:
    using Traits = attribute_stream::Traits<T>;
    using Scalar = typename Traits::Scalar;

    // A null base gives a stream of 0 elements, so Fill copies nothing to or from it.
    AttributeStream(void* base, unsigned offset, unsigned count_, unsigned stride_, unsigned elementSize_)
        : data(base ? static_cast<u8*>(base) + offset : nullptr),
          count(base ? count_ : 0),
          stride(stride_),
          elementSize(elementSize_) {}

    // Components beyond the element's size read as 0 and are not written.
    T Get(unsigned i) const {
        T v{};
        const u8* p = data + size_t(i) * stride;
        // A component has to fit whole: a Vector3 over 8-byte elements reads x and y, and z keeps
        // its 0.
        for (unsigned c = 0; c < Traits::kComponents && (c + 1) * sizeof(Scalar) <= elementSize; ++c) {
            Traits::Set(v, c, attribute_stream::LoadBig<Scalar>(p + c * sizeof(Scalar)));
        }
        return v;
    }
    void Set(unsigned i, const T& v) {
        u8* p = data + size_t(i) * stride;
        for (unsigned c = 0; c < Traits::kComponents && (c + 1) * sizeof(Scalar) <= elementSize; ++c) {
            attribute_stream::StoreBig<Scalar>(p + c * sizeof(Scalar), Traits::Get(v, c));
        }
    }

    // Copies element i of source into element i of this stream, each side
    // stepping by its own stride, for min(source, destination) elements.
    void Fill(const AttributeStream& source) {
        const unsigned n = std::min(source.count, count);
        const unsigned bytes = std::min(source.elementSize, elementSize);
        for (unsigned i = 0; i < n; ++i) {
            // Both sides are big-endian, so the bytes go over unconverted; 12-byte elements copied
            // into 8-byte ones keep their first 8 bytes. memmove allows an element to overlap its
            // own copy.
            std::memmove(data + size_t(i) * stride, source.data + size_t(i) * source.stride, bytes);
        }
    }

    u8* data;
    unsigned count;
    unsigned stride;
    unsigned elementSize;
};
