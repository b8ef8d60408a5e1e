#pragma once

#include "escape.h"
#include "render.h"
#include "view.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace fractal {

// A pixel rectangle as a drag leaves it: two corners, in any order.
struct ZoomRect {
    int x0;
    int y0;
    int x1;
    int y1;
};

struct RenderJob {
    RenderInputs inputs; // jr is left for the render to compute
    RenderOptions options;
    std::vector<ZoomRect> zooms;
    QString output;
};

// What the command line asks for, or the reason it makes no sense. --help and --version are
// handled here and end the process, as QCommandLineParser does.
struct ParsedArguments {
    std::optional<RenderJob> job;
    QString usageError;
    QString helpText;
};

ParsedArguments parseArguments(const QStringList& arguments);

} // namespace fractal
