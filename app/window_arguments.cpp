/*
 * Sorts the command line into an answer to print, a usage error or a window to open. One pass over
 * the arguments records what it meets: the two flags, unknown options, files and an error about a
 * value. Checks in a fixed order then pick the outcome, so help wins over version whichever comes
 * first. Qt's options are matched against two name tables and passed over, with any separate
 * value, so that they are mistaken neither for files nor for unknown options.
 */
#include "app/window_arguments.h"

#include "platform/messages.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace fractal {

namespace {

constexpr std::string_view kHelp = R"(Usage: fractal [options] [FILE.kfr]
Shows the Mandelbrot set or a filled Julia set in a window, pixel for pixel as
x87 extended arithmetic defines it; a location file opens in deep mode.

Options:
  -h, --help     Displays help on commandline options.
  -v, --version  Displays version information.

Qt's own options, such as -platform NAME and -style NAME, are taken as well.
)";

// The options QApplication takes out of the command line (one dash or two), as Qt documents
// them for the window systems Debian's Qt runs on.
constexpr std::array<std::string_view, 14> kQtOptionsWithValue = {
    "platform",        "platformpluginpath",
    "platformtheme",   "plugin",
    "qwindowgeometry", "geometry",
    "qwindowtitle",    "title",
    "qwindowicon",     "icon",
    "session",         "display",
    "style",           "stylesheet"};
constexpr std::array<std::string_view, 6> kQtSwitches = {"reverse", "widgetcount", "nograb",
                                                         "dograb",  "sync",        "testability"};

template <std::size_t N>
bool among(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

WindowArguments readWindowArguments(const std::vector<std::string>& arguments) {
    std::vector<std::string> unknown;
    std::vector<std::string_view> files;
    std::string error;
    bool help = false;
    bool version = false;
    bool optionsEnded = false;
    for (std::size_t k = 1; k < arguments.size(); ++k) {
        const std::string_view argument = arguments[k];
        // An empty argument and a lone "-" count as files. The size test also keeps the read of
        // argument[1] below in range.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            files.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        const std::string_view name = argument.substr(argument[1] == '-' ? 2 : 1);
        // Without an '=', find returns npos and bare is the whole name, so bare == name means no
        // attached value. "--style=x" gives name "style=x" and bare "style".
        const std::string_view bare = name.substr(0, name.find('='));
        const bool isHelp = bare == "h" || bare == "help";
        const bool isVersion = bare == "v" || bare == "version";
        if ((isHelp || isVersion) && bare != name) {
            error = messages::unexpectedValueAfter(argument.substr(0, argument.find('=')));
        } else if (isHelp) {
            help = true;
        } else if (isVersion) {
            version = true;
        } else if (among(kQtOptionsWithValue, bare)) {
            // A separate value is stepped over here: in "-style x a.kfr", x never reaches files.
            // The increment is skipped when '=' already attached the value.
            if (bare == name && ++k == arguments.size())
                error = messages::missingValueAfter(argument);
        } else if (!among(kQtSwitches, name)) {
            unknown.emplace_back(bare);
        }
    }
    if (error.empty() && !unknown.empty())
        error = messages::unknownOptions(unknown);
    if (!error.empty())
        return {WindowArguments::kUsageError, error};
    if (help)
        return {WindowArguments::kAnswer, std::string(kHelp)};
    if (version)
        return {WindowArguments::kAnswer, "fractal " FRACTAL_VERSION "\n"};
    // Comes after the answers, so "--help a b" still prints the help.
    if (files.size() > 1)
        return {WindowArguments::kUsageError, messages::unexpectedArgument(files[1])};
    return {WindowArguments::kOpen, files.empty() ? std::string() : std::string(files.front())};
}

} // namespace fractal
