#pragma once

#include "engine/error.h"

#include <cstdint>
#include <string>

namespace fractal {

// The messages deep mode raises, each in one place.
inline constexpr const char* kNotADecimal = "Not a decimal number";
inline constexpr const char* kFrameTooDeep =
    "the frame's edges need more decimal places than deep mode's numbers hold";

inline std::string locationMissingLine(const std::string& fileName, const std::string& key) {
    return "Location file " + fileName + " has no " + key + ": line";
}

inline std::string locationUnreadable(const std::string& fileName, const std::string& reason) {
    return "Cannot read location file " + fileName + ": " + reason;
}

inline std::string locationBadValue(const std::string& fileName, const std::string& key) {
    return "Location file " + fileName + ": the " + key + ": line is not a number";
}

inline std::string referenceTooLarge(std::int64_t bytes) {
    return "The reference orbit needs " + std::to_string((bytes + (1 << 20) - 1) >> 20) +
           " MiB of memory, more than this computer has";
}

} // namespace fractal
