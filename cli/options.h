#pragma once

#include "cli/colour_job.h"
#include "cli/deep_job.h"
#include "cli/film_job.h"
#include "engine/escape.h"
#include "engine/render.h"
#include "engine/view.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace fractal {

struct RenderJob {
    int type = kMandelbrot;
    std::int64_t maxIter = 30; // deep mode's up to the largest int64, the default mode's an int
    std::string jx;            // the origin as typed, with a decimal point
    std::string jy;
    RenderOptions options;
    std::optional<View> view;     // where the zooms start; the type's preset when not given
    std::vector<PixelRect> zooms; // corners in any order, as drags leave them
    bool printView = false;
    std::string output;              // the file name's bytes; empty when the view is only printed
    std::optional<DeepRequest> deep; // --deep: exact decimals, any depth
    std::optional<FilmRequest> film; // --film: a zoom, frame by frame
    bool allowMemory = false;        // --allow-memory: deep renders past the memory estimate
    ProgressSink progress;           // a film's frame reports here instead of on a bar of its own
    ColourRequest colour;            // --colour, --palette: the window's colours unless asked
};

// The name the command's messages and --version give.
inline constexpr const char* kProgram = "fractal-render";

// More threads than this would only wait on each other.
inline constexpr int kMaxThreads = 1024;

// A text to print before exiting: the help, the version.
struct Answer {
    std::string text;
};

// Why the command line makes no sense, reported in one line that points to --help.
struct UsageError {
    std::string message;
};

// What the command line asks for: a render, an answer, or a usage error.
using Command = std::variant<RenderJob, Answer, UsageError>;

// Zooms the view by each drag in turn, as the window's drags do: a double view or a deep one.
template <typename AnyView> void applyDrags(AnyView& view, const std::vector<PixelRect>& drags) {
    for (const PixelRect& drag : drags) {
        const PixelRect r = ordered(drag);
        zoomTo(view, r.x0, r.y0, r.x1, r.y1);
    }
}

// The kernels this processor runs, narrowest first, as --kernel names them.
std::string kernelNames();

// The arguments are the command line's bytes, kept as they are, so that a file name is kept
// byte for byte whatever its encoding; messages give them back the same way. The first is the
// program's name, as the help's usage line shows it.
Command parseArguments(const std::vector<std::string>& arguments);

} // namespace fractal
