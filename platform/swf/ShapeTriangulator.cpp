/*
 * Collects filled shape edges in twips and turns one fill's outline at a time into a triangle
 * list. AddLine and AddCurve only append to edges_ and mark the index stale; Triangulate, though
 * const, rebuilds the mutable byFill_ index when needed, so concurrent calls need the caller's
 * lock. From there data runs from directed edges to loops, whose signed area tells outlines from
 * holes, then through Bridge, which makes an outline and its holes one polygon, to ClipEars.
 * Points are joined and compared by exact equality, so adjoining edges must share identical
 * coordinates.
 */
#include "platform/swf/ShapeTriangulator.h"

#include <algorithm>
#include <cmath>

namespace swf {

namespace {

struct Point {
    double x, y;
    bool operator==(const Point& o) const { return x == o.x && y == o.y; }
};

// Its sign gives the direction of the turn at b and agrees with Area: (0,0), (10,0), (10,10) gives
// 10 * 10 - 0 * 0 = 100, a positive turn. Zero means the three points lie on one line.
double Cross(const Point& a, const Point& b, const Point& c) {
    return (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
}

// Shoelace sum, positive for loops that run clockwise with y pointing down: (0,0), (10,0),
// (10,10), (0,10) sums to 200 and gives 100. Triangulate relies on this sign to tell outlines from
// holes.
double Area(const Vector<Point>& loop) {
    double sum = 0;
    for (std::size_t i = 0; i < loop.size(); ++i) {
        const Point& p = loop[i];
        const Point& q = loop[(i + 1) % loop.size()];
        sum += p.x * q.y - q.x * p.y;
    }
    return sum / 2;
}

// Even-odd test: each edge crossed to the right of p flips the answer. Comparing with > at both
// ends counts a vertex shared by two edges once and rules out horizontal edges before the division
// by b.y - a.y.
bool Inside(const Vector<Point>& loop, const Point& p) {
    bool in = false;
    for (std::size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++) {
        const Point& a = loop[i];
        const Point& b = loop[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
            in = !in;
        }
    }
    return in;
}

// p strictly inside or on the triangle a b c of orientation sign.
bool InTriangle(const Point& p, const Point& a, const Point& b, const Point& c, double sign) {
    return sign * Cross(a, b, p) >= 0 && sign * Cross(b, c, p) >= 0 && sign * Cross(c, a, p) >= 0;
}

// Splices hole into outer at a vertex of outer that sees the hole's rightmost vertex.
void Bridge(Vector<Point>& outer, const Vector<Point>& hole, void* context) {
    std::size_t m = 0;
    for (std::size_t i = 1; i < hole.size(); ++i) {
        if (hole[i].x > hole[m].x) {
            m = i;
        }
    }
    const Point M = hole[m];
    // Nearest edge of outer hit by the ray from M towards +x.
    double bestX = INFINITY;
    std::size_t best = outer.size();
    for (std::size_t i = 0; i < outer.size(); ++i) {
        const Point& a = outer[i];
        const Point& b = outer[(i + 1) % outer.size()];
        // Horizontal edges would divide by zero below. An edge that merely touches the ray's
        // height has product 0 and stays in.
        if (a.y == b.y || (a.y - M.y) * (b.y - M.y) > 0) {
            continue;
        }
        const double x = a.x + (M.y - a.y) * (b.x - a.x) / (b.y - a.y);
        if (x >= M.x && x < bestX) {
            bestX = x;
            // The end of the edge farther right is the first candidate; the search below may
            // replace it with a vertex that hides it from M.
            best = a.x > b.x ? i : (i + 1) % outer.size();
        }
    }
    // The ray hit nothing, so no edge gives a candidate: fall back to the vertex nearest to M.
    if (best == outer.size()) {
        best = 0;
        for (std::size_t i = 1; i < outer.size(); ++i) {
            const double d = std::hypot(outer[i].x - M.x, outer[i].y - M.y);
            if (d < std::hypot(outer[best].x - M.x, outer[best].y - M.y)) {
                best = i;
            }
        }
    } else {
        // A vertex inside the triangle M, hit point, candidate would block the
        // view: take the one closest in angle to the ray.
        const Point I{bestX, M.y};
        const Point P = outer[best];
        double bestAngle = INFINITY;
        for (std::size_t i = 0; i < outer.size(); ++i) {
            const Point& v = outer[i];
            if (v == P || v.x < M.x) {
                continue;
            }
            // The triangle's orientation depends on whether P lies above or below the ray, and
            // InTriangle needs the matching sign.
            const double s = Cross(M, I, P) >= 0 ? 1 : -1;
            if (InTriangle(v, M, I, P, s)) {
                const double angle = std::atan2(std::fabs(v.y - M.y), v.x - M.x);
                if (angle < bestAngle) {
                    bestAngle = angle;
                    best = i;
                }
            }
        }
    }
    // The bridge is walked both ways, so outer[best] and the hole's vertex m each appear twice.
    // With 4 outer and 4 hole points and best = 1 the loops below add 2 + 5 + 3 = 10 points, which
    // is the reserved 4 + 4 + 2.
    Vector<Point> merged{Allocator<Point>(context)};
    merged.reserve(outer.size() + hole.size() + 2);
    for (std::size_t i = 0; i <= best; ++i) {
        merged.push_back(outer[i]);
    }
    for (std::size_t k = 0; k <= hole.size(); ++k) {
        merged.push_back(hole[(m + k) % hole.size()]);
    }
    for (std::size_t i = best; i < outer.size(); ++i) {
        merged.push_back(outer[i]);
    }
    outer.swap(merged);
}

// Repeatedly cuts off a corner whose triangle holds no other vertex, until three vertices are
// left. The sign is 1 for a loop of positive area and -1 for a negative one, which makes turn
// positive at convex corners either way. Triangles are appended, so several polygons can share
// out.
void ClipEars(const Vector<Point>& poly, double sign, Vector<FI_Vertex>& out, void* context) {
    const std::size_t n = poly.size();
    if (n < 3) {
        return;
    }
    // A circular doubly linked list over the indices: removing a vertex relinks its two neighbours
    // and poly itself stays unchanged.
    Vector<uint32_t> next{Allocator<uint32_t>(context)}, prev{Allocator<uint32_t>(context)};
    next.resize(n);
    prev.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        next[i] = uint32_t((i + 1) % n);
        prev[i] = uint32_t((i + n - 1) % n);
    }
    auto emit = [&](uint32_t a, uint32_t b, uint32_t c) {
        for (uint32_t v : {a, b, c}) {
            // Five twips make a quarter pixel, the output unit: x = 100 becomes 20.
            out.push_back(FI_Vertex{float(poly[v].x / 5.0), float(poly[v].y / 5.0)});
        }
    };
    std::size_t left = n;
    // Starting at vertex 1 fixes the output order. For a square 0 1 2 3 the first ear is 0 1 2,
    // cur moves on to 3, and the final triangle is 2 3 0.
    uint32_t cur = 1 % n;
    std::size_t misses = 0;
    // Containment tests allowed before ears are taken unchecked: bounds the
    // time of pathological fills.
    std::size_t budget = std::size_t(1) << 24;
    while (left > 3) {
        const uint32_t a = prev[cur], c = next[cur];
        const double turn = sign * Cross(poly[a], poly[cur], poly[c]);
        bool ear = turn > 0;
        if (ear && budget > 0) {
            for (uint32_t v = next[c]; v != a; v = next[v]) {
                if (budget > 0) {
                    --budget;
                }
                const Point& p = poly[v];
                // Bridging duplicates vertices, so a different index may hold the same point as a
                // corner. Counting such a twin as inside would block valid ears.
                if (p == poly[a] || p == poly[cur] || p == poly[c]) {
                    continue;
                }
                if (InTriangle(p, poly[a], poly[cur], poly[c], sign)) {
                    ear = false;
                    break;
                }
            }
        }
        const bool degenerate = turn == 0;
        // A corner on a straight line is unlinked without a triangle. When more corners in a row
        // have failed than are left, the current one is cut regardless, so the loop terminates for
        // self-crossing outlines too.
        if (ear || degenerate || misses > left) {
            if (!degenerate) {
                emit(a, cur, c);
            }
            next[a] = c;
            prev[c] = a;
            --left;
            // Steps past c rather than to it, which spreads the cuts around the polygon instead of
            // fanning them from one vertex.
            cur = next[c];
            misses = 0;
        } else {
            cur = next[cur];
            ++misses;
        }
    }
    const uint32_t a = prev[cur], c = next[cur];
    if (Cross(poly[a], poly[cur], poly[c]) != 0) {
        emit(a, cur, c);
    }
}

}  // namespace

void ShapeTriangulator::AddLine(double x0, double y0, double x1, double y1, uint32_t fill0, uint32_t fill1) {
    // Edges without a fill on either side bound nothing, and a zero-length edge would add a
    // repeated point to its loop.
    if ((fill0 == 0 && fill1 == 0) || (x0 == x1 && y0 == y1)) {
        return;
    }
    edges_.push_back(ShapeEdge{x0, y0, x1, y1, fill0, fill1});
    indexed_ = false;
}

void ShapeTriangulator::AddCurve(double x0, double y0, double cx, double cy, double x1, double y1, uint32_t fill0,
                                 uint32_t fill1) {
    // The curve strays at most |control - chord middle| / 2 from its chord.
    const double dev = std::hypot(cx - (x0 + x1) / 2, cy - (y0 + y1) / 2) / 2;
    // Splitting into n equal steps divides the deviation by n squared, so this n keeps it within 5
    // twips: dev = 80 gives sqrt(16) = 4 steps that stray 80 / 16 = 5 each. A straight curve gives
    // 0 and is raised to 1; above 32 steps the cap wins over the tolerance.
    int steps = int(std::ceil(std::sqrt(dev / 5.0)));
    steps = std::clamp(steps, 1, 32);
    double px = x0, py = y0;
    for (int i = 1; i <= steps; ++i) {
        const double t = double(i) / steps;
        const double u = 1 - t;
        double qx = u * u * x0 + 2 * u * t * cx + t * t * x1;
        double qy = u * u * y0 + 2 * u * t * cy + t * t * y1;
        // The end is copied, not computed, because the next edge must start at exactly this point
        // for the loop to close.
        if (i == steps) {
            qx = x1;
            qy = y1;
        }
        AddLine(px, py, qx, qy, fill0, fill1);
        px = qx;
        py = qy;
    }
}

bool ShapeTriangulator::Triangulate(uint32_t fill, std::size_t maxVertices, Vector<FI_Vertex>& out) const {
    out.clear();
    struct Directed {
        Point from, to;
    };
    if (!indexed_) {
        byFill_.clear();
        for (std::size_t i = 0; i < edges_.size(); ++i) {
            const ShapeEdge& e = edges_[i];
            if (e.fill0 == e.fill1) {
                continue;  // both sides the same fill: not a boundary
            }
            // Fill in the high half, edge index in the low half: edge 5 between fills 1 and 2
            // gives 1 << 32 | 5 and 2 << 32 | 5. Sorting thus groups by fill and keeps drawing
            // order within it.
            byFill_.push_back(uint64_t(e.fill0) << 32 | i);
            byFill_.push_back(uint64_t(e.fill1) << 32 | i);
        }
        std::sort(byFill_.begin(), byFill_.end());
        indexed_ = true;
    }
    // This fill's edges in the order they were drawn.
    Vector<Directed> edges{Allocator<Directed>(context_)};
    for (auto it = std::lower_bound(byFill_.begin(), byFill_.end(), uint64_t(fill) << 32);
         it != byFill_.end() && uint32_t(*it >> 32) == fill; ++it) {
        const ShapeEdge& e = edges_[std::size_t(*it & 0xFFFFFFFFu)];
        // Reversing the edges that have the fill on their other side puts it on the same side of
        // every directed edge, so they chain head to tail.
        if (e.fill1 == fill) {
            edges.push_back(Directed{{e.x0, e.y0}, {e.x1, e.y1}});
        } else {
            edges.push_back(Directed{{e.x1, e.y1}, {e.x0, e.y0}});
        }
    }
    if (edges.empty()) {
        return true;
    }
    // Each edge contributes one loop vertex, so a fill over the limit is refused before the costly
    // work; bridging adds vertices and is checked again further down.
    if (edges.size() > maxVertices) {
        return false;
    }
    // Join edges into loops: edges sorted by start point, each taken once.
    Vector<uint32_t> order{Allocator<uint32_t>(context_)};
    order.resize(edges.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = uint32_t(i);
    }
    // The index breaks ties, which makes edges leaving the same point come out in drawing order
    // and the result repeatable.
    auto before = [&](uint32_t a, uint32_t b) {
        const Point& p = edges[a].from;
        const Point& q = edges[b].from;
        return p.x < q.x || (p.x == q.x && (p.y < q.y || (p.y == q.y && a < b)));
    };
    std::sort(order.begin(), order.end(), before);
    Vector<uint8_t> used{Allocator<uint8_t>(context_)};
    used.resize(edges.size());
    // Binary search finds the first edge leaving p, then the scan passes over those already taken.
    // Returns -1 when none is left.
    auto findFrom = [&](const Point& p) -> int64_t {
        auto it = std::lower_bound(order.begin(), order.end(), p, [&](uint32_t e, const Point& q) {
            const Point& s = edges[e].from;
            return s.x < q.x || (s.x == q.x && s.y < q.y);
        });
        for (; it != order.end() && edges[*it].from == p; ++it) {
            if (!used[*it]) {
                return *it;
            }
        }
        return -1;
    };

    struct Loop {
        Vector<Point> points;
        double area;
    };
    Vector<Loop> loops{Allocator<Loop>(context_)};
    for (uint32_t start : order) {
        if (used[start]) {
            continue;
        }
        Loop loop{Vector<Point>(Allocator<Point>(context_)), 0};
        int64_t e = start;
        const Point origin = edges[start].from;
        while (e >= 0) {
            used[std::size_t(e)] = 1;
            loop.points.push_back(edges[std::size_t(e)].from);
            const Point end = edges[std::size_t(e)].to;
            if (end == origin) {
                break;
            }
            e = findFrom(end);
            if (e < 0) {
                return false;  // open loop
            }
        }
        loop.area = Area(loop.points);
        // Fewer than three points or no area, such as a line drawn there and back, yields no
        // triangles and would confuse the split by sign.
        if (loop.points.size() >= 3 && loop.area != 0) {
            loops.push_back(std::move(loop));
        }
    }
    // Outer loops have the fill on their right (positive area); holes go
    // into the smallest outer loop around them.
    Vector<std::size_t> outerOf{Allocator<std::size_t>(context_)};
    // The value -1 marks a loop that has no outer loop around it.
    outerOf.resize(loops.size(), std::size_t(-1));
    for (std::size_t h = 0; h < loops.size(); ++h) {
        if (loops[h].area > 0) {
            continue;
        }
        double bestArea = INFINITY;
        for (std::size_t o = 0; o < loops.size(); ++o) {
            // One point of the hole stands for all of it. With outlines of area 900 and 100 both
            // around the hole, the one of 100 takes it.
            if (loops[o].area > 0 && loops[o].area < bestArea && Inside(loops[o].points, loops[h].points[0])) {
                bestArea = loops[o].area;
                outerOf[h] = o;
            }
        }
    }
    for (std::size_t o = 0; o < loops.size(); ++o) {
        const bool outer = loops[o].area > 0;
        // A negative loop with no outline around it is not dropped: it goes on to ClipEars with
        // sign -1 and is filled as a shape of its own.
        if (!outer && outerOf[o] != std::size_t(-1)) {
            continue;  // bridged into its outer loop
        }
        Vector<Point> poly = loops[o].points;
        if (outer) {
            // Holes from the rightmost inwards.
            Vector<std::size_t> holes{Allocator<std::size_t>(context_)};
            for (std::size_t h = 0; h < loops.size(); ++h) {
                if (outerOf[h] == o) {
                    holes.push_back(h);
                }
            }
            auto maxX = [&](std::size_t h) {
                double x = -INFINITY;
                for (const Point& p : loops[h].points) {
                    x = std::max(x, p.x);
                }
                return x;
            };
            // Bridge looks towards +x, so the holes further right must already be part of poly for
            // the ray to meet them.
            std::sort(holes.begin(), holes.end(), [&](std::size_t a, std::size_t b) { return maxX(a) > maxX(b); });
            for (std::size_t h : holes) {
                Bridge(poly, loops[h].points, context_);
            }
        }
        // The limit holds for each merged polygon, bridge duplicates included. Clearing out also
        // discards the triangles of earlier loops, so the caller never gets part of a fill.
        if (poly.size() > maxVertices) {
            out.clear();
            return false;
        }
        ClipEars(poly, outer ? 1.0 : -1.0, out, context_);
    }
    return true;
}

}  // namespace swf
