/*
 * Encodes an image as JPEG through libjpeg, in 24-bit RGB whatever the source depth. Write reads
 * the options, wires up the error and output callbacks and calls Encode, which drives the library
 * row by row. Compressed bytes collect in a small buffer that the callbacks pass to the file. A
 * library error or a short write jumps back into Encode, which returns false, and Write then frees
 * everything on the one common path.
 */
#include "base/image/JpegWriter.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

#include "base/core/String.h"
#include "base/core/StringUtil.h"
#include "base/files/File.h"
#include "base/image/Image.h"
#include "base/image/ImageRegistration.h"

IMAGE_WRITER_AUTO_REGISTER(JpegWriter, "jpg")

namespace {

constexpr u32 kDestinationBufferSize = 1024;

// pub must stay the first member: the library only knows that part, and the callbacks cast its
// pointer back to the whole struct.
struct WriterErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// The library requires that this handler does not return, hence the jump to the setjmp in Encode.
void WriterErrorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<WriterErrorManager*>(info->err)->jump, 1); }

void WriterOutputMessage(j_common_ptr) {}

// Here too pub comes first, for the cast from info->dest.
struct Destination {
    jpeg_destination_mgr pub;
    File* file;
    JOCTET buffer[kDestinationBufferSize];
};

void InitDestination(j_compress_ptr info) {
    Destination* dst = reinterpret_cast<Destination*>(info->dest);
    dst->pub.next_output_byte = dst->buffer;
    dst->pub.free_in_buffer = kDestinationBufferSize;
}

// Writes the whole buffer without looking at free_in_buffer, as libjpeg calls this only when the
// buffer is full.
boolean EmptyOutputBuffer(j_compress_ptr info) {
    Destination* dst = reinterpret_cast<Destination*>(info->dest);
    if (dst->file->Write(dst->buffer, kDestinationBufferSize) != kDestinationBufferSize) {
        ERREXIT(info, JERR_FILE_WRITE);
    }
    dst->pub.next_output_byte = dst->buffer;
    dst->pub.free_in_buffer = kDestinationBufferSize;
    return TRUE;
}

void TermDestination(j_compress_ptr info) {
    Destination* dst = reinterpret_cast<Destination*>(info->dest);
    // With 1000 bytes still free, the last 24 are written.
    const u32 rest = kDestinationBufferSize - u32(dst->pub.free_in_buffer);
    if (rest > 0 && dst->file->Write(dst->buffer, rest) != rest) ERREXIT(info, JERR_FILE_WRITE);
}

bool Encode(jpeg_compress_struct* info, WriterErrorManager* error, Destination* destination, Image* image, int quality,
            const char* comment) {
    // Volatile, because row changes after setjmp and its value would otherwise be indeterminate
    // after the jump.
    JSAMPLE* volatile row = nullptr;
    if (setjmp(error->jump) != 0) {
        delete[] row;
        return false;
    }
    jpeg_create_compress(info);
    info->dest = &destination->pub;
    info->image_width = JDIMENSION(image->width);
    info->image_height = JDIMENSION(image->height);
    info->input_components = 3;
    info->in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set before; quality comes after, or the
    // defaults would replace it.
    jpeg_set_defaults(info);
    jpeg_set_quality(info, quality, TRUE);
    jpeg_start_compress(info, TRUE);
    // A marker has to go between the start of compression and the first scanline. The length
    // counts the closing zero: "ab" is written as 3 bytes.
    if (comment != nullptr) {
        jpeg_write_marker(info, JPEG_COM, reinterpret_cast<const JOCTET*>(comment),
                          unsigned(std::strlen(comment) + 1));
    }
    row = new JSAMPLE[size_t(image->width) * 3];
    while (info->next_scanline < info->image_height) {
        const int y = int(info->next_scanline);
        JSAMPROW rows[1];
        // Rows of 24 bits already hold red, green, blue and go to the library without a copy;
        // other depths are converted pixel by pixel, losing alpha.
        if (image->bitsPerPixel == 24) {
            rows[0] = image->pixels + size_t(y) * size_t(image->pitch);
        } else {
            for (int x = 0; x < image->width; ++x) {
                const u32 c = image->GetPixelRGBA(x, y).value;
                row[3 * x + 0] = JSAMPLE(c >> 24);
                row[3 * x + 1] = JSAMPLE(c >> 16);
                row[3 * x + 2] = JSAMPLE(c >> 8);
            }
            rows[0] = row;
        }
        jpeg_write_scanlines(info, rows, 1);
    }
    jpeg_finish_compress(info);
    delete[] row;
    return true;
}

}  // namespace

bool JpegWriter::Write(Image* image, File* file) {
    if (image == nullptr || file == nullptr || image->pixels == nullptr) return false;
    // Stays 100 when the parameter is absent or is neither an int nor a String.
    int quality = 100;
    if (HasParameter("quality")) {
        const Variant& q = GetParameter("quality");
        if (q.Is<int>()) quality = q.Get<int>();
        else if (q.Is<String>()) quality = StringUtil::StrToInt(q.Get<String>());
    }
    String comment;
    bool hasComment = false;
    if (HasParameter("comment")) {
        const Variant& c = GetParameter("comment");
        if (c.Is<String>()) comment = c.Get<String>();
        else if (c.Is<const char*>()) comment.CopyFrom(c.Get<const char*>());
        hasComment = true;
    }
    // The parentheses zero the structs before the library sees them.
    auto* error = new WriterErrorManager();
    auto* destination = new Destination();
    auto* info = new jpeg_compress_struct();
    info->err = jpeg_std_error(&error->pub);
    error->pub.error_exit = &WriterErrorExit;
    error->pub.output_message = &WriterOutputMessage;
    destination->file = file;
    destination->pub.init_destination = &InitDestination;
    destination->pub.empty_output_buffer = &EmptyOutputBuffer;
    destination->pub.term_destination = &TermDestination;
    const bool ok = Encode(info, error, destination, image, quality, hasComment ? comment.c_str() : nullptr);
    // Reached after success and failure alike, since the jump ends inside Encode.
    jpeg_destroy_compress(info);
    delete info;
    delete destination;
    delete error;
    return ok;
}
