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

inline std::string referenceTooLarge(std::int64_t bytes) {
    return "The reference orbit needs " + std::to_string((bytes + (1 << 20) - 1) >> 20) +
           " MiB of memory, more than this computer has";
}

} // namespace fractal
