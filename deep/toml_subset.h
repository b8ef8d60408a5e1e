#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fractal {

// A value of a TOML file as the subset reader keeps it: a string's characters, a number's text
// without its underscores, "true" or "false"; an array or inline table is read and kept only as
// kOther, for the tables that do not matter.
struct TomlValue {
    enum class Kind { kString, kInteger, kFloat, kBoolean, kOther };
    Kind kind;
    std::string text;
};

// One key and its value: the key's full dotted name ("location.real", the key of an array of
// tables without an index: "formula.power") and the line it starts on.
struct TomlEntry {
    std::string key;
    int line;
    TomlValue value;
};

// The entries of a TOML text in their order: comments, [tables], [[arrays of tables]], dotted and
// quoted keys, every string form with its escapes and line-ending backslashes, integers, floats,
// booleans, arrays and inline tables. Dates and integers in hex, octal or binary are refused,
// as are keys defined twice; each error names fileName and the line.
std::vector<TomlEntry> parseToml(std::string_view text, const std::string& fileName);

} // namespace fractal
