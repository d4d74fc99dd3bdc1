/*
 * Encodes and decodes single JPEG pictures held in memory. Each function installs its own error
 * handlers, marks a return point with setjmp, and only then calls into libjpeg, so that a fatal
 * error lands back there, where the codec is destroyed and false returned. The calls keep
 * libjpeg's fixed order: create, source or destination, settings, start, rows, finish, destroy.
 * One decoder hands its rows to VornSplitRow for the planes, the other writes RGB rows straight
 * into the caller's vector.
 */
#include "platform/vorn/VornJpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/vorn/VornPlaneRows.h"

namespace {

// pub has to stay the first member: libjpeg knows only its address, and the error handler casts
// that back to the whole struct to reach jump.
struct VornJpegError {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// libjpeg requires that this handler never returns, and its default one ends the process. The jump
// runs no destructors, so code between setjmp and the failing call must not hold objects that need
// them.
void VornJpegErrorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<VornJpegError*>(info->err)->jump, 1); }
// Replaces the default handler, which prints messages to stderr.
void VornJpegQuiet(j_common_ptr) {}

}  // namespace

bool VornJpegEncode(const u8* rgb, u32 width, u32 height, int quality, std::vector<u8>& out) {
    jpeg_compress_struct info;
    VornJpegError error;
    info.err = jpeg_std_error(&error.pub);
    error.pub.error_exit = VornJpegErrorExit;
    error.pub.output_message = VornJpegQuiet;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first. They also set a quality of
    // their own, so the caller's has to come after them.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<u8*>(rgb) + size_t(info.next_scanline) * width * 3;
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Finishing writes out the last data and settles buffer and size, so the copy must follow it.
    // Destroying the codec does not release the buffer, which is why it is freed separately.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    out.assign(buffer, buffer + size);
    std::free(buffer);
    return true;
}

bool VornJpegDecode(const u8* jpeg, u32 size, u32 width, u32 height, u8* y, u8* cb, u8* cr, u32 pitch) {
    jpeg_decompress_struct info;
    VornJpegError error;
    info.err = jpeg_std_error(&error.pub);
    error.pub.error_exit = VornJpegErrorExit;
    error.pub.output_message = VornJpegQuiet;
    // Interleaved rows, 3 bytes a pixel, from the decoder's own pool: it
    // hands over as many at a time as it has ready.
    constexpr u32 kRows = 16;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg, size);
    // Checked before a plane is touched: the planes were sized for width x height, so the
    // picture's own header must not decide how much is written. Pictures without three components,
    // such as grey ones, are refused too.
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.image_width != width ||
        info.image_height != height || width > 1024 || info.num_components != 3) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Keeps the picture in Y, Cb, Cr and skips the conversion to RGB. It must stand between
    // reading the header, which picks a default, and the start, which fixes the choice.
    info.out_color_space = JCS_YCbCr;
    jpeg_start_decompress(&info);
    // Pool memory goes with jpeg_destroy_decompress, so the error path has nothing extra to free.
    JSAMPARRAY rows = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, width * 3, kRows);
    while (info.output_scanline < info.output_height) {
        const u32 line = info.output_scanline;
        const u32 got = jpeg_read_scanlines(&info, rows, std::min<u32>(kRows, info.output_height - line));
        // No progress would otherwise loop for ever.
        if (got == 0) break;
        for (u32 i = 0; i < got; ++i) {
            // Rows lie pitch bytes apart but only width bytes of each are written, so padding
            // stays as it was.
            const size_t at = size_t(line + i) * pitch;
            VornSplitRow(rows[i], width, y + at, cb + at, cr + at);
        }
    }
    const bool whole = info.output_scanline == info.output_height;
    // Finishing before all rows are read is itself an error in libjpeg; an incomplete picture is
    // simply destroyed.
    if (whole) jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return whole;
}

bool VornJpegDecodeRGB(const u8* jpeg, u32 size, u32 maxSide, std::vector<u8>& rgb, u32& width, u32& height,
                       bool& outOfMemory) {
    jpeg_decompress_struct info;
    VornJpegError error;
    info.err = jpeg_std_error(&error.pub);
    error.pub.error_exit = VornJpegErrorExit;
    error.pub.output_message = VornJpegQuiet;
    // The results are reset before anything can fail, and width and height are set only at the
    // very end, so they stay 0 on every failure.
    outOfMemory = false;
    width = height = 0;
    rgb.clear();
    if (jpeg == nullptr || size == 0) {
        return false;
    }
    // Only trivially destructible state lives across the jump; the rows go
    // into rgb, which is sized before the decoder can jump out of a read.
    if (setjmp(error.jump)) {
        // libjpeg stores the message code before it calls the error handler, so it still tells the
        // cause here.
        outOfMemory = error.pub.msg_code == JERR_OUT_OF_MEMORY;
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg, size);
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.image_width == 0 || info.image_height == 0 ||
        info.image_width > maxSide || info.image_height > maxSide) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    // The row size below assumes 3 bytes a pixel, so this is confirmed before the vector is sized.
    if (info.output_components != 3) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // The output size is valid only once decompression has started.
    const u32 w = info.output_width, h = info.output_height;
    // Caught here so that the decoder is still destroyed, and reported the same way as libjpeg's
    // own lack of memory.
    try {
        rgb.resize(size_t(w) * h * 3);
    } catch (const std::bad_alloc&) {
        outOfMemory = true;
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < h) {
        JSAMPROW row = rgb.data() + size_t(info.output_scanline) * w * 3;
        if (jpeg_read_scanlines(&info, &row, 1) == 0) break;
    }
    // Data that ends early still gives every row (the decoder fills in the
    // rest, as players show a partly loaded picture).
    const bool whole = info.output_scanline == h;
    if (whole) jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    if (!whole) {
        rgb.clear();
        return false;
    }
    width = w;
    height = h;
    return true;
}
