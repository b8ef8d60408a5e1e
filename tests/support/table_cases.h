#pragma once

// Table tests: each row is a struct whose `name` says what it checks. gtest prints a row by its
// name, and names each instantiated case after it.
#include <concepts>
#include <ostream>
#include <string>

template <typename Case>
requires requires(const Case& c) {
    { c.name } -> std::convertible_to<std::string>;
}
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

namespace testsupport {

inline constexpr auto caseName = [](const auto& info) { return std::string(info.param.name); };

} // namespace testsupport
