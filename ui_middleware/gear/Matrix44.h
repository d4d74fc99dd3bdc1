#pragma once
// A 4 x 4 float matrix, row-major with the translation in the fourth column:
// a vertex (x, y, z, 1) is transformed as the column product M v.
namespace VeskGear {

template <typename T>
struct alignas(16) Matrix44 {
    T m[4][4];

    static Matrix44 Identity() {
        Matrix44 r{};
        for (int i = 0; i < 4; ++i) r.m[i][i] = T(1);
        return r;
    }
    static Matrix44 Translation(T x, T y, T z) {
        Matrix44 r = Identity();
        r.m[0][3] = x;
        r.m[1][3] = y;
        r.m[2][3] = z;
        return r;
    }
    static Matrix44 Scale(T x, T y, T z) {
        Matrix44 r = Identity();
        r.m[0][0] = x;
        r.m[1][1] = y;
        r.m[2][2] = z;
        return r;
    }
    // this x other: other acts first on vertices.
    Matrix44 operator*(const Matrix44& other) const {
        Matrix44 r{};
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                T sum = T(0);
                for (int k = 0; k < 4; ++k) sum += m[i][k] * other.m[k][j];
                r.m[i][j] = sum;
            }
        return r;
    }
};

static_assert(sizeof(Matrix44<float>) == 64);

}  // namespace VeskGear
