#include "cli/deep_job.h"
#include "cli/options.h"
#include "cli/terminal_progress.h"
#include "engine/error.h"
#include "engine/render.h"
#include "platform/bitmap.h"
#include "platform/bmp_file.h"
#include "platform/error_text.h"
#include "platform/number_text.h"
#include "platform/png_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

bool endsWithPng(std::string_view name) {
    constexpr std::string_view kSuffix = ".png";
    return name.size() >= kSuffix.size() &&
           std::equal(
               kSuffix.begin(), kSuffix.end(), name.end() - kSuffix.size(),
               [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b); });
}

// Standard output takes the BMP of "-"; the progress bar stays on the terminal's stderr.
void writePicture(const Bitmap& picture, const std::string& output) {
    if (output == "-") {
        const std::string bmp = encodeBmp(picture.rows());
        if (std::fwrite(bmp.data(), 1, bmp.size(), stdout) != bmp.size() ||
            std::fflush(stdout) != 0)
            throw Error("Stream write error");
    } else if (endsWithPng(output)) {
        savePng(picture.rows(), output);
    } else {
        saveBmp(picture.rows(), output);
    }
}

void run(const RenderJob& job) {
    if (job.deep) {
        runDeep(job, [&](const Bitmap& picture) { writePicture(picture, job.output); });
        return;
    }
    const double jx = strToFloat(fromLatin1(job.jx), u'.');
    const double jy = strToFloat(fromLatin1(job.jy), u'.');
    const RenderInputs in = renderInputs(job.type, job.maxIter, jx, jy);
    const View view = zoomedView(job);
    if (job.printView)
        std::printf("%s\n", viewText(view).c_str());
    if (job.output.empty())
        return;
    checkBmpSize(job.options.size);
    Bitmap picture(job.options.size);
    {
        TerminalProgress bar(stderr);
        renderView(
            view, in, [&](int position) { bar.update(position); },
            [&](int i, int j, TColor color) { picture.setPixelColor(i, j, color); }, job.options);
    }
    writePicture(picture, job.output);
}

} // namespace

int main(int argc, char* argv[]) {
    try {
        std::vector<std::string> arguments(argv, argv + argc);
        if (arguments.empty())
            arguments.emplace_back("fractal-render");
        const ParsedArguments parsed = parseArguments(arguments);
        if (!parsed.answer.empty()) {
            std::fputs(parsed.answer.c_str(), stdout);
            return 0;
        }
        if (!parsed.job) {
            std::fprintf(stderr, "fractal-render: %s\n\n%s", parsed.usageError.c_str(),
                         parsed.helpText.c_str());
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
