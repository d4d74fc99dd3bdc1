// A texture written with its texels (GXHostWriteTexture): drawn as a decode
// of its bytes draws, the texels taken as given, and memory still checked
// on the next use after the write and after every invalidation.
#include "GXTestUtil.h"

#include <cstring>

using namespace gxtest;

namespace {

struct WriteTextureFill {
    const std::vector<u8>* bytes;
    u8* memory;
    std::vector<u32> texels;  // what fill hands the cache
    int calls = 0;
};

void WriteTextureFillNow(void* context, u32* texels) {
    auto* f = static_cast<WriteTextureFill*>(context);
    ++f->calls;
    std::memcpy(f->memory, f->bytes->data(), f->bytes->size());
    std::memcpy(texels, f->texels.data(), f->texels.size() * 4);
}

// Texels as the cache keeps them, from the stand-in's own one-texel decode.
std::vector<u32> WriteTextureDecode(const std::vector<u8>& bytes, u16 w, u16 h, GXTexFmt fmt) {
    std::vector<u32> out;
    for (u32 y = 0; y < h; ++y) {
        for (u32 x = 0; x < w; ++x) {
            const GXColor c = GXHostDecodeTexel(bytes.data(), w, h, fmt, x, y);
            out.push_back(u32(c.r) | u32(c.g) << 8 | u32(c.b) << 16 | u32(c.a) << 24);
        }
    }
    return out;
}

std::vector<u32> WriteTextureRead(u32 x0, u32 y0, u32 w, u32 h) {
    std::vector<u32> out;
    for (u32 y = y0; y < y0 + h; ++y) {
        for (u32 x = x0; x < x0 + w; ++x) {
            const GXColor c = GXHostReadEfbColor(x, y);
            out.push_back(u32(c.r) | u32(c.g) << 8 | u32(c.b) << 16);
        }
    }
    return out;
}

}  // namespace

// Stretched past both edges with bilinear filtering: the same pixels as the
// same bytes at another address, which the cache decodes from memory; with
// partial tiles, clamped, and repeating powers of two (whose rows the cache
// also keeps as texel pairs), on one drawing thread and on three.
TEST(GXHostWriteTextureTest, WrittenTextureDrawsWhatADecodeOfItsBytesDraws) {
    struct Case { GXTexFmt fmt; u16 w, h; GXTexWrapMode wrap; u32 workers; };
    const Case cases[] = {
        {GX_TF_RGBA8, 37, 22, GX_CLAMP, 1}, {GX_TF_RGBA8, 32, 16, GX_REPEAT, 3},
        {GX_TF_RGBA8, 64, 48, GX_CLAMP, 3}, {GX_TF_RGB565, 16, 8, GX_REPEAT, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fmt) + " " + std::to_string(c.w) + " x " + std::to_string(c.h));
        SetUpPixelSpace();
        GXHostSetWorkerCount(c.workers);
        const std::vector<u8> bytes = MakeTexture(c.fmt, c.w, c.h, [&](u32 x, u32 y) {
            const u32 v = (x * 37 + y * 101) ^ (x * y * 7);
            return c.fmt == GX_TF_RGBA8 ? v * 0x9E3779B1u : v * 2654435761u >> 16;
        });
        std::vector<u8> memory(bytes.size(), 0);
        WriteTextureFill fill{&bytes, memory.data(), WriteTextureDecode(bytes, c.w, c.h, c.fmt)};
        ASSERT_TRUE(GXHostWriteTexture(memory.data(), c.w, c.h, c.fmt, &WriteTextureFillNow, &fill));
        EXPECT_EQ(1, fill.calls);
        GXInvalidateTexAll();
        GXTexObj written;
        GXInitTexObj(&written, memory.data(), c.w, c.h, c.fmt, c.wrap, c.wrap, GX_FALSE);
        GXInitTexObjFilter(&written, GX_LINEAR, GX_LINEAR);
        DrawTexturedRect(written, 100, 100, 190, 170, -0.3f, -0.2f, 1.4f, 1.25f);
        GXDrawDone();
        const std::vector<u32> got = WriteTextureRead(100, 100, 90, 70);

        std::vector<u8> moved(bytes);
        GXTexObj fromMemory;
        GXInitTexObj(&fromMemory, moved.data(), c.w, c.h, c.fmt, c.wrap, c.wrap, GX_FALSE);
        GXInitTexObjFilter(&fromMemory, GX_LINEAR, GX_LINEAR);
        DrawTexturedRect(fromMemory, 100, 100, 190, 170, -0.3f, -0.2f, 1.4f, 1.25f);
        GXDrawDone();
        const std::vector<u32> want = WriteTextureRead(100, 100, 90, 70);
        EXPECT_TRUE(want == got);
        EXPECT_NE(want.front(), want[35 * 90 + 45]);  // not one colour
        GXHostSetWorkerCount(1);
    }
}

// Texels that disagree with the bytes show which the draw took: the texels
// while the memory stays as written, the bytes once memory changed (checked
// on the next use even without an invalidation) or after an invalidation.
TEST(GXHostWriteTextureTest, TexelsAreTakenUntilTheMemoryChanges) {
    const u32 blue = 0xFF0000FFu, green = 0xFF00FF00u;  // MakeTexture's a << 24 | r << 16 | g << 8 | b
    const std::vector<u8> blueBytes = MakeTexture(GX_TF_RGBA8, 8, 8, [&](u32, u32) { return blue; });
    const std::vector<u8> greenBytes = MakeTexture(GX_TF_RGBA8, 8, 8, [&](u32, u32) { return green; });
    for (const bool changedBeforeUse : {false, true}) {
        SCOPED_TRACE(changedBeforeUse ? "memory changed before the first use" : "memory as written");
        SetUpPixelSpace();
        std::vector<u8> memory(blueBytes.size(), 0);
        // Red texels for blue bytes.
        WriteTextureFill fill{&blueBytes, memory.data(), std::vector<u32>(64, 0xFF0000FFu)};
        ASSERT_TRUE(GXHostWriteTexture(memory.data(), 8, 8, GX_TF_RGBA8, &WriteTextureFillNow, &fill));
        if (changedBeforeUse) std::memcpy(memory.data(), greenBytes.data(), memory.size());
        GXTexObj obj;
        GXInitTexObj(&obj, memory.data(), 8, 8, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
        GXInitTexObjFilter(&obj, GX_NEAR, GX_NEAR);
        DrawTexturedRect(obj, 100, 100, 108, 108, 0, 0, 1, 1);
        GXDrawDone();
        if (changedBeforeUse) {
            EXPECT_RGB(GXHostReadEfbColor(103, 103), 0, 255, 0);
        } else {
            EXPECT_RGB(GXHostReadEfbColor(103, 103), 255, 0, 0);
            GXInvalidateTexAll();  // the same bytes: the texels stay
            DrawTexturedRect(obj, 100, 100, 108, 108, 0, 0, 1, 1);
            GXDrawDone();
            EXPECT_RGB(GXHostReadEfbColor(103, 103), 255, 0, 0);
        }
        // New bytes and an invalidation: the bytes.
        std::memcpy(memory.data(), (changedBeforeUse ? blueBytes : greenBytes).data(), memory.size());
        GXInvalidateTexAll();
        DrawTexturedRect(obj, 100, 100, 108, 108, 0, 0, 1, 1);
        GXDrawDone();
        EXPECT_RGB(GXHostReadEfbColor(103, 103), 0, changedBeforeUse ? 0 : 255, changedBeforeUse ? 255 : 0);
    }
}

// Written again while draws of the earlier contents still wait to be drawn
// (and again once they are drawn): each draw shows what was written before it.
TEST(GXHostWriteTextureTest, EachDrawKeepsTheTexelsWrittenBeforeIt) {
    SetUpPixelSpace();
    const u32 colours[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u};  // a r g b
    std::vector<u8> memory(MakeTexture(GX_TF_RGBA8, 8, 8, [](u32, u32) { return 0u; }).size(), 0);
    GXTexObj obj;
    GXInitTexObj(&obj, memory.data(), 8, 8, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjFilter(&obj, GX_NEAR, GX_NEAR);
    for (u32 round = 0; round < 2; ++round) {
        for (u32 i = 0; i < 4; ++i) {
            const std::vector<u8> bytes = MakeTexture(GX_TF_RGBA8, 8, 8, [&](u32, u32) { return colours[i]; });
            WriteTextureFill fill{&bytes, memory.data(), WriteTextureDecode(bytes, 8, 8, GX_TF_RGBA8)};
            ASSERT_TRUE(GXHostWriteTexture(memory.data(), 8, 8, GX_TF_RGBA8, &WriteTextureFillNow, &fill));
            GXInvalidateTexAll();
            DrawTexturedRect(obj, 100 + 10 * f32(i), 100, 108 + 10 * f32(i), 108, 0, 0, 1, 1);
        }
        GXDrawDone();
        SCOPED_TRACE("round " + std::to_string(round));
        EXPECT_RGB(GXHostReadEfbColor(103, 103), 255, 0, 0);
        EXPECT_RGB(GXHostReadEfbColor(113, 103), 0, 255, 0);
        EXPECT_RGB(GXHostReadEfbColor(123, 103), 0, 0, 255);
        EXPECT_RGB(GXHostReadEfbColor(133, 103), 255, 255, 0);
    }
}

TEST(GXHostWriteTextureTest, RefusesWhatCannotBeSampled) {
    SetUpPixelSpace();
    std::vector<u8> memory(64 * 64 * 4, 0);
    const std::vector<u8> bytes(memory.size(), 0);
    WriteTextureFill fill{&bytes, memory.data(), {}};
    EXPECT_FALSE(GXHostWriteTexture(memory.data(), 8, 8, GX_TF_Z8, &WriteTextureFillNow, &fill));
    EXPECT_FALSE(GXHostWriteTexture(memory.data(), 8, 8, GX_TF_C8, &WriteTextureFillNow, &fill));
    EXPECT_FALSE(GXHostWriteTexture(nullptr, 8, 8, GX_TF_RGBA8, &WriteTextureFillNow, &fill));
    EXPECT_FALSE(GXHostWriteTexture(memory.data(), 0, 8, GX_TF_RGBA8, &WriteTextureFillNow, &fill));
    EXPECT_FALSE(GXHostWriteTexture(memory.data(), 8, 8, GX_TF_RGBA8, nullptr, &fill));
    EXPECT_EQ(0, fill.calls);
}
