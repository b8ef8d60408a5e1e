/*
 * Turns a file name into a picture format and sends a finished render to that file or to standard
 * output. The format is worked out from the name at each call instead of being stored, so the
 * check before a render, the choice of writer and the test for a finished frame all follow the
 * same rule.
 */
#include "cli/picture_output.h"

#include "engine/error.h"
#include "platform/bitmap.h"
#include "platform/bmp_file.h"
#include "platform/exr_file.h"
#include "platform/messages.h"
#include "platform/output_file.h"
#include "platform/png_file.h"

#include <algorithm>
#include <unistd.h>

namespace fractal {

namespace {

// The second text must already be in lower case, since only the first is folded. Folding touches
// ASCII letters alone, whatever the locale, and texts of different lengths never match.
bool equalIgnoringCase(std::string_view text, std::string_view lowerCase) {
    return std::equal(
        text.begin(), text.end(), lowerCase.begin(), lowerCase.end(),
        [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; });
}

} // namespace

// The extension follows the last dot of the last name, unless that dot begins it (".config").
std::optional<PictureFormat> pictureFormat(std::string_view name) {
    // Without a slash rfind gives npos, and adding 1 wraps it to 0, so the whole name is kept. A
    // dot in a directory's name is thus ignored: "a.png/b" counts as having no extension.
    const std::string_view last = name.substr(name.rfind('/') + 1);
    const std::size_t dot = last.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return PictureFormat::kBmp;
    const std::string_view extension = last.substr(dot + 1);
    if (equalIgnoringCase(extension, "bmp"))
        return PictureFormat::kBmp;
    if (equalIgnoringCase(extension, "png"))
        return PictureFormat::kPng;
    if (equalIgnoringCase(extension, "exr"))
        return PictureFormat::kExr;
    return std::nullopt;
}

void print(std::FILE* stream, std::string_view text) {
    // The length comes from the view, so zero bytes in an encoded picture go through. The flush
    // matters because a buffered write can seem to succeed and fail only later.
    if (std::fwrite(text.data(), 1, text.size(), stream) != text.size() || std::fflush(stream) != 0)
        throw Error(messages::kStreamWriteError);
}

std::FILE* PictureOutput::textStream() const {
    const bool pictureOnStdout = name_ == "-" || descriptorNamed(name_) == STDOUT_FILENO;
    return pictureOnStdout ? stderr : stdout;
}

void PictureOutput::check(PictureSize size) const {
    // An EXR is exempt from the BMP size limit, while a PNG is held to it too.
    if (!keepsCounts())
        checkBmpSize(size);
    if (name_ != "-")
        checkOutputName(name_);
}

void PictureOutput::write(const Bitmap& picture) const {
    if (name_ == "-")
        print(stdout, encodeBmp(picture.rows()));
    else if (pictureFormat(name_) == PictureFormat::kPng)
        savePng(picture.rows(), name_);
    else
        saveBmp(picture.rows(), name_);
}

bool PictureOutput::holdsWholePicture(PictureSize size) const {
    if (name_.empty() || name_ == "-")
        return false;
    return pictureFormat(name_) == PictureFormat::kPng ? isWholePng(name_, size)
                                                       : isWholeBmp(name_, size);
}

// Standard output and BMP names fall through to the shorter write, which drops the counts and the
// location.
void PictureOutput::write(const Bitmap& picture, const EscapeCounts& counts,
                          const std::string& location) const {
    if (keepsCounts())
        saveExr(picture.rows(), counts, location, name_);
    else if (name_ != "-" && pictureFormat(name_) == PictureFormat::kPng)
        savePng(picture.rows(), name_, location);
    else
        write(picture);
}

} // namespace fractal
