/*
 * Encodes a picture together with its escape counts as an OpenEXR scan-line file. planesOf first
 * spreads the pixels and counts into one array per channel; encodeInto then has the library write
 * header, chunks and offset table, whose bytes writeAt collects in a Sink. Inside, failures travel
 * as false return values, because the library is C, and encodeExr alone turns them into
 * exceptions. The planes and the header must agree on whether counts are split, so both ask
 * splitCounts.
 */
#include "platform/exr_file.h"

#include "engine/error.h"
#include "platform/messages.h"
#include "platform/output_file.h"

#include <Imath/half.h>
#include <OpenEXR/openexr.h>

#include <climits>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

namespace fractal {

namespace {

// The channels row by row, as the file stores them.
struct Planes {
    std::vector<std::uint16_t> r, g, b; // half bits
    std::vector<std::uint32_t> n;       // N, or N0 with the high halves in n1
    std::vector<std::uint32_t> n1;      // N1, empty unless the counts are split
    // NF, the fraction that goes with a count; 0 for a pixel that has not escaped.
    std::vector<float> nf;
};

// Whether a biased count may pass 0xfffffffe, which N cannot hold apart from kNeverEscaped: then
// the low and high halves go to N0 and N1, (0xffffffff, 0xffffffff) for a pixel that never
// escaped, as Kalles Fraktaler writes them.
bool splitCounts(const EscapeCounts& counts) {
    // The bias is taken from the limit, not added to maxIter, where a huge value could overflow.
    return counts.maxIter > std::int64_t{kNeverEscaped} - 1 - kIterationsBias;
}

Planes planesOf(const PixelRows& colours, const EscapeCounts& counts) {
    const auto pixels = static_cast<std::size_t>(counts.size.width) * counts.size.height;
    const bool split = splitCounts(counts);
    // The initialisers follow the order of the members: r, g, b, n, n1, nf.
    Planes planes{std::vector<std::uint16_t>(pixels),
                  std::vector<std::uint16_t>(pixels),
                  std::vector<std::uint16_t>(pixels),
                  std::vector<std::uint32_t>(pixels),
                  std::vector<std::uint32_t>(split ? pixels : 0),
                  std::vector<float>(pixels)};
    const auto channel = [](std::uint32_t pixel, int shift) {
        // Maps 0 to 255 onto 0.0 to 1.0 linearly, with no gamma conversion.
        return imath_float_to_half(static_cast<float>(pixel >> shift & 0xff) / 255.0f);
    };
    for (int y = 0; y < counts.size.height; ++y) {
        for (int x = 0; x < counts.size.width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * counts.size.width + x;
            const std::uint32_t pixel = colours.row(y)[x];
            planes.r[at] = channel(pixel, 16);
            planes.g[at] = channel(pixel, 8);
            planes.b[at] = channel(pixel, 0);
            // The counts are addressed through their own index function, so k need not equal at,
            // the position in the planes.
            const std::size_t k = counts.index(x, y);
            const bool escaped = counts.escaped(k);
            // An unproven pixel has no count: 0 lies below every biased one.
            const std::uint64_t n =
                escaped            ? static_cast<std::uint64_t>(counts.counts[k]) + kIterationsBias
                : counts.proven(k) ? (split ? ~std::uint64_t{0} : kNeverEscaped)
                                   : 0;
            // The low half when split: a biased count of 0x100000005 puts 5 in N0 and 1 in N1.
            // Unsplit counts fit as they are.
            planes.n[at] = static_cast<std::uint32_t>(n);
            if (split)
                planes.n1[at] = static_cast<std::uint32_t>(n >> 32);
            planes.nf[at] = escaped ? counts.fraction(k) : 0.0f;
        }
    }
    return planes;
}

// What writeAt shares with encodeExr: the file so far, and the reason for a failure that the
// library's result codes would not tell apart.
struct Sink {
    std::string bytes;
    bool outOfMemory = false;
};

// The library writes the chunks in order and the table of their offsets last, before them.
int64_t writeAt(exr_const_context_t, void* userdata, const void* buffer, uint64_t size,
                uint64_t offset, exr_stream_error_func_ptr_t) {
    auto& sink = *static_cast<Sink*>(userdata);
    // An exception must not pass through the library's C code, so it ends here as a flag and the
    // -1 that reports a failed write.
    try {
        // Grows only when the write reaches past the end; filling in the offset table later
        // overwrites bytes in place and must not cut off the chunks behind it.
        if (sink.bytes.size() < offset + size)
            sink.bytes.resize(offset + size);
        std::memcpy(sink.bytes.data() + offset, buffer, size);
    } catch (const std::bad_alloc&) {
        sink.outOfMemory = true;
        return -1;
    }
    return static_cast<int64_t>(size);
}

// Failures are taken from the result codes, so the library's messages are dropped.
void quiet(exr_const_context_t, exr_result_t, const char*) {}

// An attribute as the deep-zoom programs write it: an int while it fits, else its digits.
bool setCount(exr_context_t file, const char* name, std::int64_t value) {
    // The margin leaves room to add the bias to the value within an int.
    if (value < std::int64_t{INT_MAX} - 1 - kIterationsBias)
        return exr_attr_set_int(file, 0, name, static_cast<int32_t>(value)) == EXR_ERR_SUCCESS;
    return exr_attr_set_string(file, 0, name, std::to_string(value).c_str()) == EXR_ERR_SUCCESS;
}

// The steps have a fixed order: the part, its required attributes, the channels, the further
// attributes, and last exr_write_header, after which the header can no longer change and chunks
// may follow.
bool writeHeader(exr_context_t file, const EscapeCounts& counts, const std::string& location) {
    int part = 0;
    if (exr_add_part(file, nullptr, EXR_STORAGE_SCANLINE, &part) != EXR_ERR_SUCCESS ||
        exr_initialize_required_attr_simple(file, part, counts.size.width, counts.size.height,
                                            EXR_COMPRESSION_ZIP) != EXR_ERR_SUCCESS)
        return false;
    const bool split = splitCounts(counts);
    // A null name marks a channel this file does not have: N1 exists only when the counts are
    // split.
    for (const auto& [name, type] : {std::pair{"R", EXR_PIXEL_HALF},
                                     {"G", EXR_PIXEL_HALF},
                                     {"B", EXR_PIXEL_HALF},
                                     {split ? "N0" : "N", EXR_PIXEL_UINT},
                                     {split ? "N1" : nullptr, EXR_PIXEL_UINT},
                                     {"NF", EXR_PIXEL_FLOAT}})
        if (name && exr_add_channel(file, part, name, type, EXR_PERCEPTUALLY_LINEAR, 1, 1) !=
                        EXR_ERR_SUCCESS)
            return false;
    return setCount(file, "Iterations", counts.maxIter) &&
           setCount(file, "IterationsBias", kIterationsBias) &&
           exr_attr_set_string(file, part, "KallesFraktaler2+", location.c_str()) ==
               EXR_ERR_SUCCESS &&
           exr_write_header(file) == EXR_ERR_SUCCESS;
}

// Points each channel of a chunk at its rows of the planes.
void pointAtRows(exr_encode_pipeline_t& encoder, const Planes& planes, int width, int firstRow) {
    // Channels are matched by name because the library keeps them sorted by name, not in the order
    // writeHeader added them.
    for (int c = 0; c < encoder.channel_count; ++c) {
        exr_coding_channel_info_t& channel = encoder.channels[c];
        const std::string_view name = channel.channel_name;
        // Counted in elements: row 16 of a picture 500 wide starts at 8000.
        const std::size_t at = static_cast<std::size_t>(firstRow) * width;
        const void* rows = name == "R"   ? static_cast<const void*>(planes.r.data() + at)
                           : name == "G" ? static_cast<const void*>(planes.g.data() + at)
                           : name == "B" ? static_cast<const void*>(planes.b.data() + at)
                           : name == "N" || name == "N0"
                               ? static_cast<const void*>(planes.n.data() + at)
                           : name == "N1" ? static_cast<const void*>(planes.n1.data() + at)
                                          : static_cast<const void*>(planes.nf.data() + at);
        // The encoder reads straight from the planes, which must therefore outlive the encoding
        // run.
        channel.encode_from_ptr = static_cast<const uint8_t*>(rows);
        channel.user_pixel_stride = channel.bytes_per_element;
        // Strides are in bytes: a half channel 500 pixels wide has 1000 bytes to a line.
        channel.user_line_stride = channel.bytes_per_element * width;
        channel.user_bytes_per_element = channel.bytes_per_element;
        channel.user_data_type = channel.data_type;
    }
}

// One chunk of scan lines from row y on; the first sets up the encoder the others reuse.
bool writeChunk(exr_context_t file, exr_encode_pipeline_t& encoder, bool first,
                const Planes& planes, int width, int y) {
    exr_chunk_info_t chunk{};
    if (exr_write_scanline_chunk_info(file, 0, y, &chunk) != EXR_ERR_SUCCESS)
        return false;
    const exr_result_t ready = first ? exr_encoding_initialize(file, 0, &chunk, &encoder)
                                     : exr_encoding_update(file, 0, &chunk, &encoder);
    if (ready != EXR_ERR_SUCCESS)
        return false;
    // Needed for every chunk, since initialising or updating the encoder describes the new chunk's
    // channels but not where their data lies.
    pointAtRows(encoder, planes, width, chunk.start_y);
    // Comes after pointAtRows, because the library picks its routines by the data types and
    // strides set there.
    if (first && exr_encoding_choose_default_routines(file, 0, &encoder) != EXR_ERR_SUCCESS)
        return false;
    return exr_encoding_run(file, 0, &encoder) == EXR_ERR_SUCCESS;
}

bool writeChunks(exr_context_t file, const Planes& planes, PictureSize size) {
    // ZIP puts 16 lines in a chunk, so 400 rows make 25 chunks, starting at rows 0, 16 and so on
    // to 384.
    int32_t linesPerChunk = 1;
    if (exr_get_scanlines_per_chunk(file, 0, &linesPerChunk) != EXR_ERR_SUCCESS)
        return false;
    exr_encode_pipeline_t encoder{};
    bool written = true;
    for (int y = 0; y < size.height && written; y += linesPerChunk)
        written = writeChunk(file, encoder, y == 0, planes, size.width, y);
    // Reached after a failed chunk too, so the encoder's buffers are released either way.
    exr_encoding_destroy(file, &encoder);
    return written;
}

bool encodeInto(Sink& sink, const Planes& planes, const EscapeCounts& counts,
                const std::string& location) {
    exr_context_initializer_t init = EXR_DEFAULT_CONTEXT_INITIALIZER;
    init.user_data = &sink;
    init.write_fn = writeAt;
    init.error_handler_fn = quiet;
    exr_context_t file = nullptr;
    // The name opens no file, as the bytes go to writeAt; writing directly also spares the library
    // a temporary file.
    if (exr_start_write(&file, "picture.exr", EXR_WRITE_FILE_DIRECTLY, &init) != EXR_ERR_SUCCESS)
        return false;
    const bool written =
        writeHeader(file, counts, location) && writeChunks(file, planes, counts.size);
    // exr_finish stands first so that it runs even when writing failed: it also frees the context.
    return exr_finish(&file) == EXR_ERR_SUCCESS && written;
}

} // namespace

std::string encodeExr(const PixelRows& colours, const EscapeCounts& counts,
                      const std::string& location) {
    const Planes planes = planesOf(colours, counts);
    Sink sink;
    const bool encoded = encodeInto(sink, planes, counts, location);
    // Tested before encoded, which is false in this case too and would report a stream error
    // instead.
    if (sink.outOfMemory)
        throw std::bad_alloc();
    if (!encoded)
        throw Error(messages::kStreamWriteError);
    // Moved explicitly, since returning a member of a local would copy the whole file.
    return std::move(sink.bytes);
}

void saveExr(const PixelRows& colours, const EscapeCounts& counts, const std::string& location,
             const std::string& fileName) {
    // Encoded completely before the OutputFile is made, so a failed encoding throws before the
    // output is opened.
    const std::string exr = encodeExr(colours, counts, location);
    OutputFile file(fileName);
    file.write(exr.data(), exr.size());
    file.commit();
}

} // namespace fractal
