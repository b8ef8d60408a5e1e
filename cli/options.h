#pragma once

#include "engine/escape.h"
#include "engine/render.h"
#include "engine/view.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace fractal {

struct RenderJob {
    int type = kMandelbrot;
    int maxIter = 30;
    QString jx; // the origin as typed, with a decimal point
    QString jy;
    RenderOptions options;
    std::optional<View> view;     // where the zooms start; the type's preset when not given
    std::vector<PixelRect> zooms; // corners in any order, as drags leave them
    bool printView = false;
    std::string output; // the file name's bytes; empty when the view is only printed
};

// More threads than this would only wait on each other.
inline constexpr int kMaxThreads = 1024;

// What the command line asks for, or the reason it makes no sense. --help and --version are
// handled here and end the process, as QCommandLineParser does.
struct ParsedArguments {
    std::optional<RenderJob> job;
    QString usageError;
    QString helpText;
};

// The arguments carry the command line's bytes one to a character (Latin-1), so that a file
// name is kept byte for byte whatever its encoding; messages give the bytes back the same way.
ParsedArguments parseArguments(const QStringList& arguments);

} // namespace fractal
