/*
 * Carries out one deep-mode job, from the typed numbers to a written and checked picture. runDeep
 * settles the view and MaxIter, prints what is asked, and stops there if no picture or check is
 * wanted; otherwise it settles the memory question and has countDeep fill the counts that the
 * drawing, the files and the check all share. It dereferences the parsed view without a test, so
 * deepUsageError has to have accepted the job first. Failures in the work itself are thrown as
 * Error.
 */
#include "cli/deep_job.h"

#include "cli/colour_job.h"
#include "cli/options.h"
#include "cli/picture_output.h"
#include "cli/terminal_progress.h"
#include "colour/smooth_count.h"
#include "deep/deep_error.h"
#include "deep/deep_render.h"
#include "deep/escape_shade.h"
#include "deep/f3_parameters.h"
#include "deep/location.h"
#include "deep/pass_memory.h"
#include "deep/verify.h"
#include "engine/error.h"
#include "platform/available_memory.h"
#include "platform/bitmap.h"
#include "platform/messages.h"
#include "platform/palette_file.h"
#include "platform/png_file.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

namespace fractal {

namespace {

// Why text is not a decimal deep mode reads, or nothing.
std::optional<std::string> decimalProblem(const std::string& text) {
    // Parsed only for the exception it may throw; the number itself is dropped and read again by
    // runDeep.
    try {
        Decimal::parse(text);
        return std::nullopt;
    } catch (const Error& error) {
        return error.what();
    }
}

// The view the job starts from, then every drag.
DeepView deepView(const RenderJob& job, DeepInputs& in) {
    const DeepRequest& deep = *job.deep;
    DeepView view;
    if (!deep.location.empty()) {
        const Location location = readLocationOrPicture(deep.location, deep.unsupported);
        view = locationView(location, job.options.size);
        // The file's count replaces the job's in the caller's inputs, so in.maxIter is final only
        // once this function has returned.
        if (location.iterations && !deep.maxIterGiven)
            in.maxIter = *location.iterations;
    } else if (!deep.view.empty()) {
        view = *parseDeepView(deep.view);
    } else {
        applyPreset(view, job.type);
    }
    applyDrags(view, job.zooms);
    return view;
}

void verifyPicture(const DeepView& view, const DeepInputs& in, const RenderJob& job,
                   const std::vector<std::int64_t>& counts, const DeepStatistics& pass,
                   std::FILE* reportTo) {
    const PictureSize size = job.options.size;
    // Counts lie column by column: in a picture 4 wide and 3 high, pixel (2, 1) is at 2 * 3 + 1 =
    // 7.
    const VerifyReport report = verifyDeep(
        view, in, size, job.deep->verifySamples,
        [&](int i, int j) { return counts[static_cast<std::size_t>(i) * size.height + j]; },
        pass.ballProofs, job.options.threads);
    // Printed before the throw, so the report is seen when samples disagree too.
    print(reportTo, verifyText(report));
    if (report.disagree > 0)
        throw Error(messages::kPixelsDisagree);
}

// The pass, each count to the sink as it comes and kept for the check and the files; and, when
// asked, their fractions, replayed from the pass's reference, made here for that.
// With a point limit (memoryLimit), the orbit is made first, and refused as the estimate
// refuses the render unless it holds within the limit.
EscapeCounts countDeep(const DeepView& view, const DeepInputs& in, const RenderJob& job,
                       bool fractions, const PixelCountSink& each, DeepStatistics& pass,
                       const std::optional<MemoryLimit>& memoryLimit) {
    const PictureSize size = job.options.size;
    EscapeCounts escapes{size, in.maxIter, {}, {}};
    // Sized before the pass because the sink below stores by index and does not append. The cast
    // makes the product a size_t, where two ints could overflow.
    escapes.counts.resize(static_cast<std::size_t>(size.width) * size.height);
    TerminalProgress bar(stderr, job.progress);
    std::shared_ptr<const ReferenceOrbit> reference = job.deep->reference;
    // A picture inside the known components escapes nowhere: nothing to shade, no orbit.
    const bool interiorOnly = everyPixelInKnownComponent(view, in, size);
    // A reference brought by the job is used as it is. Otherwise one is made here only for the
    // fractions, which need it after the pass, or to try it against the point limit; in other
    // cases deepCounts is handed a null reference.
    if (!reference && (fractions || memoryLimit) && !interiorOnly)
        reference = referenceOrbitFor(
            view, in, size, [&] { bar.update(0); },
            memoryLimit ? memoryLimit->points : ReferenceOrbit::kNoPointLimit);
    // An orbit that did not end within the limit is refused here, before a pixel is counted, with
    // the byte figures of the first estimate.
    if (reference && !reference->held())
        throw Error(messages::deepNeedsMemory(memoryLimit->needed, memoryLimit->available));
    pass = deepCounts(
        view, in, [&](int position) { bar.update(position); },
        [&](int i, int j, std::int64_t count) {
            each(i, j, count);
            escapes.counts[escapes.index(i, j)] = count;
        },
        {job.options.threads, size, true, reference});
    // An interior picture may have no reference to replay, so its pixels all get the same fixed
    // escape point. In the other branch the reference cannot be null: asking for fractions outside
    // the interior case has made one above if the job brought none.
    if (fractions && interiorOnly)
        escapes.fractions =
            smoothFractions(std::vector<EscapePoint>(escapes.counts.size(), EscapePoint{0, 4.0}));
    else if (fractions)
        escapes.fractions = smoothFractions(
            deepEscapePoints(view, in, size, *reference, escapes.counts, job.options.threads));
    return escapes;
}

} // namespace

Location readLocationOrPicture(const std::string& fileName, Unsupported unsupported) {
    if (pictureFormat(fileName) != PictureFormat::kPng)
        return readLocation(fileName, unsupported);
    const std::optional<std::string> comment = readPngComment(fileName);
    if (!comment)
        throw Error(messages::noLocationInPicture(fileName));
    return parseLocation(*comment, fileName, unsupported);
}

std::string deepUsageError(const RenderJob& job) {
    const DeepRequest& deep = *job.deep;
    // The first problem found is the one returned: --jx, then --jy, then the view. A text that is
    // no number at all gets a message of its own; other refusals pass on the parser's reason.
    for (const auto& [name, text] : {std::pair{"--jx", job.jx}, std::pair{"--jy", job.jy}})
        if (const std::optional<std::string> problem = decimalProblem(text))
            return *problem == kNotADecimal ? messages::notADecimal(name, text)
                                            : messages::decimalRefused(name, *problem);
    if (!deep.view.empty()) {
        std::optional<DeepView> view;
        // Parsing fails in two ways: it throws for a number it refuses, and returns nothing for a
        // text that is not a view.
        try {
            view = parseDeepView(deep.view);
        } catch (const Error& error) {
            return messages::decimalRefused("--view", error.what());
        }
        if (!view)
            return messages::notAView(deep.view);
        if (!isOrdered(*view))
            return messages::notAnOrderedView(deep.view);
        if (!deep.location.empty())
            return messages::kViewOrLocation;
    }
    return {};
}

std::optional<MemoryLimit> deepMemoryLimit(const RenderJob& job, std::int64_t maxIter,
                                           bool countReference) {
    if (job.allowMemory)
        return std::nullopt;
    const std::int64_t needed = deepRenderBytes(job.options.size, maxIter, countReference);
    const std::int64_t available = availableMemory();
    if (needed <= available)
        return std::nullopt;
    // With room for 5,000,000 points the cap gives 1,048,576; with room for only 1, the pixels
    // leave no space for an orbit and the render is refused below.
    const std::int64_t points =
        std::min(referencePointsWithin(job.options.size, available), kMostPointsTried);
    if (!countReference || points < 2)
        throw Error(messages::deepNeedsMemory(needed, available));
    return MemoryLimit{points, needed, available};
}

void checkDeepMemory(const RenderJob& job, std::int64_t maxIter, bool countReference) {
    if (job.allowMemory)
        return;
    // The same estimate as in deepMemoryLimit, but with no second chance for a shorter orbit.
    const std::int64_t needed = deepRenderBytes(job.options.size, maxIter, countReference);
    if (const std::int64_t available = availableMemory(); needed > available)
        throw Error(messages::deepNeedsMemory(needed, available));
}

void runDeep(const RenderJob& job, const PictureOutput& output) {
    DeepInputs in;
    in.type = job.type;
    in.maxIter = job.maxIter;
    in.jx = Decimal::parse(job.jx);
    in.jy = Decimal::parse(job.jy);
    // Has to follow the setting of in.maxIter, which a location file may replace here, and precede
    // each use of it below.
    const DeepView view = deepView(job, in);
    if (job.printView)
        print(output.textStream(), viewText(view) + "\n");
    if (job.deep->printLocation) {
        // Unlike in pictureLocationText, an Error from viewLocation is not caught: a location
        // asked for in print must exist or the job ends.
        const Location location = viewLocation(view, in.maxIter, job.options.size);
        print(output.textStream(), job.deep->printFormat == LocationFormat::kF3
                                       ? f3ParametersText(location)
                                       : locationText(location));
    }
    // Read before the render, so that a palette that cannot be read fails at once and not after
    // the pass.
    const Colouring colouring = colouringOf(job.colour);
    if (job.colour.printPalette)
        print(output.textStream(), paletteText(paletteOf(colouring)));
    if (output.empty() && job.deep->verifySamples == 0)
        return;
    const PictureSize size = job.options.size;
    if (!output.empty())
        output.check(size);
    // The default mode's message for MaxIter 0 at its preset, whichever view or file gave it,
    // before any work: a pass would only end in it at the first pixel.
    if (in.maxIter == 0)
        throw Error(kInvalidOperation);
    // The orbit counts towards the estimate only if this job has to make it: not when a film
    // shares its own, nor when the whole picture is interior and needs none.
    const std::optional<MemoryLimit> memoryLimit = deepMemoryLimit(
        job, in.maxIter,
        job.deep->reference == nullptr && !everyPixelInKnownComponent(view, in, size));
    Bitmap picture(size);
    DeepStatistics pass;
    const EscapeCounts escapes = countDeep(
        view, in, job, colouring.smooth || output.keepsCounts(),
        [&](int i, int j, std::int64_t count) {
            // Without a palette a pixel's colour follows from its count alone and is set as the
            // count arrives. Palette colours wait for drawCounts after the pass, when the
            // fractions that smooth colouring needs exist too.
            if (!colouring.usesPalette())
                picture.setPixelColor(i, j, deepColor(count, in.maxIter));
        },
        pass, memoryLimit);
    if (colouring.usesPalette())
        drawCounts(picture, escapes, colouring);
    if (!output.empty())
        output.write(picture, escapes, pictureLocationText(view, in.maxIter, size));
    if (job.deep->verifySamples > 0)
        verifyPicture(view, in, job, escapes.counts, pass, output.textStream());
    // Reached only if the check found no disagreement, since that throws first.
    if (pass.unprovenPixels > 0)
        throw UnprovenPixels(messages::unprovenPixels(pass.unprovenPixels));
}

} // namespace fractal
