/*
 * Sorts the arguments in one pass, made by the constructor, into option values and positional
 * arguments. find turns a name into its table index and marks it as given; readValue and
 * readShortOptions then file its value under that index, moving the constructor's iterator when
 * the value is the next argument. Problems are stored and not thrown, so the pass runs to the end
 * and the caller has to ask error() afterwards.
 */
#include "cli/command_line.h"

#include "platform/messages.h"

namespace fractal {

CommandLine::CommandLine(std::span<const OptionName> options,
                         const std::vector<std::string>& arguments)
    : options_(options), given_(options.size()), values_(options.size()) {
    bool optionsEnded = false;
    for (auto at = arguments.begin() + 1; at < arguments.end(); ++at) {
        const std::string_view argument = *at;
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            positional_.emplace_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument[1] == '-') {
            // For --size=3 the = is at 6, so the name is 4 characters long; without an =, the
            // count is huge and substr stops at the end.
            const std::string_view name = argument.substr(2, argument.find('=') - 2);
            if (const auto option = find(name, &OptionName::longName))
                readValue(*option, argument, at, arguments.end());
        } else {
            readShortOptions(argument, at, arguments.end());
        }
    }
}

std::string CommandLine::error() const {
    if (!error_.empty() || unknown_.empty())
        return error_;
    return messages::unknownOptions(unknown_);
}

std::string CommandLine::value(int option, std::string fallback) const {
    // An empty value, as from --name=, counts as given and does not bring the fallback.
    return values_[option].empty() ? fallback : values_[option].back();
}

std::optional<int> CommandLine::find(std::string_view name, std::string_view OptionName::*field) {
    for (std::size_t option = 0; option < options_.size(); ++option) {
        if (options_[option].*field == name) {
            given_[option] = true;
            return static_cast<int>(option);
        }
    }
    unknown_.emplace_back(name);
    return std::nullopt;
}

// The value after "=", or the next argument whatever it is.
void CommandLine::readValue(int option, std::string_view argument, Iterator& at, Iterator end) {
    const auto assign = argument.find('=');
    if (!options_[option].takesValue) {
        if (assign != std::string_view::npos && options_[option].valueAfterEquals)
            values_[option].emplace_back(argument.substr(assign + 1));
        else if (assign != std::string_view::npos)
            error_ = messages::unexpectedValueAfter(argument.substr(0, assign));
    } else if (assign != std::string_view::npos) {
        values_[option].emplace_back(argument.substr(assign + 1));
    } else if (++at == end) {
        // Steps back so that the constructor's own ++at lands on end and not past it.
        --at;
        error_ = messages::missingValueAfter(argument);
    } else {
        values_[option].push_back(*at);
    }
}

// One letter each; the first that takes a value takes the rest of the argument, or the next.
void CommandLine::readShortOptions(std::string_view argument, Iterator& at, Iterator end) {
    std::optional<int> last;
    for (std::size_t k = 1; k < argument.size(); ++k) {
        last = find(argument.substr(k, 1), &OptionName::shortName);
        if (!last)
            continue;
        const bool assigned = k + 1 < argument.size() && argument[k + 1] == '=';
        if (options_[*last].takesValue) {
            if (k + 1 == argument.size())
                break;
            // Taken here because readValue would cut at the first =: -oa=b gives a=b, and -o=b
            // gives b.
            values_[*last].emplace_back(argument.substr(assigned ? k + 2 : k + 1));
            return;
        }
        if (assigned)
            break;
    }
    // In -hvo file, o ends the run and readValue takes file; in -h=x, readValue decides whether
    // the switch may have x.
    if (last)
        readValue(*last, argument, at, end);
}

} // namespace fractal
