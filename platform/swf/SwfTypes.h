#pragma once
// Geometry and colour records of the movie format. Coordinates are twips
// (1/20 pixel); matrices map a child's twips to its parent's.
#include <cstdint>

namespace swf {

struct Rect {
    int32_t xMin = 0, xMax = 0, yMin = 0, yMax = 0;
};

struct Matrix {
    float a = 1, b = 0, c = 0, d = 1;  // x' = a x + c y + tx, y' = b x + d y + ty
    float tx = 0, ty = 0;

    Matrix Then(const Matrix& parent) const {  // parent × this
        Matrix m;
        m.a = parent.a * a + parent.c * b;
        m.b = parent.b * a + parent.d * b;
        m.c = parent.a * c + parent.c * d;
        m.d = parent.b * c + parent.d * d;
        m.tx = parent.a * tx + parent.c * ty + parent.tx;
        m.ty = parent.b * tx + parent.d * ty + parent.ty;
        return m;
    }
    // False for a singular matrix (then the result is the identity).
    bool Invert(Matrix& out) const {
        const double det = double(a) * d - double(b) * c;
        if (det == 0) {
            out = Matrix();
            return false;
        }
        out.a = float(d / det);
        out.b = float(-b / det);
        out.c = float(-c / det);
        out.d = float(a / det);
        out.tx = float(-(out.a * double(tx) + out.c * double(ty)));
        out.ty = float(-(out.b * double(tx) + out.d * double(ty)));
        return true;
    }
};

// Multipliers in 8.8 (256 = 1), offsets in colour units; channels r, g, b, a.
struct CXForm {
    int16_t mul[4] = {256, 256, 256, 256};
    int16_t add[4] = {0, 0, 0, 0};

    CXForm Then(const CXForm& parent) const {
        CXForm out;
        for (int i = 0; i < 4; ++i) {
            const int32_t m = (int32_t(parent.mul[i]) * mul[i]) >> 8;
            const int32_t o = ((int32_t(parent.mul[i]) * add[i]) >> 8) + parent.add[i];
            out.mul[i] = int16_t(m < -32768 ? -32768 : m > 32767 ? 32767 : m);
            out.add[i] = int16_t(o < -32768 ? -32768 : o > 32767 ? 32767 : o);
        }
        return out;
    }
};

struct RGBA {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

}  // namespace swf
