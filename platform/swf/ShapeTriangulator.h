#pragma once
// Turns a shape's edge records into triangle lists, one per fill style. Each
// fill collects its edges (fill 1 on the edge's right as drawn, fill 0 on its
// left, reversed), joins them into closed loops, bridges holes into the loop
// around them and clips ears. A fill with an open loop or over the vertex
// limit gets no triangles. A four-corner loop A B C D gives A B C, C D A.
#include <cstddef>
#include <cstdint>

#include "platform/swf/FI.h"
#include "platform/swf/SwfMemory.h"

namespace swf {

struct ShapeEdge {
    double x0, y0, x1, y1;  // twips
    uint32_t fill0, fill1;  // 1-based fill style indices, 0 for none
};

class ShapeTriangulator {
public:
    explicit ShapeTriangulator(void* context)
        : context_(context), edges_(Allocator<ShapeEdge>(context)), byFill_(Allocator<uint64_t>(context)) {}

    void AddLine(double x0, double y0, double x1, double y1, uint32_t fill0, uint32_t fill1);
    // A quadratic curve, flattened to lines within about a quarter pixel.
    void AddCurve(double x0, double y0, double cx, double cy, double x1, double y1, uint32_t fill0,
                  uint32_t fill1);

    // Triangles of fill style `fill` in quarter pixels; false (and nothing)
    // for an open loop or more than maxVertices loop vertices. The first call
    // sorts the edges by fill once: each fill then costs its own edges only.
    bool Triangulate(uint32_t fill, std::size_t maxVertices, Vector<FI_Vertex>& out) const;

private:
    void* context_;
    Vector<ShapeEdge> edges_;
    // (fill << 32 | edge index) for each side of each boundary edge, sorted;
    // made by the first Triangulate after the last edge was added.
    mutable Vector<uint64_t> byFill_;
    mutable bool indexed_ = false;
};

}  // namespace swf
