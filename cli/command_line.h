#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fractal {

// One option the command knows: its names and whether it takes a value.
struct OptionName {
    std::string_view shortName; // one letter, or none
    std::string_view longName;
    bool takesValue;
    bool valueAfterEquals = false; // a switch that may take one as --name=value, and only so
};

// The command line as options with their values and other arguments, read by the usual rules:
// --name value, --name=value, -o value, -ovalue, -o=value, switches run together (-hv), and
// "--" ending the options. A lone "-" is an argument. Options are named by their index in the
// table; arguments are kept byte for byte.
class CommandLine {
  public:
    CommandLine(std::span<const OptionName> options, const std::vector<std::string>& arguments);

    // The last problem met, else every unknown option at once; empty when there is none.
    std::string error() const;

    bool isSet(int option) const { return given_[option]; }
    // The last value given, as later options override earlier ones.
    std::string value(int option, std::string fallback = {}) const;
    const std::vector<std::string>& values(int option) const { return values_[option]; }
    const std::vector<std::string>& positional() const { return positional_; }

  private:
    using Iterator = std::vector<std::string>::const_iterator;

    std::optional<int> find(std::string_view name, std::string_view OptionName::*field);
    void readValue(int option, std::string_view argument, Iterator& at, Iterator end);
    void readShortOptions(std::string_view argument, Iterator& at, Iterator end);

    std::span<const OptionName> options_;
    std::vector<bool> given_;
    std::vector<std::vector<std::string>> values_;
    std::vector<std::string> positional_;
    std::vector<std::string> unknown_;
    std::string error_;
};

} // namespace fractal
