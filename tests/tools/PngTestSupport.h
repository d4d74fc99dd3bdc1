#pragma once
// Reading the pictures the programs write (--dump-frames, halctool image).
#include <png.h>

#include <filesystem>
#include <vector>

namespace tooltest {

// The picture as 8-bit RGB rows; empty when it cannot be read.
inline std::vector<unsigned char> ReadRgb(const std::filesystem::path& p, unsigned& width, unsigned& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<unsigned char> pixels;
    if (!png_image_begin_read_from_file(&image, p.string().c_str())) return pixels;
    image.format = PNG_FORMAT_RGB;
    pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    width = image.width;
    height = image.height;
    return pixels;
}

}  // namespace tooltest
