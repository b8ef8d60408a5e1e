/*
 * Runs one command and turns its outcome into an exit status. main fills closed standard
 * descriptors, has the arguments parsed, and either prints an answer, reports a usage error or
 * passes the job to run. run tries the kinds of job in turn: a film's split, a film, a deep
 * picture, then a default-mode one. For a film it hands itself to runFilm as the frame renderer,
 * so a frame comes back through it as a single picture. Failures travel as exceptions to main,
 * which prints them and picks the status.
 */
#include "cli/deep_job.h"
#include "cli/film_job.h"
#include "cli/film_split.h"
#include "cli/options.h"
#include "cli/picture_output.h"
#include "cli/terminal_progress.h"
#include "colour/count_pass.h"
#include "engine/error.h"
#include "engine/render.h"
#include "platform/bitmap.h"
#include "platform/messages.h"
#include "platform/number_text.h"
#include "platform/palette_file.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <new>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace fractal;

namespace {

// Also the status when an exception leaves parseArguments, as that call stands inside the same try
// block.
constexpr int kRenderFailed = 1;
constexpr int kUsageError = 2;
// For a film, only when no frame failed outright.
constexpr int kUnprovenPixels = 3;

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
    applyDrags(view, job.zooms);
    return view;
}

void run(const RenderJob& job) {
    // Comes first, as a job to be split has its film set too and would otherwise be rendered.
    if (job.film && job.film->printJobs > 0) {
        printFilmJobs(stdout, job);
        return;
    }
    if (job.film) {
        runFilm(job, run);
        return;
    }
    const PictureOutput output(job.output);
    if (job.deep) {
        runDeep(job, output);
        return;
    }
    const double jx = readFloatArgument(job.jx);
    const double jy = readFloatArgument(job.jy);
    // The cast loses nothing: without --deep, readFractal takes only an int, and a film's two
    // limits are held to one.
    const RenderInputs in = renderInputs(job.type, static_cast<int>(job.maxIter), jx, jy);
    const View view = zoomedView(job);
    if (job.printView)
        print(output.textStream(), viewText(view) + "\n");
    const Colouring colouring = colouringOf(job.colour);
    if (job.colour.printPalette)
        print(output.textStream(), paletteText(paletteOf(colouring)));
    if (output.empty())
        return;
    // Comes before the bitmap is made and the pixels computed, so that a refusal costs no render.
    output.check(job.options.size);
    Bitmap picture(job.options.size);
    if (colouring.usesPalette() || output.keepsCounts()) {
        EscapeCounts counts;
        {
            // The block ends the bar's life before the picture is drawn and written.
            TerminalProgress bar(stderr, job.progress);
            counts = countView(
                view, in, [&](int position) { bar.update(position); }, job.options,
                colouring.smooth || output.keepsCounts());
        }
        drawCounts(picture, counts, colouring);
        output.write(picture, counts, viewLocationText(view, in.maxIter));
        return;
    }
    {
        TerminalProgress bar(stderr, job.progress);
        renderView(
            view, in, [&](int position) { bar.update(position); },
            [&](int i, int j, TColor color) { picture.setPixelColor(i, j, color); }, job.options);
    }
    output.write(picture);
}

// A standard descriptor the caller closed stays unusable, open for reading from /dev/null, so
// that no file this run opens takes its number and receives what was meant for it.
void holdClosedStandardDescriptors() {
    // Goes upwards because open returns the lowest free number: with 1 and 2 closed, the first
    // open takes 1 and the second 2.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF)
            open("/dev/null", O_RDONLY);
    }
}

} // namespace

int main(int argc, char* argv[]) {
    holdClosedStandardDescriptors();
    try {
        std::vector<std::string> arguments(argv, argv + argc);
        // argc may be 0, and parseArguments reads the first argument for its help text.
        if (arguments.empty())
            arguments.emplace_back(kProgram);
        const Command command = parseArguments(arguments);
        if (const auto* answer = std::get_if<Answer>(&command)) {
            print(stdout, answer->text);
            return 0;
        }
        if (const auto* usage = std::get_if<UsageError>(&command)) {
            std::fprintf(stderr, "%s\n", usageErrorText(kProgram, usage->message).c_str());
            return kUsageError;
        }
        // The other two alternatives have returned by now, so the get finds a RenderJob.
        run(std::get<RenderJob>(command));
    } catch (const UnprovenPixels& error) {
        std::fprintf(stderr, "%s\n", commandErrorText(kProgram, error.what()).c_str());
        return kUnprovenPixels;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s\n", commandErrorText(kProgram, messages::kOutOfMemory).c_str());
        return kRenderFailed;
    } catch (const std::exception& error) { // Error, with the user's message, and anything else
        std::fprintf(stderr, "%s\n", commandErrorText(kProgram, error.what()).c_str());
        return kRenderFailed;
    }
    return 0;
}
