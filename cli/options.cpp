#include "cli/options.h"

#include "platform/number_text.h"

#include <QCommandLineParser>

#include <array>

namespace fractal {

namespace {

// Four comma-separated numbers, each read by `read`, which gives an optional.
template <typename Read>
auto fourNumbers(const QString& text, Read read)
    -> std::optional<std::array<typename decltype(read(QString()))::value_type, 4>> {
    const QStringList parts = text.split(u',');
    if (parts.size() != 4)
        return std::nullopt;
    std::array<typename decltype(read(QString()))::value_type, 4> numbers;
    for (int k = 0; k < 4; ++k) {
        const auto value = read(parts[k]);
        if (!value)
            return std::nullopt;
        numbers[k] = *value;
    }
    return numbers;
}

std::optional<PixelRect> parseZoom(const QString& text) {
    const auto c = fourNumbers(text, [](const QString& part) { return strToInt(part.trimmed()); });
    return c ? std::optional(PixelRect{(*c)[0], (*c)[1], (*c)[2], (*c)[3]}) : std::nullopt;
}

// Each number read exactly. A number beyond a double reads as infinite, which the render
// reports as the overflow it is.
std::optional<View> parseView(const QString& text) {
    const auto b =
        fourNumbers(text, [](const QString& part) { return readDouble(part.toStdString()); });
    return b ? std::optional(View{(*b)[0], (*b)[1], (*b)[2], (*b)[3], true}) : std::nullopt;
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
    const QCommandLineOption view(
        "view",
        "Start from this view of the plane instead of the type's preset; each number is read "
        "exactly.",
        "xmin,xmax,ymin,ymax");
    const QCommandLineOption printView(
        "print-view",
        "Print the final view, after --view and every --zoom, as a --view argument, each number "
        "the shortest that reads back the same; without -o, only print.");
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
    const QCommandLineOption output(
        {"o", "output"},
        "The file to write: a PNG when its name ends in .png, a BMP otherwise; - writes the BMP "
        "to standard output.",
        "file");
    parser.addOptions({type, maxIter, jx, jy, view, zoom, printView, size, threads, plain, output});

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

    // The first usage error ends the reading.
    const auto usage = [&result](const QString& error) {
        result.usageError = error;
        return result;
    };
    RenderJob job;
    const QString typeName = parser.value(type);
    if (typeName != "mandelbrot" && typeName != "julia")
        return usage("Unknown type: " + typeName);
    job.type = typeName == "julia" ? kJulia : kMandelbrot;

    const auto maxIterValue = strToInt(parser.value(maxIter));
    if (!maxIterValue)
        return usage("Not an integer: " + parser.value(maxIter));
    job.maxIter = *maxIterValue;

    // Read when the render starts, as the window reads them, a failure being the render's.
    job.jx = parser.value(jx);
    job.jy = parser.value(jy);

    if (parser.isSet(view)) {
        job.view = parseView(parser.value(view));
        if (!job.view)
            return usage("Not a view xmin,xmax,ymin,ymax: " + parser.value(view));
    }
    job.printView = parser.isSet(printView);

    for (const QString& text : parser.values(zoom)) {
        const auto rect = parseZoom(text);
        if (!rect)
            return usage("Not a rectangle x0,y0,x1,y1: " + text);
        job.zooms.push_back(*rect);
    }

    const QStringList sizeParts = parser.value(size).split(u'x');
    const auto width = strToInt(sizeParts.value(0));
    const auto height = strToInt(sizeParts.value(1));
    if (sizeParts.size() != 2 || !(width > 0) || !(height > 0))
        return usage("Not a size WxH: " + parser.value(size));
    job.options.size = {*width, *height};

    const auto threadCount = strToInt(parser.value(threads));
    if (!threadCount || *threadCount < 0)
        return usage("Not a thread count: " + parser.value(threads));
    if (*threadCount > kMaxThreads)
        return usage("Too many threads: " + parser.value(threads) + " (at most " +
                     QString::number(kMaxThreads) + ")");
    job.options.threads = *threadCount;
    job.options.plain = parser.isSet(plain);

    job.output = parser.value(output).toLatin1().toStdString();
    if (job.output.empty() && !job.printView)
        return usage("No output file: give -o FILE.bmp");

    result.job = std::move(job);
    return result;
}

} // namespace fractal
