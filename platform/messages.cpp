/*
 * Turns the facts of an event, such as a name, a size or a count, into the finished text a user
 * reads. The functions in messages return a new string and keep no state, so none needs another to
 * have run first. A caller can pass such a text to errorBoxText, which closes it with a full stop
 * where the last byte calls for one, or to commandErrorText, which does the same behind the
 * program's name. usageErrorText takes the message unchanged and adds the pointer to the help.
 */
#include "platform/messages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace fractal {

namespace {

std::string sizeText(PictureSize size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// Nothing is put between the two parts, so the lead must bring its own closing space. append takes
// a string_view directly, where + with a std::string would need a copy of it first.
std::string after(std::string_view text, std::string_view value) {
    std::string message(text);
    message.append(value);
    return message;
}

// In single quotes; built up in place, as GCC 12 misreads '"'" + text' as an overlapping copy.
std::string quoted(std::string_view text) {
    // A quote inside the text is kept as it is: the result is for reading, not for parsing back.
    std::string result = "'";
    result.append(text);
    result += '\'';
    return result;
}

} // namespace

std::string errorBoxText(std::string_view message) {
    std::string text(message);
    // The empty test must come first, as back() needs a byte to look at. The cast matters where
    // char is signed: the last byte of a UTF-8 letter is 0x80 or more and would compare as
    // negative, so the text would get no full stop. Digits and letters sort above '.', while a
    // closing quote, a round bracket and '.' itself do not.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    return text;
}

std::string commandErrorText(std::string_view program, std::string_view message) {
    // An empty message leaves just the name, the colon and a space.
    return std::string(program) + ": " + errorBoxText(message);
}

std::string usageErrorText(std::string_view program, std::string_view message) {
    // A full stop shows here only where the message brings its own, as unknownOptions does. The
    // result has two lines and no newline at its end.
    return std::string(program) + ": " + std::string(message) + "\nTry '" + std::string(program) +
           " --help' for more information.";
}

namespace messages {

std::string cannotCreateFile(std::string_view name) {
    return after("Cannot create file ", name);
}

std::string cannotReadFile(std::string_view name) {
    return after("Cannot read file ", name);
}

std::string notAPaletteLine(std::string_view name, int line, std::string_view text) {
    return std::string(name) + ", line " + std::to_string(line) +
           ": not #rrggbb, density N or offset N: " + std::string(text);
}

std::string noPaletteColours(std::string_view name) {
    return std::string(name) + ": a palette needs at least one #rrggbb line";
}

std::string noLocationInPicture(std::string_view name) {
    return after("No location in the picture's Comment text: ", name);
}

std::string pictureTooWide(PictureSize size, int longestRow) {
    return "A picture of " + sizeText(size) + " pixels is too wide: a row holds at most " +
           std::to_string(longestRow) + " pixels";
}

std::string noMemoryForPicture(PictureSize size) {
    return "Not enough memory for a picture of " + sizeText(size) + " pixels";
}

std::string deepNeedsMemory(std::int64_t bytes, std::int64_t available) {
    // Rounds up to whole MiB: the shift drops the low 20 bits, and any bit set among them adds
    // one. 1048576 bytes give 1, 1048577 give 2, and a single byte gives 1 rather than 0.
    const auto mebibytes = [](std::int64_t n) {
        return std::to_string((n >> 20) + ((n & ((1 << 20) - 1)) != 0 ? 1 : 0));
    };
    return "This deep render needs " + mebibytes(bytes) + " MiB, more than this computer has (" +
           mebibytes(available) + " MiB available); give --allow-memory to try anyway";
}

std::string tooLargeForBmp(PictureSize size) {
    return "A picture of " + sizeText(size) + " pixels is too large for a BMP file";
}

std::string notAFloat(std::string_view text) {
    return quoted(text) + " is not a valid floating point value";
}

std::string maxIterOutOfRange(std::string_view text) {
    // The limit is written out as text, so it must be changed together with the check that leads
    // here.
    return quoted(text) + " is too large for MaxIter: it takes whole numbers up to 2147483647";
}

std::string timeLeft(double seconds) {
    const auto whole = [](double value) { return std::to_string(std::llround(value)); };
    // Less than a second still reads as 1 s. Seconds run on to 90 because one minute would be too
    // coarse a unit just past 60: 89 s stays as it is, while 90 s is 1.5 minutes, which llround
    // takes away from zero to 2 min.
    if (seconds < 90)
        return "about " + whole(std::max(1.0, seconds)) + " s left";
    // The same step one unit up: 5340 s reads as 89 min, 5400 s is 1.5 hours and reads as 2 h.
    if (seconds < 90 * 60)
        return "about " + whole(seconds / 60) + " min left";
    return "about " + whole(seconds / 3600) + " h left";
}

// Takes the logarithm because the ratio itself can pass the largest double, near 1.8e308. Ratios
// from 0.001 to below 10000 are raised back and written plainly; others are split into mantissa
// and exponent without ever forming the full ratio.
std::string magnification(double log10Ratio) {
    constexpr const char* kTimes = "\u00d7";
    char text[32];
    if (log10Ratio >= -3 && log10Ratio < 4) {
        const double ratio = std::pow(10.0, log10Ratio);
        // %.2g would turn 250 into 2.5e+02, so ratios from 100 up are printed as whole numbers. A
        // logarithm of 1.398 gives 25.
        std::snprintf(text, sizeof text, ratio >= 100 ? "%.0f" : "%.2g", ratio);
        return kTimes + std::string(text);
    }
    // floor, not a cast alone, keeps the mantissa at 1 or more for negative logarithms too: -3.5
    // gives exponent -4 and mantissa 3.2, where truncation would give -3 and 0.3.
    int exponent = static_cast<int>(std::floor(log10Ratio));
    double mantissa = std::round(std::pow(10.0, log10Ratio - exponent) * 10) / 10;
    // Rounding to one decimal can lift the mantissa to 10. For 57.999 it is 9.977, which rounds to
    // 10.0, so it becomes 1 and the exponent 58: 1.0e58 instead of 10.0e57.
    if (mantissa >= 10) {
        mantissa = 1;
        ++exponent;
    }
    std::snprintf(text, sizeof text, "%.1fe%d", mantissa, exponent);
    return kTimes + std::string(text);
}

std::string unknownOptions(const std::vector<std::string>& names) {
    // A single name is quoted; several are listed bare, parted by commas. Both forms end in a full
    // stop, which errorBoxText would not double.
    if (names.size() == 1)
        return "Unknown option " + quoted(names.front()) + ".";
    std::string list;
    for (const std::string& name : names)
        list += (list.empty() ? "" : ", ") + name;
    return "Unknown options: " + list + ".";
}

std::string unexpectedValueAfter(std::string_view option) {
    return "Unexpected value after " + quoted(option) + ".";
}

std::string missingValueAfter(std::string_view option) {
    return "Missing value after " + quoted(option) + ".";
}

std::string unexpectedArgument(std::string_view argument) {
    return after("Unexpected argument: ", argument);
}

std::string unknownType(std::string_view name) {
    return after("Unknown type: ", name);
}

std::string notAnInteger(std::string_view text) {
    return after("Not an integer: ", text);
}

std::string notAnIterationLimit(std::string_view text) {
    return after("Not an iteration limit of at least 0: ", text);
}

std::string iterationLimitTooLarge(std::string_view text) {
    return after("Not an iteration limit of at most 9223372036854775807: ", text);
}

std::string filmIterationLimitTooLarge(std::int64_t maxIter) {
    return "A film's MaxIter is at most 2147483647, not " + std::to_string(maxIter);
}

std::string notAPictureName(std::string_view name) {
    return after("Not a name ending in .bmp, .png or .exr: ", name);
}

std::string unknownColouring(std::string_view text) {
    return after("Not a colouring, default or smooth: ", text);
}

std::string notADensity(std::string_view text) {
    return after("Not a density, counts per cycle above 0: ", text);
}

std::string notAnOffset(std::string_view text) {
    return after("Not an offset in counts: ", text);
}

std::string notAView(std::string_view text) {
    return after("Not a view xmin,xmax,ymin,ymax: ", text);
}

std::string notARectangle(std::string_view text) {
    return after("Not a rectangle x0,y0,x1,y1: ", text);
}

std::string notASize(std::string_view text) {
    return after("Not a size WxH: ", text);
}

std::string notAThreadCount(std::string_view text) {
    return after("Not a thread count: ", text);
}

std::string tooManyThreads(std::string_view text, int most) {
    return "Too many threads: " + std::string(text) + " (at most " + std::to_string(most) + ")";
}

std::string notAPixelCount(std::string_view text) {
    return after("Not a pixel count: ", text);
}

std::string unknownLocationFormat(std::string_view text) {
    return after("Not a location format (kfr or f3): ", text);
}

std::string notADecimal(std::string_view option, std::string_view text) {
    // The joined lead is a temporary that lives until the whole expression ends, so the view after
    // takes of it stays valid during the call.
    return after("Not a decimal for " + std::string(option) + ": ", text);
}

std::string notADecimalView(std::string_view text) {
    return after("Not a view of decimals xmin,xmax,ymin,ymax: ", text);
}

std::string decimalRefused(std::string_view what, std::string_view why) {
    // The two parts are set into one sentence, so what must read on from "of" and why must begin
    // with a verb.
    return "A number of " + std::string(what) + " " + std::string(why);
}

std::string notAnOrderedView(std::string_view text) {
    return after("Not a view with xmin <= xmax and ymin <= ymax: ", text);
}

std::string kernelNotRun(std::string_view name, std::string_view available) {
    return "No kernel " + quoted(name) + " on this processor, which runs " + std::string(available);
}

std::string notAFrameCount(std::string_view text) {
    return after("Not a frame count of at least 2: ", text);
}

std::string notAFrameRange(std::string_view text, int frameCount) {
    // Frames count from 0, so the last is one below the count: 10 frames give 0..9.
    return "Not a range A..B of the frames 0.." + std::to_string(frameCount - 1) + ": " +
           std::string(text);
}

std::string notAJobCount(std::string_view text) {
    return after("Not a job count of at least 1: ", text);
}

std::string notAFramePattern(std::string_view name) {
    // The percent signs are literal text, as nothing here formats the string. Whoever prints it
    // must pass it as data, not as a printf format.
    return after("A film's output name needs exactly one %d or %0Nd for the frame number: ", name);
}

std::string frameFailed(int frame, std::string_view why) {
    return "Frame " + std::to_string(frame) + ": " + std::string(why);
}

std::string unprovenPixels(std::int64_t count) {
    // Only exactly 1 takes the singular; 0 would read "0 pixels".
    return count == 1 ? "1 pixel unproven: no precision up to the cap decided its count; it is blue"
                      : std::to_string(count) +
                            " pixels unproven: no precision up to the cap decided their counts; "
                            "they are blue";
}

std::string framesFailed(const std::vector<int>& frames) {
    std::string text = frames.size() == 1 ? "Frame failed:" : "Frames failed:";
    // The heading has no space after its colon, so the first number brings one and later ones a
    // comma: 3 and 7 give "Frames failed: 3, 7".
    for (std::size_t k = 0; k < frames.size(); ++k)
        text.append(k == 0 ? " " : ", ").append(std::to_string(frames[k]));
    return text;
}

std::string framesUnproven(const std::vector<int>& frames) {
    std::string text =
        frames.size() == 1 ? "Frame with unproven pixels:" : "Frames with unproven pixels:";
    for (std::size_t k = 0; k < frames.size(); ++k)
        text.append(k == 0 ? " " : ", ").append(std::to_string(frames[k]));
    return text;
}

std::string folderHoldsAnotherFilm(std::string_view folder, std::string_view description,
                                   std::string_view key) {
    // The description's name appears twice, as the evidence and again among what to delete.
    return std::string(folder) + " holds the frames of another film (" + std::string(description) +
           ": its " + std::string(key) + " differs): render this film into another folder, or " +
           "delete those frames and " + std::string(description) + " first";
}

std::string damagedFilmDescription(std::string_view folder, std::string_view description) {
    return std::string(folder) + " holds frames of an unknown film (" + std::string(description) +
           " is damaged): render this film into another folder, or delete those frames and " +
           std::string(description) + " first";
}

std::string framesWithoutDescription(std::string_view folder, std::string_view frame) {
    return std::string(folder) + " holds frames that no film description names (" +
           std::string(frame) + "): render this film into another folder, or delete them first";
}

} // namespace messages

} // namespace fractal
