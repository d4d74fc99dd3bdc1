#pragma once
// Triangle rasteriser and per-pixel pipeline over the embedded frame buffer.
//
// Triangles are queued with the state snapshot they were drawn with and run
// at Flush, spread over worker threads by interleaved bands of rows. Each row
// belongs to one thread and sees the triangles in submission order, so the
// result does not depend on the number of threads.
#include "platform/gx/GXContext.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace gxi {

constexpr u32 kMaxAttr = 4 + 4 + 3 * kMaxTexGens;  // colour0, colour1, (s, t, q) per coordinate

// A vertex in screen space; attr holds attribute * invW (perspective-correct).
struct ScreenVertex {
    f32 x, y;     // pixels
    f64 z;        // depth, 0 .. 16777215
    f32 invW;
    f32 attr[kMaxAttr];
};

struct PixMetrics {
    u32 topIn = 0, topOut = 0, bottomIn = 0, bottomOut = 0, clearIn = 0, copyClocks = 0;
};

class Rasterizer {
public:
    Rasterizer();
    ~Rasterizer();
    Rasterizer(const Rasterizer&) = delete;
    Rasterizer& operator=(const Rasterizer&) = delete;

    // The state following triangles are drawn with.
    void SetState(const RasterState& state);
    bool HasState() const { return !states_.empty(); }
    // Draws a triangle of either winding (culling is the caller's job).
    void DrawTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c);
    // Runs every queued triangle.
    void Flush();
    void Reset();

    u32* Color() { return color_.data(); }
    u32* Depth() { return depth_.data(); }
    PixMetrics& Metrics() { return metrics_; }
    void SetWorkerCount(u32 count);

    // Stores a colour the way the pixel format keeps it (quantised, alpha 255 without alpha).
    static u32 QuantizeColor(u32 rgba, u32 pixelFmt);
    static u32 QuantizeDepth(u32 z, u32 pixelFmt);

private:
    struct Tri {
        u32 state;
        s32 minX, minY, maxX, maxY;  // inclusive pixel bounds
        s64 e[3];                    // edge values at pixel centre (minX, minY)
        s64 stepX[3], stepY[3];
        f64 zA, zB, zC;              // z = zA * px + zB * py + zC at pixel centres
        f32 refX, refY;              // plane origin
        u32 planes;                  // index into planes_: invW then attributes, 3 floats each
    };
    void RunBands(u32 worker, u32 workers);
    void ShadeRow(const Tri& t, const RasterState& s, s32 y, s32 x0, s32 x1, s64 e0, s64 e1,
                  s64 e2, PixMetrics& m);
    void StartThreads(u32 count);
    void StopThreads();

    std::vector<u32> color_;
    std::vector<u32> depth_;
    std::vector<std::unique_ptr<RasterState>> states_;
    std::vector<Tri> tris_;
    std::vector<f32> planes_;
    PixMetrics metrics_;

    u32 workerCount_ = 0;  // 0 = not decided yet
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    u64 jobGeneration_ = 0;
    u32 pending_ = 0;
    bool quit_ = false;
    std::vector<PixMetrics> workerMetrics_;
};

}  // namespace gxi
