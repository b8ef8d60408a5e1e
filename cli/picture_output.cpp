#include "cli/picture_output.h"

#include "engine/error.h"
#include "platform/bitmap.h"
#include "platform/bmp_file.h"
#include "platform/messages.h"
#include "platform/output_file.h"
#include "platform/png_file.h"

#include <algorithm>
#include <unistd.h>

namespace fractal {

namespace {

bool endsWithPng(std::string_view name) {
    constexpr std::string_view kSuffix = ".png";
    return name.size() >= kSuffix.size() &&
           std::equal(
               kSuffix.begin(), kSuffix.end(), name.end() - kSuffix.size(),
               [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b); });
}

} // namespace

void print(std::FILE* stream, std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), stream) != text.size() || std::fflush(stream) != 0)
        throw Error(messages::kStreamWriteError);
}

std::FILE* PictureOutput::textStream() const {
    const bool pictureOnStdout = name_ == "-" || descriptorNamed(name_) == STDOUT_FILENO;
    return pictureOnStdout ? stderr : stdout;
}

void PictureOutput::check(PictureSize size) const {
    checkBmpSize(size);
    if (name_ != "-")
        checkOutputName(name_);
}

void PictureOutput::write(const Bitmap& picture) const {
    if (name_ == "-")
        print(stdout, encodeBmp(picture.rows()));
    else if (endsWithPng(name_))
        savePng(picture.rows(), name_);
    else
        saveBmp(picture.rows(), name_);
}

bool PictureOutput::holdsWholePicture(PictureSize size) const {
    if (name_.empty() || name_ == "-")
        return false;
    return endsWithPng(name_) ? isWholePng(name_, size) : isWholeBmp(name_, size);
}

} // namespace fractal
