// One 320 x 240 video frame played as the game plays it (VornVideo::Update:
// the picture read and decoded into planes; Render: the planes to colour and
// the quad drawn) beside libjpeg decoding the same picture to RGB (goal: at
// most 1.5 x the reference).
#include <benchmark/benchmark.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <unistd.h>

#include "engine/device/BackBuffer.h"
#include "engine/device/RenderDevice.h"
#include "engine/render/OrthogonalCamera.h"
#include "engine/render/RenderEngine.h"
#include "game/video/VornVideo.h"
#include "platform/dvd/DVD.h"
#include "platform/gx/GX.h"
#include "platform/os/OSTime.h"
#include "platform/vi/VI.h"
#include "platform/vorn/VornContainer.h"
#include "platform/vorn/VornJpeg.h"

namespace {

// Ten synthetic pictures are encoded once and packed into a video file in a temporary directory,
// which both benchmarks share through one static object. The playback benchmark points the disc
// root at that directory and steps the video on a virtual clock, looping it as often as the timing
// needs. The reference decodes only the first picture, straight from memory, so it pays for no
// file reading or drawing. Playback changes global state (clock, disc root, camera, device) and
// puts it back before returning.
constexpr u32 kVideoBenchW = 320, kVideoBenchH = 240, kVideoBenchFrames = 10;

// A picture with detail everywhere, as a filmed frame has.
std::vector<u8> VideoBenchPicture(u32 frame) {
    std::vector<u8> rgb(size_t(kVideoBenchW) * kVideoBenchH * 3);
    u32 noise = 12345 + frame;
    for (u32 y = 0; y < kVideoBenchH; ++y) {
        for (u32 x = 0; x < kVideoBenchW; ++x) {
            // The unsigned product wraps, and the high bits taken below add 0..15, 0..31 and 0..7.
            // Sums wrap to a byte too: x = 319 in frame 9 with noise 15 gives 406, stored as 150.
            noise = noise * 1103515245u + 12345u;
            u8* p = &rgb[(size_t(y) * kVideoBenchW + x) * 3];
            p[0] = u8(x + frame * 8 + (noise >> 28));
            p[1] = u8(y * 2 + (noise >> 27));
            p[2] = u8((x ^ y) + (noise >> 29));
        }
    }
    return rgb;
}

struct VideoBenchDisc {
    VideoBenchDisc() : root(std::filesystem::temp_directory_path() / ("halc_videobench_" + std::to_string(getpid()))) {
        std::filesystem::create_directories(root);
        std::vector<std::vector<u8>> pictures;
        for (u32 f = 0; f < kVideoBenchFrames; ++f) {
            pictures.emplace_back();
            VornJpegEncode(VideoBenchPicture(f).data(), kVideoBenchW, kVideoBenchH, 85, pictures.back());
        }
        // Copied because the list of pictures dies with the constructor, while the reference
        // decodes these bytes later.
        first = pictures[0];
        std::vector<u8> file;
        std::string why;
        VornWrite(kVideoBenchW, kVideoBenchH, 25, 1, 10, pictures, {}, file, why);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a video opens it.
        std::ofstream((root / "bench.vrn").string(), std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    ~VideoBenchDisc() {
        // With an error code, a failed removal is reported here rather than thrown out of the
        // destructor, which would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    std::filesystem::path root;
    std::vector<u8> first;
};

// Built on the first call, which both benchmarks make before their timed loops, and removed at
// program exit.
VideoBenchDisc& TheVideoBenchDisc() {
    static VideoBenchDisc disc;
    return disc;
}

void BM_VideoFrame320x240(benchmark::State& state) {
    VideoBenchDisc& disc = TheVideoBenchDisc();
    OSSetVirtualTime(true);
    // The device may already be up (another benchmark of this program keeps its own).
    const bool ownDevice = RenderDevice::Instance()->GetBackBuffer() == nullptr;
    if (ownDevice) {
        VIInit();
        BackBufferDescription d;
        d.vSync = false;
        RenderDevice::Instance()->Init(d);
        RenderEngine::Instance()->Init();
    }
    RenderDevice::Instance()->GetCriticalSection().Lock();
    const std::string previousRoot = DVDGetRoot();
    DVDSetRoot(disc.root.c_str());
    OrthogonalCamera camera;
    camera.Update(0.0f);
    RenderEngine::Instance()->PushCamera(&camera);
    VornVideo::Initialize();
    {
        // The inner scope destroys the video while the camera, disc root and device it was used
        // with are still in place.
        VornVideo video;
        if (!video.Open("bench.vrn", false)) {
            state.SkipWithError("the video did not open");
        } else {
            for (auto _ : state) {
                // The clip has only ten pictures, far fewer than the iterations, so it starts over
                // inside the timed loop.
                if (video.IsFinished()) video.Restart();
                video.Update(1.0f / 25.0f);
                video.Render(0.0f, 0.0f, 1.0f, 1.0f);
                OSAdvanceVirtualTime(OS_TIMER_CLOCK / 25);
            }
            state.SetLabel("goal: at most 1.5 x the libjpeg decode");
        }
    }
    RenderEngine::Instance()->PopCamera();
    DVDSetRoot(previousRoot.c_str());
    RenderDevice::Instance()->GetCriticalSection().Unlock();
    if (ownDevice) {
        RenderEngine::Instance()->Exit();
        RenderDevice::Instance()->Exit();
    }
    OSSetVirtualTime(false);
}
BENCHMARK(BM_VideoFrame320x240)->Unit(benchmark::kMicrosecond);

// The libjpeg part must stay the first member: the error handler casts its address back to the
// whole struct.
struct VideoBenchJpegError {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// libjpeg requires that this handler never return; the jump makes setjmp return 1 in the decoding
// loop.
void VideoBenchErrorExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<VideoBenchJpegError*>(info->err)->jump, 1);
}

// Reference: libjpeg decoding the same picture to RGB rows.
void BM_LibjpegDecode320x240(benchmark::State& state) {
    const std::vector<u8>& jpeg = TheVideoBenchDisc().first;
    std::vector<u8> rgb(size_t(kVideoBenchW) * kVideoBenchH * 3);
    for (auto _ : state) {
        jpeg_decompress_struct info;
        VideoBenchJpegError error;
        info.err = jpeg_std_error(&error.pub);
        error.pub.error_exit = VideoBenchErrorExit;
        if (setjmp(error.jump)) {
            jpeg_destroy_decompress(&info);
            state.SkipWithError("libjpeg refused the picture");
            break;
        }
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, jpeg.data(), jpeg.size());
        jpeg_read_header(&info, TRUE);
        // Set after the header is read, which fills in the defaults, and before decompression
        // starts, which fixes the output format.
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height) {
            // Rows are 960 bytes, so row 239 starts at 229440 and ends exactly at the buffer's
            // 230400.
            JSAMPROW row = rgb.data() + size_t(info.output_scanline) * kVideoBenchW * 3;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(rgb.data());
    }
}
BENCHMARK(BM_LibjpegDecode320x240)->Unit(benchmark::kMicrosecond);

}  // namespace
