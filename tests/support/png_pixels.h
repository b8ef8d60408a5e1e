#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// A PNG file's pixels as the writers take them, 0x00RRGGBB, top row first; no pixels when the
// bytes are not a PNG. Read through libpng, so a test compares pixels without Qt.
struct PngPixels {
    int width = 0;
    int height = 0;
    bool alpha = false;
    std::vector<std::uint32_t> pixels;
};

inline PngPixels decodePng(const std::string& bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return {};
    PngPixels result{static_cast<int>(image.width),
                     static_cast<int>(image.height),
                     (image.format & PNG_FORMAT_FLAG_ALPHA) != 0,
                     {}};
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
        return {};
    for (std::size_t k = 0; k + 2 < rgb.size(); k += 3)
        result.pixels.push_back(std::uint32_t{rgb[k]} << 16 | std::uint32_t{rgb[k + 1]} << 8 |
                                rgb[k + 2]);
    return result;
}

} // namespace testsupport
