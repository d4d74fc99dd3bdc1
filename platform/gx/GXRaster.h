#pragma once
// Triangle rasteriser and per-pixel pipeline over the embedded frame buffer.
//
// Triangles are queued with the state snapshot they were drawn with and run
// at Flush (or in batches while more are queued), spread over worker threads
// by bands of rows taken from a shared counter. Each band is drawn by one
// thread and sees its triangles in submission order, so the result does not
// depend on the number of threads. Triangles are set up once, in chunks that
// list them per band; big draws fill their chunks on the workers (see
// DrawParallel), so the calling thread only hands chunks over. States that
// fit it are shaded by ShadeRowsFast (GXRasterFast.cpp), others by ShadeRow.
#include "platform/gx/GXContext.h"

#include "platform/gx/GXWorkers.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace gxi {

constexpr u32 kMaxAttr = 4 + 4 + 3 * kMaxTexGens;  // colour0, colour1, (s, t, q) per coordinate
// Floats per plane group: A[4], B[4], C[4] for four attributes, value = C + A * dx + B * dy.
constexpr u32 kPlaneGroup = 12;

// Switches the specialised pixel path (on by default); both give the same pixels.
void SetFastPixelPath(bool on);
bool FastPixelPath();
// Works out state.fast from the rest of the state.
void PlanFastPath(RasterState& state);
// Lets the fast path shade four pixels per register where the processor has
// AVX2 (on by default); the pixels are the same either way.
void SetWideShading(bool on);
// Whether the wide path is on and the processor has it.
bool WideShading();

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
    // Fills in the fields the rasteriser works out from the rest of the state.
    static void WorkOut(RasterState& state);
    bool HasState() const { return !batch_.states.empty(); }
    // Draws a triangle of either winding (culling is the caller's job).
    void DrawTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c);

    // A run of triangles set up together with one state, bands of rows
    // listing its triangles in order. Draws with many triangles fill several
    // at once on the workers (TakeChunks, AddTriangle and Bin on any thread),
    // then hand them over in drawing order (AppendChunks).
    struct Chunk;
    // n empty chunks for the current state (which must exist).
    Chunk* const* TakeChunks(u32 n);
    static void AddTriangle(Chunk& chunk, const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c);
    // Sorts the chunk's triangles by band; after the last AddTriangle.
    static void Bin(Chunk& chunk);
    // Queues the chunks TakeChunks(n) gave, binned, in order.
    void AppendChunks(u32 n);

    // A rectangle written in drawing order, between the triangles queued
    // before and after it (a copy's clear): colour bits under mask, depth
    // when depth, written as pixel format fmt keeps them.
    struct Fill {
        u32 l = 0, t = 0, w = 0, h = 0;
        u32 color = 0, mask = 0;
        bool depth = false;
        u32 z = 0;
        u32 fmt = GX_PF_RGB8_Z24;
    };
    void QueueFill(const Fill& f);

    // The state triangles are drawn with now (null before the first SetState).
    const RasterState* CurrentState() const { return batch_.states.empty() ? nullptr : batch_.states.back().get(); }
    // Threads RunParallel uses (the caller included).
    u32 WorkerCount();
    // Runs every queued triangle.
    void Flush();
    void Reset();

    // The colour buffer with everything queued drawn and every pending
    // reinterpretation done (calling thread); the caller may write any word.
    u32* Color();
    // The rectangle of w x h pixels at (l, t) made current for reading (the
    // rest may still wait); the whole buffer is returned.
    const u32* ColorRect(u32 l, u32 t, u32 w, u32 h) {
        SettleRect(l, t, w, h, false);
        return color_.data();
    }
    // The buffer as it lies, for pixels made current by SettleRect.
    u32* ColorData() { return color_.data(); }
    // Makes the rectangle current; write: it is then written under pixel format fmt.
    void SettleRect(u32 l, u32 t, u32 w, u32 h, bool write, u32 fmt = GX_PF_RGB8_Z24);
    // A pixel-format change from one format to another: the words are read
    // anew as the new format's bits (RGB8 <-> RGBA6; RGB565 keeps them).
    // Queued with the drawing like a triangle; each band's tiles (kTileCols
    // columns of its rows) then keep it pending until the tile is next drawn,
    // copied or read, so that a switch and back costs only the tiles drawn in between.
    void Reinterpret(u32 from, u32 to);
    u32* Depth() { return depth_.data(); }
    PixMetrics& Metrics() { return metrics_; }
    void SetWorkerCount(u32 count);
    // Runs job(worker, workers) on every worker thread and the caller, and
    // returns when all are done. Jobs split their work by the worker index.
    template <typename F>
    void RunParallel(const F& job) {
        RunJob([](void* f, u32 w, u32 n) { (*static_cast<const F*>(f))(w, n); }, const_cast<F*>(&job), true);
    }
    // For jobs that take their work from a shared counter, so that any one
    // thread may do all of it: returns once the caller's own call and every
    // call a worker started have returned. Workers the host has not run by
    // then skip the job instead of holding the caller up. A batch in flight
    // is finished alongside, so the job must not touch it. workers: as many
    // threads as the work is worth, the caller included (0 = all; the others
    // are not woken), e.g. WorkersFor(work, per).
    template <typename F>
    void RunShared(const F& job, u32 workers = 0) {
        RunJob([](void* f, u32 w, u32 n) { (*static_cast<const F*>(f))(w, n); }, const_cast<F*>(&job), false,
               workers);
    }
    // Threads for work units when each thread is worth per of them: 1 up to WorkerCount().
    u32 WorkersFor(u64 work, u64 per);

    // Stores a colour the way the pixel format keeps it (quantised, alpha 255 without alpha).
    static u32 QuantizeColor(u32 rgba, u32 pixelFmt) {
        if (pixelFmt == GX_PF_RGB565_Z16) {
            const u32 r = rgba & 0xF8, g = (rgba >> 8) & 0xFC, b = (rgba >> 16) & 0xF8;
            return (r | (r >> 5)) | (g | (g >> 6)) << 8 | (b | (b >> 5)) << 16 | 0xFF000000u;
        }
        if (pixelFmt == GX_PF_RGBA6_Z24) {
            const u32 v = rgba & 0xFCFCFCFCu;
            return v | ((v >> 6) & 0x03030303u);
        }
        return (rgba & 0x00FFFFFFu) | 0xFF000000u;
    }
    static u32 QuantizeDepth(u32 z, u32 pixelFmt) {
        return pixelFmt == GX_PF_RGB565_Z16 ? (z & 0xFFFF00u) : (z & 0xFFFFFFu);
    }

    // A triangle set up for drawing.
    struct Tri {
        u32 state;
        s32 minX, minY, maxX, maxY;  // inclusive pixel bounds
        s64 e[3];                    // edge values at pixel centre (minX, minY)
        s64 stepX[3], stepY[3];
        f64 zA, zB, zC;              // z = zA * px + zB * py + zC at pixel centres
        f32 refX, refY;              // plane origin
        u32 planes;                  // first float of its plane groups (see kPlaneGroup) in the planes passed along
    };

    // 480 rows make 40 bands: whole rounds for 4 and 8 threads on full-screen work.
    static constexpr s32 kBandRows = 12;
    static constexpr u32 kMaxBands = (kEfbHeight + kBandRows - 1) / kBandRows;

private:
    // The batch's states and chunks are the stand-in's working memory (a
    // state per draw that changed one, kept until the batch is drawn): host
    // memory, never the game's heaps.
    using StateList = HostVector<HostUniquePtr<RasterState>>;
    struct Batch {
        StateList states;
        HostVector<Chunk*> chunks;  // in drawing order
        Chunk* open = nullptr;       // the last chunk while DrawTriangle still adds to it
        u64 tris = 0;
        u64 pixels = 0;              // bounding-box pixels of the queued triangles
    };
    // A flushed batch gets a thread per this many pixels (bounding boxes,
    // each triangle counted as kTriPixels more for its set-up): waking a
    // thread costs about what it shades of that in the meantime.
    static constexpr u64 kWorkerPixels = 32 * 1024;
    static constexpr u64 kTriPixels = 64;
    // ... and handed to the workers early (while drawing goes on) from this
    // many: about four full-screen layers, so that a kicked batch covers the
    // screen and keeps every thread busy.
    static constexpr u64 kKickPixels = 4 * 640 * 480;
    static constexpr u64 kKickTris = 512;
    // Returns b's chunks to the store and empties it (its states stay).
    void ClearTris(Batch& b);
    // An empty chunk for the current state, from the store.
    Chunk* NewChunk();
    // Bins the chunk DrawTriangle adds to, if any.
    void CloseOpen();
    // Counts n more triangles of pix pixels, handing the batch over when it is big.
    void Count(u64 n, u64 pix);
    // Draws bands of b until none is left untaken; worker picks the slot for the counts.
    void RunBands(const Batch& b, u32 worker, u32 workers);
    // The caller's share of a batch in flight: bands nobody has started (counts in the last slot).
    void HelpBands(const Batch& b);
    // One band of b; fetchAhead when other threads set its triangles up.
    void DrawBand(const Batch& b, u32 band, bool fetchAhead, PixMetrics& m);
    // The rows of a fill inside band.
    void FillBand(const Fill& f, u32 band);
    // A queued pixel-format change (kToRgba6 or kToRgb8) reaching band.
    void ReinterpretBand(u32 band, u8 op);
    static void AddMetrics(PixMetrics& to, const PixMetrics& m);
    void ShadeBand(const Tri& t, const RasterState& s, const f32* planes, s32 band, PixMetrics& m);
    // Marks every band as not taken (before a batch is drawn).
    void ResetBands();
    void ShadeRow(const Tri& t, const RasterState& s, const f32* planes, s32 y, s32 x0, s32 x1,
                  s64 e0, s64 e1, s64 e2, PixMetrics& m);
    // Rows y0..y1 of a triangle; e0..e2 are the edge values at (minX, y0).
    void ShadeRowsFast(const Tri& t, const RasterState& s, const f32* planes, s32 y0, s32 y1,
                       s64 e0, s64 e1, s64 e2, PixMetrics& m);
    // Hands the current batch to the worker threads and goes on collecting
    // the next one (the caller keeps setting up triangles).
    void Kick();
    void WaitInFlight();
    void CollectMetrics();
    void EnsureThreads();
    void RunJob(void (*fn)(void*, u32, u32), void* ctx, bool everyone, u32 workers = 0);
    // Applies the pending reinterpretations of the band's tiles in mask.
    void SettleTiles(u32 band, u32 mask);
    // Before a draw of columns x0 .. x1 (inclusive) of the band under pixel
    // format fmt: settles their tiles and marks them written in fmt.
    void SettleForDraw(u32 band, s32 x0, s32 x1, u32 fmt) {
        const u32 m = TileMask(u32(std::max(x0, 0)), u32(std::min(x1, s32(kEfbWidth) - 1)) + 1);
        if (pendingMask_[band] & m) SettleTiles(band, m);
        if (fmt != GX_PF_RGB8_Z24) alphaFull_[band] &= ~m;
        if (fmt != GX_PF_RGBA6_Z24) sixBit_[band] &= ~m;
    }
    // The tiles holding columns x0 .. x1 - 1 (x0 < x1 <= kEfbWidth), a bit each.
    static u32 TileMask(u32 x0, u32 x1) {
        const u32 first = x0 / kTileCols, end = (x1 + kTileCols - 1) / kTileCols;
        return (end - first >= 32 ? ~0u : ((1u << (end - first)) - 1)) << first;
    }

    // Per tile, the reinterpretations not yet done, in order (kToRgba6:
    // RGB8's bits read as RGBA6, kToRgb8 the other way), and, a bit per tile
    // of each band, what every word of the tile was before them: alpha 255
    // (then RGB8 -> RGBA6 -> RGB8 gives the words back), or each byte a
    // six-bit field widened (RGBA6 -> RGB8 -> RGBA6 does). A tile's words are
    // not written while it has pending reinterpretations.
    static constexpr u32 kTileCols = 32;
    static constexpr u32 kTiles = kEfbWidth / kTileCols;
    static_assert(kEfbWidth % kTileCols == 0 && kTiles <= 32, "tiles fit a mask");
    enum : u8 { kToRgba6 = 1, kToRgb8 = 2 };
    u8 pending_[kMaxBands][kTiles][2] = {};
    u8 pendingCount_[kMaxBands][kTiles] = {};
    u32 pendingMask_[kMaxBands] = {};  // tiles with pending reinterpretations
    u32 alphaFull_[kMaxBands] = {};
    u32 sixBit_[kMaxBands] = {};

    HostVector<u32> color_;
    HostVector<u32> depth_;
    Batch batch_;     // being collected
    Batch inFlight_;  // being drawn by the workers while batch_ fills
    bool flying_ = false;
    PixMetrics metrics_;

    HostVector<HostUniquePtr<Chunk>> chunkStore_;
    HostVector<Chunk*> freeChunks_;
    HostVector<Chunk*> taken_;  // TakeChunks' chunks until AppendChunks

    u32 workerCount_ = 0;  // 0 = not decided yet
    WorkerPool pool_;
    std::vector<PixMetrics> workerMetrics_;
    std::atomic<u8> bandTaken_[kMaxBands] = {};  // per band of the batch being drawn
    std::atomic<u32> bandsLeft_{0};              // bands of the batch in flight not finished yet
};

// Triangles of one state, set up, with their bands (see Rasterizer::TakeChunks).
struct Rasterizer::Chunk {
    const RasterState* state = nullptr;
    bool shared = false;      // filled and drawn by several threads (AddTriangle claims lines ahead)
    // A step drawn in its place instead of triangles (bands firstBand .. lastBand, no bins):
    bool isFill = false;      // the fill
    u8 reinterpret = 0;       // a pixel-format change (kToRgba6, kToRgb8), for every band
    Fill fill;
    HostVector<Tri> tris;
    HostVector<f32> planes;  // the triangles' plane groups, planeEnd floats of them used
    u32 planeEnd = 0;
    u64 pixels = 0;           // bounding-box pixels
    u32 firstBand = 0, lastBand = 0;
    HostVector<u32> binStart;  // band firstBand + i lists binned[binStart[i] .. binStart[i + 1])
    HostVector<u32> binned;    // triangle indices
};

// A copy of s.fast into out whose stages sampled by their level of detail
// read one level with one filter where the triangle t (its planes at P) has
// the same level of detail on every pixel (1 / w flat); false, out
// untouched, where no stage does.
bool PlanConstantLod(const Rasterizer::Tri& t, const RasterState& s, const f32* P, FastPlan& out);

}  // namespace gxi
