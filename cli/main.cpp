#include "cli/options.h"
#include "cli/terminal_progress.h"
#include "engine/error.h"
#include "engine/render.h"
#include "platform/bmp_file.h"
#include "platform/error_text.h"
#include "platform/number_text.h"
#include "platform/picture.h"
#include "platform/png_file.h"

#include <QCoreApplication>

#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <utility>

using namespace fractal;

namespace {

constexpr int kRenderFailed = 1;
constexpr int kUsageError = 2;

// The view these drags would leave, from the given view or after a Render.
View zoomedView(const RenderJob& job) {
    View view;
    if (job.view) {
        view = *job.view;
        // A bound beyond a double was read as infinite: it fails as an origin beyond one does.
        for (double bound : {view.xmin, view.xmax, view.ymin, view.ymax})
            if (std::isinf(bound))
                throw Error(kOverflow);
    } else {
        applyPreset(view, job.type);
    }
    for (const PixelRect& drag : job.zooms) {
        const PixelRect r = ordered(drag);
        zoomTo(view, r.x0, r.y0, r.x1, r.y1);
    }
    return view;
}

void run(const RenderJob& job) {
    const double jx = strToFloat(job.jx, u'.');
    const double jy = strToFloat(job.jy, u'.');
    const RenderInputs in = renderInputs(job.type, job.maxIter, jx, jy);
    const View view = zoomedView(job);
    if (job.printView)
        std::printf("%s\n", viewText(view).c_str());
    if (job.output.empty())
        return;
    const QSize size(job.options.size.width, job.options.size.height);
    checkBmpSize(size);
    QImage picture = newPicture(size);
    {
        TerminalProgress bar(stderr);
        renderView(
            view, in, [&](int position) { bar.update(position); },
            [&](int i, int j, TColor color) { setPixelColor(picture, i, j, color); }, job.options);
    }
    if (job.output == "-") {
        // Standard output takes the BMP; the progress bar stays on the terminal's stderr.
        const QByteArray bmp = encodeBmp(picture);
        if (std::fwrite(bmp.constData(), 1, static_cast<std::size_t>(bmp.size()), stdout) !=
                static_cast<std::size_t>(bmp.size()) ||
            std::fflush(stdout) != 0)
            throw Error("Stream write error");
    } else if (QString::fromLatin1(job.output).endsWith(".png", Qt::CaseInsensitive)) {
        savePng(picture, job.output);
    } else {
        saveBmp(picture, job.output);
    }
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("fractal-render");
    QCoreApplication::setApplicationVersion(QStringLiteral(FRACTAL_VERSION));

    try {
        QStringList arguments;
        for (int k = 0; k < argc; ++k)
            arguments.append(QString::fromLatin1(argv[k]));
        const ParsedArguments parsed = parseArguments(arguments);
        if (!parsed.job) {
            std::fprintf(stderr, "fractal-render: %s\n\n%s",
                         parsed.usageError.toLatin1().constData(),
                         parsed.helpText.toLatin1().constData());
            return kUsageError;
        }
        run(*parsed.job);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s\n", errorBoxText("Out of memory").c_str());
        return kRenderFailed;
    } catch (const std::exception& error) { // Error, with the user's message, and anything else
        std::fprintf(stderr, "%s\n", errorBoxText(error.what()).c_str());
        return kRenderFailed;
    }
    return 0;
}
