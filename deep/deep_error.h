#pragma once

#include "engine/error.h"

#include <cstdint>
#include <string>

namespace fractal {

// The messages deep mode raises, each in one place.
// Each a predicate, which the reader puts after the number's name: "the Re: line is ...".
inline constexpr const char* kNotADecimal = "is not a decimal number";
inline constexpr const char* kFrameTooDeep =
    "the frame's edges need more decimal places than deep mode's numbers hold";

inline std::string tooManyDigits(std::int64_t limit) {
    return "has too many digits (limit " + std::to_string(limit) + ")";
}

inline std::string decimalTooLarge(std::int64_t maxExponent) {
    return "is too large (limit: below 1e" + std::to_string(maxExponent) + ")";
}

inline std::string decimalTooFine(std::int64_t maxExponent) {
    return "has digits too fine (limit: none below 1e-" + std::to_string(maxExponent) + ")";
}

inline std::string tooDeep(std::int64_t maxExponent) {
    return "the view is too deep: its numbers would need digits below 1e-" +
           std::to_string(maxExponent);
}

inline std::string tooWide(std::int64_t maxExponent) {
    return "the view is too wide: its numbers would reach 1e" + std::to_string(maxExponent);
}

inline constexpr const char* kNoHeightNoZoom =
    "the view has no height, so no zoom: a location cannot give it";

inline std::string locationMissingLine(const std::string& fileName, const std::string& key) {
    return "Location file " + fileName + " has no " + key + ": line";
}

inline std::string locationUnreadable(const std::string& fileName, const std::string& reason) {
    return "Cannot read location file " + fileName + ": " + reason;
}

// Why a location's line was refused: kNotADecimal, or a Decimal limit's message.
inline std::string locationBadValue(const std::string& fileName, const std::string& key,
                                    const std::string& why) {
    return "Location file " + fileName + ": the " + key + ": line " + why;
}

inline constexpr const char* kNotPositive = "is not above 0";
inline constexpr const char* kNotACount = "is not a whole number of at least 0";

inline std::string countTooLarge(std::int64_t most) {
    return "is too large (limit " + std::to_string(most) + ")";
}

inline std::string locationTooLong(std::int64_t mebibytes) {
    return "longer than " + std::to_string(mebibytes) + " MiB, more than a location holds";
}

// A line that asks for a picture Fractal does not draw: "line 5, FractalType: 1 asks for a formula
// Fractal does not draw (only 0, the Mandelbrot set)". setting is the line as the file has it.
inline std::string unsupportedLine(const std::string& fileName, int line,
                                   const std::string& setting, const std::string& asks,
                                   const std::string& only) {
    return "Location file " + fileName + ": line " + std::to_string(line) + ", " + setting +
           " asks for " + asks + " Fractal does not draw (only " + only + ")";
}

// A line's key and value as a message shows them: a value past 40 characters is cut, "...".
inline std::string settingText(const std::string& key, const std::string& separator,
                               const std::string& value) {
    constexpr std::size_t kMostShown = 40;
    return key + separator +
           (value.size() > kMostShown ? value.substr(0, kMostShown) + "..." : value);
}

// What such a line asks for, and the one value Fractal draws.
inline constexpr const char* kAsksFormula = "a formula";
inline constexpr const char* kAsksPower = "a power";
inline constexpr const char* kAsksHybrid = "a hybrid formula";
inline constexpr const char* kAsksRotation = "a rotation";
inline constexpr const char* kAsksStretch = "a stretch";
inline constexpr const char* kAsksSeed = "an orbit that does not start at 0";
inline constexpr const char* kAsksReflection = "a reflected picture";
inline constexpr const char* kAsksExponentialMap = "an exponential map";
inline constexpr const char* kAsksUnknown = "a setting";
inline constexpr const char* kOnlyMandelbrotType = "0, the Mandelbrot set";
inline constexpr const char* kOnlyPowerTwo = "2, z^2 + c";
inline constexpr const char* kOnlyNone = "0, none";
inline constexpr const char* kOnlyZero = "0";
inline constexpr const char* kOnlySquarePixels = "360, square pixels";
inline constexpr const char* kOnlyFalse = "false";
inline constexpr const char* kOnlyKnownKeys = "the keys Fraktaler 3 writes";

// A Fraktaler 3 parameter file whose text this reader does not take: the line and why.
inline std::string parameterSyntax(const std::string& fileName, int line, const std::string& why) {
    return "Location file " + fileName + ": line " + std::to_string(line) +
           " is not TOML this reader takes: " + why;
}

// A value of the right syntax that is refused: "line 3, location.zoom is not above 0".
inline std::string parameterBadValue(const std::string& fileName, int line, const std::string& key,
                                     const std::string& why) {
    return "Location file " + fileName + ": line " + std::to_string(line) + ", " + key + " " + why;
}

inline constexpr const char* kNotAString = "is not a string, as Fraktaler 3 writes it";
inline constexpr const char* kNotAnInteger = "is not an integer";
inline constexpr const char* kDefinedTwice = "defines a key again";
inline constexpr const char* kUnendedString = "a string that does not end";
inline constexpr const char* kBadEscape = "an escape in a string that TOML has not";
inline constexpr const char* kNoValue = "a value this reader does not know";
inline constexpr const char* kNoKey = "no key";
inline constexpr const char* kNoEquals = "no = after the key";
inline constexpr const char* kNoLineEnd = "more after the value";
inline constexpr const char* kUnendedHeader = "a table name without its ]";
inline constexpr const char* kUnendedList = "an array or inline table that does not end";

inline std::string referenceTooLarge(std::int64_t bytes) {
    const std::int64_t mebibytes = (bytes >> 20) + ((bytes & ((1 << 20) - 1)) != 0 ? 1 : 0);
    return "The reference orbit needs " + std::to_string(mebibytes) +
           " MiB of memory, more than this computer has";
}

} // namespace fractal
