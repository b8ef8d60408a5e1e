/*
 * Turns palette text into a Palette and back. Text is split into lines, and each trimmed line
 * becomes either a colour stop or a density or offset setting; the first line that is neither ends
 * the read with an error naming its number. Stops keep the order of their lines, while a repeated
 * setting overwrites the earlier one. The writer emits the same line forms, so its text can be
 * read back when the palette has a stop, a positive density and finite numbers.
 */
#include "platform/palette_file.h"

#include "engine/error.h"
#include "platform/messages.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>

namespace fractal {

namespace {

std::optional<int> hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return std::nullopt;
}

std::optional<Rgb> parseStop(std::string_view text) {
    if (text.size() != 7 || text[0] != '#')
        return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : text.substr(1)) {
        const std::optional<int> digit = hexDigit(c);
        if (!digit)
            return std::nullopt;
        // Each digit shifts the earlier ones up by four bits: "#ff8000" ends as 0xff8000, which
        // the casts below cut into 255, 128 and 0.
        value = value << 4 | static_cast<std::uint32_t>(*digit);
    }
    return Rgb{static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
               static_cast<std::uint8_t>(value)};
}

std::optional<double> parseNumber(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops quietly at the first character it can't use, so "1.5x" is refused by the
    // end check. It also accepts "inf" and "nan", hence isfinite.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Dropping "\r" lets files with CRLF line ends read like the others.
std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// One line into the palette; false when it is none of the three kinds.
bool readLine(std::string_view line, Palette& palette) {
    if (const std::optional<Rgb> stop = parseStop(line)) {
        palette.stops.push_back(*stop);
        return true;
    }
    const std::size_t space = line.find_first_of(" \t");
    if (space == std::string_view::npos)
        return false;
    const std::string_view key = line.substr(0, space);
    const std::optional<double> value = parseNumber(trimmed(line.substr(space)));
    if (key == "density" && value && *value > 0)
        palette.density = *value;
    else if (key == "offset" && value)
        palette.offset = *value;
    else
        return false;
    return true;
}

std::string numberText(double value) {
    // The shortest text that reads back as the same double takes at most 24 characters, so 32
    // always suffice. No terminator is written; result.ptr marks the end.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

} // namespace

Palette parsePalette(std::string_view text, std::string_view name) {
    Palette palette;
    int lineNumber = 0;
    // With "a\n", start goes 0, 2, 3: the empty last line is visited and skipped, then start
    // passes size() and the loop ends.
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = trimmed(text.substr(start, end - start));
        // Counted before blank and ";" lines are skipped, so the number in an error matches the
        // file.
        ++lineNumber;
        start = end + 1;
        if (line.empty() || line.front() == ';')
            continue;
        if (!readLine(line, palette))
            throw Error(messages::notAPaletteLine(name, lineNumber, line));
    }
    if (palette.stops.empty())
        throw Error(messages::noPaletteColours(name));
    return palette;
}

std::string paletteText(const Palette& palette) {
    std::string text =
        "density " + numberText(palette.density) + "\noffset " + numberText(palette.offset) + "\n";
    constexpr char kDigits[] = "0123456789abcdef";
    for (const Rgb stop : palette.stops) {
        text += '#';
        for (const std::uint8_t byte : {stop.r, stop.g, stop.b}) {
            text += kDigits[byte >> 4];
            text += kDigits[byte & 15];
        }
        text += '\n';
    }
    return text;
}

Palette readPalette(const std::string& nameOrFile) {
    // A built-in name wins over a file of the same name.
    if (const std::optional<Palette> builtIn = builtInPalette(nameOrFile))
        return *builtIn;
    std::ifstream file(nameOrFile, std::ios::binary);
    if (!file)
        throw Error(messages::cannotReadFile(nameOrFile));
    const std::string text(std::istreambuf_iterator<char>(file), {});
    if (file.bad())
        throw Error(messages::cannotReadFile(nameOrFile));
    return parsePalette(text, nameOrFile);
}

} // namespace fractal
