#include "deep/location.h"

#include "deep/deep_error.h"
#include "deep/f3_parameters.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

namespace fractal {

namespace {

// The carriage return is trimmed too, since the file is read in binary and lines are split at the
// newline alone.
std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The value of the last "key:" line, if any.
std::optional<std::string_view> lineValue(std::string_view text, std::string_view key) {
    // Views into text, so the result is valid only as long as the caller's text. The scan goes on
    // after a match, which lets a later line override an earlier one.
    std::optional<std::string_view> found;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos && trimmed(line.substr(0, colon)) == key)
            found = trimmed(line.substr(colon + 1));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    return found;
}

Decimal requiredDecimal(std::string_view text, const std::string& fileName, const char* key) {
    const std::optional<std::string_view> value = lineValue(text, key);
    if (!value)
        throw Error(locationMissingLine(fileName, key));
    try {
        return Decimal::parse(*value);
    } catch (const Error& error) {
        throw Error(locationBadValue(fileName, key, error.what()));
    }
}

std::optional<std::int64_t> iterations(std::string_view text, const std::string& fileName) {
    const std::optional<std::string_view> value = lineValue(text, "Iterations");
    if (!value)
        return std::nullopt;
    const Decimal count = requiredDecimal(text, fileName, "Iterations");
    constexpr std::int64_t kMost = kMostIterations;
    if (count.sign() < 0 || count.exponent() < 0)
        throw Error(locationBadValue(fileName, "Iterations", kNotACount));
    // The exponent first, so that 1e999999 is not multiplied out.
    if (count.exponent() > 18 || count.rational() > mpq_class(std::to_string(kMost)))
        throw Error(locationBadValue(fileName, "Iterations", countTooLarge(kMost)));
    return count.rational().get_num().get_si();
}

// A line that changes the formula or the geometry, and the value at which it changes nothing.
struct NeutralLine {
    const char* key;
    long neutral;
    const char* asks;
    const char* only;
};

constexpr NeutralLine kNeutralLines[] = {
    {"FractalType", 0, kAsksFormula, kOnlyMandelbrotType},
    {"Power", 2, kAsksPower, kOnlyPowerTwo},
    {"UseHybridFormula", 0, kAsksHybrid, kOnlyNone},
    {"RotateAngle", 0, kAsksRotation, kOnlyZero},
    {"Rotate", 0, kAsksRotation, kOnlyZero},
    {"StretchAmount", 0, kAsksStretch, kOnlyZero},
    {"SeedR", 0, kAsksSeed, kOnlyZero},
    {"SeedI", 0, kAsksSeed, kOnlyZero},
};

// Every line of kNeutralLines, wherever it is and however often, holds its neutral value.
void refuseUnsupported(std::string_view text, const std::string& fileName) {
    for (int number = 1; !text.empty(); ++number) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view key = trimmed(line.substr(0, colon));
        const std::string_view value = trimmed(line.substr(colon + 1));
        for (const NeutralLine& neutral : kNeutralLines)
            if (key == neutral.key && !readsAs(value, neutral.neutral))
                throw Error(unsupportedLine(fileName, number,
                                            settingText(neutral.key, ": ", std::string(value)),
                                            neutral.asks, neutral.only));
    }
}

// A location file holds a few short lines; one far longer is not one, and a device that never
// ends (/dev/zero) must not be read for ever.
constexpr std::streamsize kMostLocationBytes = std::streamsize{16} << 20;

} // namespace

bool readsAs(std::string_view text, long value) {
    try {
        return Decimal::parse(text) == Decimal(value);
    } catch (const Error&) {
        return false;
    }
}

Location parseLocation(std::string_view text, const std::string& fileName,
                       Unsupported unsupported) {
    if (unsupported == Unsupported::kRefuse)
        refuseUnsupported(text, fileName);
    Location location{requiredDecimal(text, fileName, "Re"), requiredDecimal(text, fileName, "Im"),
                      requiredDecimal(text, fileName, "Zoom"), iterations(text, fileName),
                      std::nullopt};
    if (location.zoom.sign() <= 0)
        throw Error(locationBadValue(fileName, "Zoom", kNotPositive));
    if (lineValue(text, "Ratio")) {
        const Decimal ratio = requiredDecimal(text, fileName, "Ratio");
        if (ratio.sign() <= 0)
            throw Error(locationBadValue(fileName, "Ratio", kNotPositive));
        if (ratio != Decimal(kSquareRatio))
            location.ratio = ratio;
    }
    return location;
}

Location readLocation(const std::string& fileName, Unsupported unsupported) {
    std::error_code ignored;
    if (std::filesystem::is_directory(fileName, ignored))
        throw Error(locationUnreadable(fileName, std::strerror(EISDIR)));
    std::ifstream file(fileName, std::ios::binary);
    if (!file)
        throw Error(locationUnreadable(fileName, std::strerror(errno)));
    std::string text;
    char chunk[1 << 16];
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
        text.append(chunk, static_cast<std::size_t>(file.gcount()));
        if (static_cast<std::streamsize>(text.size()) > kMostLocationBytes)
            throw Error(locationUnreadable(fileName, locationTooLong(kMostLocationBytes >> 20)));
    }
    if (file.bad())
        throw Error(locationUnreadable(fileName, std::strerror(errno)));
    if (fileName.ends_with(".toml"))
        return parseF3Parameters(text, fileName, unsupported);
    return parseLocation(text, fileName, unsupported);
}

namespace {

// floor(log10 |value|) for a non-zero value, exactly: the digit counts narrow it to a few
// candidates, and comparisons with powers of ten pick one, so that every value of a rounding
// cell is rounded on the same grid.
long decimalMagnitude(const mpq_class& value) {
    const auto digitsOf = [](const mpz_class& n) {
        return static_cast<long>(mpz_sizeinbase(n.get_mpz_t(), 10));
    };
    const mpz_class numerator = abs(value.get_num());
    long magnitude = digitsOf(numerator) - digitsOf(value.get_den()) + 1;
    const auto below = [&](long exponent) { // |value| < 10^exponent
        mpz_class power;
        mpz_ui_pow_ui(power.get_mpz_t(), 10, static_cast<unsigned long>(std::labs(exponent)));
        return exponent >= 0 ? numerator < value.get_den() * power
                             : numerator * power < value.get_den();
    };
    while (below(magnitude))
        --magnitude;
    return magnitude;
}

} // namespace

Decimal nearestDecimal(const mpq_class& value, int significantDigits) {
    if (sgn(value) == 0)
        return Decimal();
    return roundedToPower(value, decimalMagnitude(value) + 1 - significantDigits);
}

namespace {

// A location's half-height: 2 / zoom to kLocationDigits.
Decimal halfHeightOf(const Decimal& zoom) {
    return nearestDecimal(mpq_class(2) / zoom.rational(), kLocationDigits);
}

// The shortest zoom that gives back a half-height a zoom can give, the one nearest to 2 /
// halfHeight: so the location printed from any view reads back as a view that prints the same
// location, byte for byte. Rounding 2 / reachable to more and more digits comes closer to it
// than half a unit of reachable's last digit, so the loop ends; the bound only guards it.
Decimal zoomFor(const Decimal& halfHeight) {
    const Decimal reachable =
        halfHeightOf(nearestDecimal(2 / halfHeight.rational(), kLocationDigits));
    const mpq_class exact = 2 / reachable.rational();
    constexpr int kMostDigits = 4 * kLocationDigits;
    for (int digits = 1; digits < kMostDigits; ++digits) {
        Decimal zoom = nearestDecimal(exact, digits);
        if (halfHeightOf(zoom) == reachable)
            return zoom;
    }
    return nearestDecimal(exact, kMostDigits);
}

// The half-width of a picture of this size: its proportion of the half-height, stretched by
// 360 / ratio.
Decimal halfWidthOf(const Decimal& halfHeight, const std::optional<Decimal>& ratio,
                    PictureSize size) {
    mpq_class width = halfHeight.rational() * size.width / size.height;
    if (ratio)
        width = width * kSquareRatio / ratio->rational();
    return nearestDecimal(width, kLocationDigits);
}

// The shortest ratio whose half-width is the view's, as zoomFor finds the zoom.
std::optional<Decimal> ratioFor(const Decimal& halfHeight, const Decimal& halfWidth,
                                PictureSize size) {
    if (halfWidth.sign() <= 0 || size.width <= 0 || size.height <= 0 ||
        halfWidthOf(halfHeight, std::nullopt, size) == halfWidth)
        return std::nullopt;
    const mpq_class exact =
        halfHeight.rational() * size.width * kSquareRatio / (halfWidth.rational() * size.height);
    constexpr int kMostDigits = 4 * kLocationDigits;
    for (int digits = 1; digits < kMostDigits; ++digits) {
        Decimal ratio = nearestDecimal(exact, digits);
        if (halfWidthOf(halfHeight, ratio, size) == halfWidth)
            return ratio;
    }
    return nearestDecimal(exact, kMostDigits);
}
} // namespace

DeepView locationView(const Location& location, PictureSize size) {
    const Decimal halfHeight = halfHeightOf(location.zoom);
    const Decimal halfWidth = halfWidthOf(halfHeight, location.ratio, size);
    DeepView view;
    view.xmin = location.re - halfWidth;
    view.xmax = location.re + halfWidth;
    view.ymin = location.im - halfHeight;
    view.ymax = location.im + halfHeight;
    view.zoomed = true;
    requireInRange(view);
    return view;
}

Location viewLocation(const DeepView& view, std::int64_t iterations) {
    const Decimal height = view.ymax - view.ymin;
    Location location;
    location.re = (view.xmin + view.xmax).dividedBy(2);
    location.im = (view.ymin + view.ymax).dividedBy(2);
    if (height.sign() == 0) // its zoom would be infinite, and Zoom: 0 reads as no zoom
        throw Error(kNoHeightNoZoom);
    location.zoom = zoomFor(height.dividedBy(2));
    location.iterations = iterations;
    for (const Decimal* value : {&location.re, &location.im, &location.zoom})
        requireInRange(*value);
    return location;
}

Location viewLocation(const DeepView& view, std::int64_t iterations, PictureSize size) {
    Location location = viewLocation(view, iterations);
    location.ratio =
        ratioFor(halfHeightOf(location.zoom), (view.xmax - view.xmin).dividedBy(2), size);
    if (location.ratio)
        requireInRange(*location.ratio);
    return location;
}

std::string locationText(const Location& location) {
    std::string text;
    // CR LF, as Kalles Fraktaler writes and reads its files.
    text.append("Re: ").append(location.re.text()).append("\r\n");
    text.append("Im: ").append(location.im.text()).append("\r\n");
    text.append("Zoom: ").append(location.zoom.text()).append("\r\n");
    if (location.iterations)
        text.append("Iterations: ").append(std::to_string(*location.iterations)).append("\r\n");
    if (location.ratio)
        text.append("Ratio: ").append(location.ratio->text()).append("\r\n");
    return text;
}

} // namespace fractal
