#include "cli/options.h"

#include "platform/number_text.h"

#include <QCommandLineParser>

namespace fractal {

namespace {

std::optional<ZoomRect> parseZoom(const QString& text) {
    const QStringList parts = text.split(u',');
    if (parts.size() != 4)
        return std::nullopt;
    int corner[4];
    for (int k = 0; k < 4; ++k) {
        const auto value = strToInt(parts[k].trimmed());
        if (!value)
            return std::nullopt;
        corner[k] = *value;
    }
    return ZoomRect{corner[0], corner[1], corner[2], corner[3]};
}

} // namespace

ParsedArguments parseArguments(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Renders the Mandelbrot set or a filled Julia set to a BMP file, pixel for pixel as the "
        "Fractal window draws it.");
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption type("type", "mandelbrot (default) or julia.", "type", "mandelbrot");
    const QCommandLineOption maxIter("maxiter", "Iteration limit (default 30).", "n", "30");
    const QCommandLineOption jx("jx", "Julia origin, real part (default -0.5).", "x", "-0.5");
    const QCommandLineOption jy("jy", "Julia origin, imaginary part (default 0.5).", "y", "0.5");
    const QCommandLineOption zoom(
        "zoom",
        "Zoom into the pixel rectangle with corners (x0, y0) and (x1, y1), as a mouse drag "
        "would; repeat to zoom again.",
        "x0,y0,x1,y1");
    const QCommandLineOption size(
        "size", "Picture size (default 500x400); zoom rectangles stay in 500x400 pixels.", "WxH",
        "500x400");
    const QCommandLineOption threads("threads",
                                     "Threads that compute, up to " + QString::number(kMaxThreads) +
                                         " (default: every core).",
                                     "n", "0");
    const QCommandLineOption plain(
        "plain", "Compute one pixel at a time on one thread, the reference the fast path equals.");
    const QCommandLineOption output({"o", "output"}, "The BMP file to write.", "file");
    parser.addOptions({type, maxIter, jx, jy, zoom, size, threads, plain, output});

    ParsedArguments result;
    result.helpText = parser.helpText();
    if (!parser.parse(arguments)) {
        result.usageError = parser.errorText();
        return result;
    }
    if (parser.isSet("help"))
        parser.showHelp(0);
    if (parser.isSet("version"))
        parser.showVersion();
    if (!parser.positionalArguments().isEmpty()) {
        result.usageError = "Unexpected argument: " + parser.positionalArguments().first();
        return result;
    }

    RenderJob job;
    const QString typeName = parser.value(type);
    if (typeName == "mandelbrot" || typeName == "julia")
        job.inputs.type = typeName == "julia" ? kJulia : kMandelbrot;
    else
        result.usageError = "Unknown type: " + typeName;

    if (const auto value = strToInt(parser.value(maxIter)))
        job.inputs.maxIter = *value;
    else
        result.usageError = "Not an integer: " + parser.value(maxIter);

    // Read as the window reads them, with a point for the separator in every locale.
    job.inputs.jx = strToFloat(parser.value(jx), u'.');
    job.inputs.jy = strToFloat(parser.value(jy), u'.');

    for (const QString& text : parser.values(zoom)) {
        if (const auto rect = parseZoom(text))
            job.zooms.push_back(*rect);
        else
            result.usageError = "Not a rectangle x0,y0,x1,y1: " + text;
    }

    const QStringList sizeParts = parser.value(size).split(u'x');
    const auto width = strToInt(sizeParts.value(0));
    const auto height = strToInt(sizeParts.value(1));
    if (sizeParts.size() == 2 && width > 0 && height > 0)
        job.options.size = {*width, *height};
    else
        result.usageError = "Not a size WxH: " + parser.value(size);

    const auto threadCount = strToInt(parser.value(threads));
    if (threadCount && *threadCount > kMaxThreads)
        result.usageError = "Too many threads: " + parser.value(threads) + " (at most " +
                            QString::number(kMaxThreads) + ")";
    else if (threadCount && *threadCount >= 0)
        job.options.threads = *threadCount;
    else
        result.usageError = "Not a thread count: " + parser.value(threads);
    job.options.plain = parser.isSet(plain);

    job.output = parser.value(output).toLatin1().toStdString();
    if (job.output.empty())
        result.usageError = "No output file: give -o FILE.bmp";

    if (result.usageError.isEmpty())
        result.job = std::move(job);
    return result;
}

} // namespace fractal
