#include "base/image/JpegReader.h"

#include <csetjmp>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include "base/files/File.h"
#include "base/image/Image.h"
#include "base/image/ImageRegistration.h"

IMAGE_READER_AUTO_REGISTER(JpegReader, "jpg")

namespace {

constexpr u32 kSourceBufferSize = 1024;

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

void ErrorExit(j_common_ptr info) {
    ErrorManager* error = reinterpret_cast<ErrorManager*>(info->err);
    std::longjmp(error->jump, 1);
}

// Warnings (corrupt data the decoder can step over) are not printed.
void OutputMessage(j_common_ptr) {}

// A scan whose data ends before the picture does (a marker where coded data
// should be) would be padded by the library with blocks of nothing: the
// picture is refused, as a file that ends early is. Other warnings are
// counted as the library's own handler does.
void EmitMessage(j_common_ptr info, int level) {
    if (level >= 0) return;
    if (info->err->msg_code == JWRN_HIT_MARKER) ErrorExit(info);
    ++info->err->num_warnings;
}

// The most pixels a file of one byte describes. Every 8 x 8 block of every
// component spends at least one bit of Huffman code on its DC term (two in a
// sequential scan, with the end-of-block code), and the sparsest sampling the
// format allows (one component 4 x 1 and another 1 x 4 of a 4 x 4 maximum)
// still has a block for every 128 pixels: 8 bits x 128 pixels. Flat pictures
// that a real encoder writes stay within a quarter of it (greyscale with
// optimised tables: 256 pixels a byte); a picture beyond it (arithmetic-coded
// flat areas, a scan cut short) is refused before anything is made for it.
constexpr u64 kMaxPixelsPerFileByte = 1024;

struct Source {
    jpeg_source_mgr pub;
    File* file;
    JOCTET buffer[kSourceBufferSize];
};

void InitSource(j_decompress_ptr) {}

// A file that ends before the image does is an error, not an endless refill.
boolean FillInputBuffer(j_decompress_ptr info) {
    Source* src = reinterpret_cast<Source*>(info->src);
    u32 got = src->file->Read(src->buffer, kSourceBufferSize);
    if (got == 0) ERREXIT(info, JERR_INPUT_EOF);
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = got;
    return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count) {
    Source* src = reinterpret_cast<Source*>(info->src);
    if (count <= 0) return;
    while (size_t(count) > src->pub.bytes_in_buffer) {
        count -= long(src->pub.bytes_in_buffer);
        FillInputBuffer(info);
    }
    src->pub.next_input_byte += count;
    src->pub.bytes_in_buffer -= size_t(count);
}

void TermSource(j_decompress_ptr) {}

// The decoding steps between setjmp and a possible longjmp hold no C++
// objects with destructors.
Image* Decode(jpeg_decompress_struct* info, ErrorManager* error, Source* source) {
    Image* volatile image = nullptr;
    JSAMPLE* volatile row = nullptr;
    if (setjmp(error->jump) != 0) {
        delete image;
        delete[] row;
        return nullptr;
    }
    jpeg_create_decompress(info);
    info->src = &source->pub;
    jpeg_read_header(info, TRUE);
    // Refuse huge pictures, and pictures larger than their file's bytes can
    // describe, before the library allocates for them.
    if (!Image::IsValidSize(int(info->image_width), int(info->image_height), 24) ||
        u64(info->image_width) * info->image_height > kMaxPixelsPerFileByte * source->file->Length()) {
        ERREXIT(info, JERR_IMAGE_TOO_BIG);
    }
    if (info->jpeg_color_space == JCS_GRAYSCALE) {
        info->out_color_space = JCS_GRAYSCALE;
    } else {
        info->out_color_space = JCS_RGB;
    }
    jpeg_start_decompress(info);
    const int components = info->output_components;
    if ((components != 1 && components != 3) ||
        !Image::IsValidSize(int(info->output_width), int(info->output_height), 24)) {
        ERREXIT(info, JERR_IMAGE_TOO_BIG);
    }
    image = Image::TryCreate(int(info->output_width), int(info->output_height), 24);
    if (image == nullptr) ERREXIT(info, JERR_OUT_OF_MEMORY);
    row = new JSAMPLE[size_t(info->output_width) * size_t(components)];
    while (info->output_scanline < info->output_height) {
        JSAMPROW rows[1] = {row};
        if (jpeg_read_scanlines(info, rows, 1) != 1) ERREXIT(info, JERR_INPUT_EOF);
        u8* out = image->pixels + size_t(info->output_scanline - 1) * size_t(image->pitch);
        const JSAMPLE* in = row;
        for (u32 x = 0; x < info->output_width; ++x, in += components, out += 3) {
            if (components == 3) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
            } else {
                out[0] = out[1] = out[2] = in[0];
            }
        }
    }
    jpeg_finish_decompress(info);
    delete[] row;
    return image;
}

}  // namespace

Image* JpegReader::Read(File* file) {
    if (file == nullptr) return nullptr;
    auto* error = new ErrorManager();
    auto* source = new Source();
    auto* info = new jpeg_decompress_struct();
    info->err = jpeg_std_error(&error->pub);
    error->pub.error_exit = &ErrorExit;
    error->pub.output_message = &OutputMessage;
    error->pub.emit_message = &EmitMessage;
    source->file = file;
    source->pub.init_source = &InitSource;
    source->pub.fill_input_buffer = &FillInputBuffer;
    source->pub.skip_input_data = &SkipInputData;
    source->pub.resync_to_restart = &jpeg_resync_to_restart;
    source->pub.term_source = &TermSource;
    source->pub.bytes_in_buffer = 0;
    source->pub.next_input_byte = nullptr;
    Image* image = Decode(info, error, source);
    jpeg_destroy_decompress(info);
    delete info;
    delete source;
    delete error;
    return image;
}
