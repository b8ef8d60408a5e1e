#pragma once

#include "colour/escape_counts.h"
#include "engine/view.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace fractal {

class Bitmap;

// Writes the text and flushes it at once, so a failed write is reported where it happens.
void print(std::FILE* stream, std::string_view text);

enum class PictureFormat { kBmp, kPng, kExr };

// The format a file name asks for by its extension, in any case: .png a PNG, .exr an EXR, .bmp
// or none a BMP ("-" and /dev/stdout among them); nothing for an extension no save writes.
std::optional<PictureFormat> pictureFormat(std::string_view name);

// The file -o names, whose format pictureFormat gives: "-" is standard output; empty when
// nothing is written.
class PictureOutput {
  public:
    explicit PictureOutput(std::string name) : name_(std::move(name)) {}

    bool empty() const { return name_.empty(); }
    // Where the texts the command prints go: standard error when standard output takes the
    // picture, so the two never mix.
    std::FILE* textStream() const;
    // What would fail after the render fails now: a size no BMP holds, a name no save can use.
    void check(PictureSize size) const;
    void write(const Bitmap& picture) const;
    // Whether the file is already a whole picture of the size in the name's format, as write
    // leaves it: a film keeps such a frame. Never standard output.
    bool holdsWholePicture(PictureSize size) const;
    // An EXR keeps the counts and their fractions beside the colours, and the location's .kfr
    // text; a PNG the colours and the location, in its Comment text; a BMP the colours alone.
    bool keepsCounts() const { return pictureFormat(name_) == PictureFormat::kExr; }
    void write(const Bitmap& picture, const EscapeCounts& counts,
               const std::string& location) const;

  private:
    std::string name_;
};

} // namespace fractal
