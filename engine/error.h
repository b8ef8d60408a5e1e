#pragma once

#include <stdexcept>
#include <string>

namespace fractal {

// Every failure the user sees is one of these, carrying the text the error box shows.
class Error : public std::runtime_error {
  public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

inline constexpr const char* kOverflow = "Floating point overflow";
inline constexpr const char* kInvalidOperation = "Invalid floating point operation";
inline constexpr const char* kDivisionByZero = "Floating point division by zero";

} // namespace fractal
