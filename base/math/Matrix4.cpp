/*
 * Transposes and inverts a general 4x4 matrix, returning a new one and leaving the source as it
 * was. The inverse does not assume an affine or orthogonal matrix, so a projection can be inverted
 * too. It goes from 2x2 minors to the determinant and then to the cofactors, stopping before the
 * division if the determinant is too small.
 */
#include "base/math/Matrix4.h"

#include <cmath>

#include "base/math/Math.h"

Matrix4 Matrix4::Transpose() const
{
    return Matrix4(m[0], m[4], m[8], m[12], m[1], m[5], m[9], m[13], m[2], m[6], m[10], m[14], m[3], m[7], m[11],
                   m[15]);
}

Matrix4 Matrix4::Inverse() const
{
    const float a00 = m[0], a01 = m[1], a02 = m[2], a03 = m[3];
    const float a10 = m[4], a11 = m[5], a12 = m[6], a13 = m[7];
    const float a20 = m[8], a21 = m[9], a22 = m[10], a23 = m[11];
    const float a30 = m[12], a31 = m[13], a32 = m[14], a33 = m[15];

    // 2x2 minors of the top two rows (s) and of the bottom two rows (c);
    // every cofactor and the determinant are sums of their products.
    const float s0 = a00 * a11 - a10 * a01;
    const float s1 = a00 * a12 - a10 * a02;
    const float s2 = a00 * a13 - a10 * a03;
    const float s3 = a01 * a12 - a11 * a02;
    const float s4 = a01 * a13 - a11 * a03;
    const float s5 = a02 * a13 - a12 * a03;
    // Indices 0 to 5 stand for the column pairs 01, 02, 03, 12, 13 and 23, in s and c alike.
    const float c5 = a22 * a33 - a32 * a23;
    const float c4 = a21 * a33 - a31 * a23;
    const float c3 = a21 * a32 - a31 * a22;
    const float c2 = a20 * a33 - a30 * a23;
    const float c1 = a20 * a32 - a30 * a22;
    const float c0 = a20 * a31 - a30 * a21;

    // Each s meets the c of the two remaining columns, so the indices in a product add up to 5.
    // For diag(2, 2, 2, 1) only s0 = 4 and c5 = 2 count, giving 8.
    const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // Negated so that a NaN determinant returns ZERO as well, instead of spreading through all the
    // elements.
    if (!(std::fabs(det) > Math::FLOAT_EPSILON))
        return ZERO;
    const float inv = 1.0f / det;

    return Matrix4((a11 * c5 - a12 * c4 + a13 * c3) * inv, (-a01 * c5 + a02 * c4 - a03 * c3) * inv,
                   (a31 * s5 - a32 * s4 + a33 * s3) * inv, (-a21 * s5 + a22 * s4 - a23 * s3) * inv,
                   (-a10 * c5 + a12 * c2 - a13 * c1) * inv, (a00 * c5 - a02 * c2 + a03 * c1) * inv,
                   (-a30 * s5 + a32 * s2 - a33 * s1) * inv, (a20 * s5 - a22 * s2 + a23 * s1) * inv,
                   (a10 * c4 - a11 * c2 + a13 * c0) * inv, (-a00 * c4 + a01 * c2 - a03 * c0) * inv,
                   (a30 * s4 - a31 * s2 + a33 * s0) * inv, (-a20 * s4 + a21 * s2 - a23 * s0) * inv,
                   (-a10 * c3 + a11 * c1 - a12 * c0) * inv, (a00 * c3 - a01 * c1 + a02 * c0) * inv,
                   (-a30 * s3 + a31 * s1 - a32 * s0) * inv, (a20 * s3 - a21 * s1 + a22 * s0) * inv);
}
