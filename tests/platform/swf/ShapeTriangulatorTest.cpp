// Triangulation against areas worked out by hand: every fill's triangles
// must cover exactly its region, in quarter pixels (twips / 5).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/swf/RecordingHost.h"
#include "platform/swf/ShapeTriangulator.h"

namespace {

using swf::ShapeTriangulator;

double Area(const swf::Vector<FI_Vertex>& t) {
    double sum = 0;
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
        sum += std::fabs((t[i + 1].x - t[i].x) * (t[i + 2].y - t[i].y) - (t[i + 2].x - t[i].x) * (t[i + 1].y - t[i].y)) / 2;
    }
    return sum;
}

// A closed polygon of points (twips) with fill1 on the right as drawn.
void Polygon(ShapeTriangulator& t, std::initializer_list<std::pair<double, double>> points, uint32_t fill0,
             uint32_t fill1) {
    std::vector<std::pair<double, double>> p(points);
    for (std::size_t i = 0; i < p.size(); ++i) {
        const auto& a = p[i];
        const auto& b = p[(i + 1) % p.size()];
        t.AddLine(a.first, a.second, b.first, b.second, fill0, fill1);
    }
}

// Two 100 x 100 squares, fill 1 left and fill 2 right, sharing the edge
// x = 100, drawn downwards with fill 1 (the left square) on its right.
void SquaresSharingAnEdge(ShapeTriangulator& t) {
    t.AddLine(0, 0, 100, 0, 0, 1);
    t.AddLine(100, 0, 200, 0, 0, 2);
    t.AddLine(200, 0, 200, 100, 0, 2);
    t.AddLine(200, 100, 100, 100, 0, 2);
    t.AddLine(100, 100, 0, 100, 0, 1);
    t.AddLine(0, 100, 0, 0, 0, 1);
    t.AddLine(100, 0, 100, 100, 2, 1);
}

struct Case {
    const char* what;
    std::function<void(ShapeTriangulator&)> edges;
    uint32_t fill;
    bool ok;
    double area;  // quarter pixels squared
    std::size_t vertices;
};

TEST(ShapeTriangulatorTest, FillsCoverTheirHandComputedAreas) {
    swf::RecordingHost host;
    const std::vector<Case> cases = {
        // 100 x 50 twips = 20 x 10 quarter pixels.
        {"rectangle", [](auto& t) { Polygon(t, {{100, 50}, {0, 50}, {0, 0}, {100, 0}}, 0, 1); }, 1, true, 200, 6},
        {"rectangle as fill 0", [](auto& t) { Polygon(t, {{0, 0}, {0, 50}, {100, 50}, {100, 0}}, 1, 0); }, 1, true, 200,
         6},
        // L: 400 x 400 less the 200 x 200 corner = 120000 twips^2 = 4800.
        {"L",
         [](auto& t) { Polygon(t, {{0, 0}, {400, 0}, {400, 200}, {200, 200}, {200, 400}, {0, 400}}, 0, 1); },
         1, true, 4800, 12},
        // 500 square with a 100 square hole: 250000 - 10000 = 240000 twips^2 = 9600.
        {"hole",
         [](auto& t) {
             Polygon(t, {{0, 0}, {500, 0}, {500, 500}, {0, 500}}, 0, 1);
             Polygon(t, {{200, 200}, {200, 300}, {300, 300}, {300, 200}}, 0, 1);
         },
         1, true, 9600, 0},
        // Two rectangles sharing the edge x = 100: each keeps its own area.
        {"shared edge left", SquaresSharingAnEdge, 1, true, 400, 6},
        {"shared edge right", SquaresSharingAnEdge, 2, true, 400, 6},
        {"open loop", [](auto& t) { t.AddLine(0, 0, 100, 0, 0, 1), t.AddLine(100, 0, 100, 100, 0, 1); }, 1, false, 0,
         0},
        {"no edges of that fill", [](auto& t) { Polygon(t, {{100, 50}, {0, 50}, {0, 0}, {100, 0}}, 0, 1); }, 2, true,
         0, 0},
    };
    for (const Case& c : cases) {
        ShapeTriangulator t(&host);
        c.edges(t);
        swf::Vector<FI_Vertex> out{swf::Allocator<FI_Vertex>(&host)};
        EXPECT_EQ(t.Triangulate(c.fill, 4096, out), c.ok) << c.what;
        EXPECT_NEAR(Area(out), c.area, 1e-6) << c.what;
        if (c.vertices != 0) {
            EXPECT_EQ(out.size(), c.vertices) << c.what;
        }
        EXPECT_EQ(out.size() % 3, 0u) << c.what;
    }
}

// One triangulator asked fill after fill, as a shape's definition does, and
// given more edges after the first answers: each fill gets its own edges.
TEST(ShapeTriangulatorTest, FillAfterFillEachFindsItsOwnEdges) {
    swf::RecordingHost host;
    ShapeTriangulator t(&host);
    SquaresSharingAnEdge(t);
    swf::Vector<FI_Vertex> out{swf::Allocator<FI_Vertex>(&host)};
    for (const uint32_t fill : {2u, 1u, 3u, 2u}) {
        EXPECT_TRUE(t.Triangulate(fill, 4096, out)) << fill;
        EXPECT_NEAR(Area(out), fill == 3 ? 0 : 400, 1e-6) << fill;
    }
    // A 300 x 100 fill 3 beside them, drawn after: 1200 quarter pixels^2.
    Polygon(t, {{200, 0}, {500, 0}, {500, 100}, {200, 100}}, 3, 0);
    for (const uint32_t fill : {3u, 1u, 2u}) {
        EXPECT_TRUE(t.Triangulate(fill, 4096, out)) << fill;
        EXPECT_NEAR(Area(out), fill == 3 ? 1200 : 400, 1e-6) << fill;
        EXPECT_EQ(out.size(), 6u) << fill;
    }
}

TEST(ShapeTriangulatorTest, CurveFlattensInsideItsHull) {
    swf::RecordingHost host;
    // The chord from (0,0) to (400,0) and a curve with its control point at
    // (200,200): the parabola's segment is 2/3 of the control triangle,
    // 2/3 x 400 x 200 / 2 = 26666.7 twips^2. The curve strays 100 twips from
    // its chord, so it flattens into ceil(sqrt(100 / 5)) = 5 lines, which
    // cover 1 - 1/5^2 of the segment: 25600 twips^2 = 1024 quarter pixels^2.
    ShapeTriangulator t(&host);
    t.AddCurve(0, 0, 200, 200, 400, 0, 1, 0);
    t.AddLine(400, 0, 0, 0, 1, 0);
    swf::Vector<FI_Vertex> out{swf::Allocator<FI_Vertex>(&host)};
    ASSERT_TRUE(t.Triangulate(1, 4096, out));
    EXPECT_NEAR(Area(out), 1024, 1e-3);
    EXPECT_GT(out.size(), 6u);
}

TEST(ShapeTriangulatorTest, FillOverTheVertexLimitDrawsNothing) {
    swf::RecordingHost host;
    ShapeTriangulator t(&host);
    const int n = 5000;
    for (int i = 0; i < n; ++i) {
        const double a0 = 2 * M_PI * i / n, a1 = 2 * M_PI * (i + 1) / n;
        t.AddLine(std::round(1e5 * std::cos(a0)), std::round(1e5 * std::sin(a0)), std::round(1e5 * std::cos(a1)),
                  std::round(1e5 * std::sin(a1)), 0, 1);
    }
    swf::Vector<FI_Vertex> out{swf::Allocator<FI_Vertex>(&host)};
    EXPECT_FALSE(t.Triangulate(1, 4096, out));
    EXPECT_TRUE(out.empty());
}

}  // namespace

namespace {

bool Inside(const FI_Vertex& a, const FI_Vertex& b, const FI_Vertex& c, double x, double y) {
    const double d1 = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
    const double d2 = (c.x - b.x) * (y - b.y) - (c.y - b.y) * (x - b.x);
    const double d3 = (a.x - c.x) * (y - c.y) - (a.y - c.y) * (x - c.x);
    return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
}

// The hole's bridge must go to an outline vertex its rightmost point sees.
// Notches from the top and the bottom hide both ends of the right edge the
// ray from the hole meets: the bridge goes to a notch corner instead, and the
// triangles cover the region once, nothing of the notches or the hole.
TEST(ShapeTriangulatorTest, HoleBridgesToAVertexItSees) {
    swf::RecordingHost host;
    ShapeTriangulator t(&host);
    Polygon(t,
            {{0, 0}, {600, 0}, {600, 400}, {700, 400}, {700, 0}, {1000, 0}, {1000, 1000}, {700, 1000}, {700, 600},
             {600, 600}, {600, 1000}, {0, 1000}},
            0, 1);
    Polygon(t, {{200, 500}, {250, 550}, {300, 500}, {250, 450}}, 0, 1);
    swf::Vector<FI_Vertex> out{swf::Allocator<FI_Vertex>(&host)};
    ASSERT_TRUE(t.Triangulate(1, 4096, out));
    // 1000^2 - 2 x 100 x 400 - the diamond's 100 x 100 / 2 = 915000 twips^2.
    EXPECT_NEAR(Area(out), 915000.0 / 25, 1e-6);
    // Points off every edge (quarter pixels = twips / 5), each covered once inside, never outside.
    for (double x = 3.17; x < 200; x += 6.71) {
        for (double y = 2.93; y < 200; y += 6.73) {
            const double tx = x * 5, ty = y * 5;
            const bool notch = tx > 600 && tx < 700 && (ty < 400 || ty > 600);
            const bool hole = std::fabs(tx - 250) + std::fabs(ty - 500) < 50;
            int covered = 0;
            for (std::size_t i = 0; i + 2 < out.size(); i += 3) {
                covered += Inside(out[i], out[i + 1], out[i + 2], x, y);
            }
            EXPECT_EQ(covered, notch || hole ? 0 : 1) << tx << "," << ty;
        }
    }
}

}  // namespace
