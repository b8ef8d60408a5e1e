#pragma once

#include <string>
#include <vector>

namespace fractal {

// What fractal's command line asks for. It is read before Qt starts, so that --help, --version
// and a mistake need no display: an answer to print, a usage error, or the window to open, with
// the location file to show in it (empty for none).
struct WindowArguments {
    enum Kind { kOpen, kAnswer, kUsageError };
    Kind kind = kOpen;
    std::string text;
};

// The arguments are the command line's bytes, the program's name first. Qt's own options
// (-platform NAME, -style=NAME, --reverse, ...) are left for QApplication to take.
WindowArguments readWindowArguments(const std::vector<std::string>& arguments);

} // namespace fractal
