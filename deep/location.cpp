#include "deep/location.h"

#include "deep/deep_error.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

namespace fractal {

namespace {

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The value of the last "key:" line, if any.
std::optional<std::string_view> lineValue(std::string_view text, std::string_view key) {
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
    } catch (const Error&) {
        throw Error(locationBadValue(fileName, key));
    }
}

std::optional<std::int64_t> iterations(std::string_view text, const std::string& fileName) {
    const std::optional<std::string_view> value = lineValue(text, "Iterations");
    if (!value)
        return std::nullopt;
    try {
        const mpq_class count = Decimal::parse(*value).rational();
        if (count.get_den() == 1 && sgn(count) >= 0 && count <= std::numeric_limits<int>::max())
            return count.get_num().get_si();
    } catch (const Error&) {
    }
    throw Error(locationBadValue(fileName, "Iterations"));
}

} // namespace

Location parseLocation(std::string_view text, const std::string& fileName) {
    Location location{requiredDecimal(text, fileName, "Re"), requiredDecimal(text, fileName, "Im"),
                      requiredDecimal(text, fileName, "Zoom"), iterations(text, fileName)};
    if (location.zoom.sign() <= 0)
        throw Error(locationBadValue(fileName, "Zoom"));
    return location;
}

Location readLocation(const std::string& fileName) {
    std::ifstream file(fileName, std::ios::binary);
    if (!file)
        throw Error(locationUnreadable(fileName, std::strerror(errno)));
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad())
        throw Error(locationUnreadable(fileName, std::strerror(errno)));
    return parseLocation(text.str(), fileName);
}

Decimal nearestDecimal(const mpq_class& value, int significantDigits) {
    if (sgn(value) == 0)
        return Decimal();
    const auto digitsOf = [](const mpz_class& n) {
        return static_cast<long>(mpz_sizeinbase(n.get_mpz_t(), 10));
    };
    // |value| is about 10^magnitude: its last kept digit is significantDigits below that.
    const long magnitude = digitsOf(abs(value.get_num())) - digitsOf(value.get_den());
    return roundedToPower(value, magnitude - significantDigits);
}

DeepView locationView(const Location& location, PictureSize size) {
    const mpq_class halfHeight = mpq_class(2) / location.zoom.rational();
    const Decimal halfHeightDecimal = nearestDecimal(halfHeight, kLocationDigits);
    const Decimal halfWidth =
        nearestDecimal(halfHeightDecimal.rational() * size.width / size.height, kLocationDigits);
    DeepView view;
    view.xmin = location.re - halfWidth;
    view.xmax = location.re + halfWidth;
    view.ymin = location.im - halfHeightDecimal;
    view.ymax = location.im + halfHeightDecimal;
    view.zoomed = true;
    return view;
}

Location viewLocation(const DeepView& view, std::int64_t iterations) {
    const mpq_class height = (view.ymax - view.ymin).rational();
    Location location;
    location.re = (view.xmin + view.xmax).dividedBy(2);
    location.im = (view.ymin + view.ymax).dividedBy(2);
    location.zoom = sgn(height) == 0 ? Decimal() : nearestDecimal(4 / height, kLocationDigits);
    location.iterations = iterations;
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
    return text;
}

} // namespace fractal
