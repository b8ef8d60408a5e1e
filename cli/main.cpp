#include "cli/options.h"
#include "cli/terminal_progress.h"
#include "engine/error.h"
#include "engine/render.h"
#include "platform/bmp_file.h"
#include "platform/error_text.h"
#include "platform/picture.h"

#include <QCoreApplication>

#include <cstdio>
#include <new>
#include <utility>

using namespace fractal;

namespace {

constexpr int kRenderFailed = 1;
constexpr int kUsageError = 2;

// The view a Render followed by these drags would draw.
View zoomedView(const RenderJob& job) {
    View view;
    applyPreset(view, job.inputs.type);
    for (ZoomRect r : job.zooms) {
        if (r.x0 > r.x1)
            std::swap(r.x0, r.x1);
        if (r.y0 > r.y1)
            std::swap(r.y0, r.y1);
        zoomTo(view, r.x0, r.y0, r.x1, r.y1);
    }
    return view;
}

void run(RenderJob job) {
    job.inputs.jr = juliaRadius(job.inputs.jx, job.inputs.jy);
    const View view = zoomedView(job);
    const QSize size(job.options.size.width, job.options.size.height);
    checkBmpSize(size);
    QImage picture = newPicture(size);
    {
        TerminalProgress bar(stderr);
        renderView(
            view, job.inputs, [&](int position) { bar.update(position); },
            [&](int i, int j, TColor color) { setPixelColor(picture, i, j, color); }, job.options);
    }
    saveBmp(picture, job.output);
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
    } catch (const Error& error) {
        std::fprintf(stderr, "%s\n", errorBoxText(error.what()).c_str());
        return kRenderFailed;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s\n", errorBoxText("Out of memory").c_str());
        return kRenderFailed;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", errorBoxText(error.what()).c_str());
        return kRenderFailed;
    }
    return 0;
}
