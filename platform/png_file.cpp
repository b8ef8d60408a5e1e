#include "platform/png_file.h"

#include "engine/error.h"
#include "platform/messages.h"
#include "platform/output_file.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <new>
#include <string_view>
#include <vector>

namespace fractal {

namespace {

struct Sink {
    std::string bytes;
    bool outOfMemory = false;
};

void append(png_structp png, png_bytep data, png_size_t size) {
    auto& sink = *static_cast<Sink*>(png_get_io_ptr(png));
    try {
        sink.bytes.append(reinterpret_cast<const char*>(data), size);
    } catch (const std::bad_alloc&) {
        sink.outOfMemory = true;
    }
    // Raised after the handler has ended: a longjmp out of a catch block would skip the end of the
    // exception, and the exception itself must not unwind through libpng's C frames.
    if (sink.outOfMemory)
        png_error(png, "out of memory");
}

void flush(png_structp) {}

// Errors end the encoding quietly; the caller reports them.
[[noreturn]] void fail(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void ignore(png_structp, png_const_charp) {}

// libpng reports errors by longjmp, so nothing here may need its destructor run: the rows are
// the caller's, as is the sink.
bool encodeInto(Sink& sink, const PixelRows& pixels, std::string& comment, unsigned char* row) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, ignore);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &sink, append, flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(pixels.width),
                 static_cast<png_uint_32>(pixels.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!comment.empty()) {
        png_text text{};
        text.compression = PNG_TEXT_COMPRESSION_NONE;
        text.key = const_cast<png_charp>("Comment");
        text.text = comment.data();
        text.text_length = comment.size();
        png_set_text(png, info, &text, 1);
    }
    png_write_info(png, info);
    for (int y = 0; y < pixels.height; ++y) {
        const std::uint32_t* pixel = pixels.row(y);
        for (int x = 0; x < pixels.width; ++x) {
            row[3 * x] = static_cast<unsigned char>(pixel[x] >> 16);
            row[3 * x + 1] = static_cast<unsigned char>(pixel[x] >> 8);
            row[3 * x + 2] = static_cast<unsigned char>(pixel[x]);
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// What a read takes from the file, counted so that bytes after the end are seen.
struct Source {
    std::FILE* file;
    long read = 0;
};

void take(png_structp png, png_bytep data, png_size_t size) {
    auto& source = *static_cast<Source*>(png_get_io_ptr(png));
    if (std::fread(data, 1, size, source.file) != size)
        png_error(png, "truncated");
    source.read += static_cast<long>(size);
}

// Reads the whole PNG, each row into `row`, which holds a row of the size; false at the first
// fault, or when the picture is not one savePng writes at this size. Nothing here may need its
// destructor run, as in encodeInto.
bool readWhole(Source& source, PictureSize size, unsigned char* row) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, ignore);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, take);
    png_read_info(png, info);
    const bool same = png_get_image_width(png, info) == png_uint_32(size.width) &&
                      png_get_image_height(png, info) == png_uint_32(size.height) &&
                      png_get_bit_depth(png, info) == 8 &&
                      png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB &&
                      png_get_interlace_type(png, info) == PNG_INTERLACE_NONE;
    if (same) {
        for (int y = 0; y < size.height; ++y)
            png_read_row(png, row, nullptr);
        png_read_end(png, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return same;
}

} // namespace

std::string encodePng(const PixelRows& pixels, std::string_view comment) {
    Sink sink;
    std::vector<unsigned char> row(static_cast<std::size_t>(pixels.width) * 3);
    std::string text(comment); // libpng takes it as writable
    const bool encoded = encodeInto(sink, pixels, text, row.data());
    if (sink.outOfMemory)
        throw std::bad_alloc();
    if (!encoded)
        throw Error(messages::kStreamWriteError);
    return std::move(sink.bytes);
}

void savePng(const PixelRows& pixels, const std::string& fileName, std::string_view comment) {
    const std::string png = encodePng(pixels, comment);
    OutputFile file(fileName);
    file.write(png.data(), png.size());
    file.commit();
}

bool isWholePng(const std::string& fileName, PictureSize size) {
    if (size.width <= 0 || size.height <= 0)
        return false;
    std::vector<unsigned char> row(static_cast<std::size_t>(size.width) * 3);
    std::FILE* file = openSavedFile(fileName);
    if (file == nullptr)
        return false;
    Source source{file};
    const bool whole = readWhole(source, size, row.data()) && std::fseek(file, 0, SEEK_END) == 0 &&
                       std::ftell(file) == source.read;
    std::fclose(file);
    return whole;
}

namespace {

// Reads the chunks up to the pixels, where the writers put their text; false when the file is no
// PNG. Nothing here may need its destructor run, as in encodeInto.
bool commentInto(std::FILE* file, std::string& comment, bool& found) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, ignore);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    png_textp texts = nullptr;
    const int count = png_get_text(png, info, &texts, nullptr);
    for (int k = 0; k < count && !found; ++k) {
        if (std::string_view(texts[k].key) == "Comment") {
            comment.assign(texts[k].text, texts[k].text_length);
            found = true;
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

std::optional<std::string> readPngComment(const std::string& fileName) {
    std::FILE* file = std::fopen(fileName.c_str(), "rb");
    if (file == nullptr)
        throw Error(messages::cannotReadFile(fileName));
    std::string comment;
    bool found = false;
    const bool read = commentInto(file, comment, found);
    std::fclose(file);
    if (!read)
        throw Error(messages::cannotReadFile(fileName));
    return found ? std::optional(std::move(comment)) : std::nullopt;
}

} // namespace fractal
