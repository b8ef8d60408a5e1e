/*
 * Renders a film as a run of single-picture jobs handed to a renderer the caller supplies. runFilm
 * claims the folder, then walks the range in order: a frame already whole is kept, another becomes
 * a job through frameJob and is rendered. Deep frames share one reference orbit, made when the
 * first of them needs it and kept for the length of the loop. A frame's failure is noted by number
 * and thrown only once the range is done. The name pattern is parsed beforehand, while the options
 * are read.
 */
#include "cli/film_job.h"

#include "cli/deep_job.h"
#include "cli/film_folder.h"
#include "cli/options.h"
#include "cli/picture_output.h"
#include "cli/terminal_progress.h"
#include "deep/deep_render.h"
#include "deep/reference_orbit.h"
#include "engine/error.h"
#include "platform/messages.h"
#include "platform/number_text.h"

#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace fractal {

namespace {

// The default mode's view of a frame: each bound the double nearest its exact decimal, as
// --view reads it.
View doubleView(const DeepView& view) {
    // The results are dereferenced unchecked, which relies on a bound's own text being a number
    // readDouble accepts.
    return View{*readDouble(view.xmin.text()), *readDouble(view.xmax.text()),
                *readDouble(view.ymin.text()), *readDouble(view.ymax.text()), true};
}

// The film's reference orbit, made for its first deep frame; or why it cannot be, which every
// deep frame after says again without trying once more (the same inputs fail the same way).
struct FilmOrbit {
    std::shared_ptr<const ReferenceOrbit> orbit;
    // Set only for an Error: std::bad_alloc passes that clause by and leaves both fields empty, so
    // the next deep frame tries again.
    std::optional<std::string> refused;
};

// Frame k, its job made here too, so that whatever fails fails this frame alone.
void renderOneFrame(const RenderJob& job, int k, FilmOrbit& reference, FilmProgress& bar,
                    const FrameRenderer& renderFrame) {
    RenderJob frame = frameJob(job, k);
    frame.progress = [&](int percent) { bar.update(percent); };
    if (frame.deep) {
        if (reference.refused)
            throw Error(*reference.refused);
        if (!reference.orbit) {
            try {
                // Takes the film's job, since frame has had its film cleared and filmReference
                // reads it.
                reference.orbit = filmReference(job, [&] { bar.update(0); });
            } catch (const Error& error) {
                reference.refused = error.what();
                throw;
            }
        }
        frame.deep->reference = reference.orbit;
    }
    renderFrame(frame);
}

} // namespace

RenderJob frameJob(const RenderJob& job, int k) {
    const FilmRequest& request = *job.film;
    const DeepView view = frameView(request.film, k);
    RenderJob frame = job;
    // Makes this a single picture: run in main.cpp looks at film first, and would start the whole
    // film again for the frame.
    frame.film.reset();
    frame.maxIter = frameMaxIter(request.film, k);
    frame.output = request.pattern.name(k);
    if (request.allDeep || needsDeep(view, job.options.size)) {
        DeepRequest deep;
        deep.view = viewText(view);
        deep.maxIterGiven = true;
        frame.deep = std::move(deep);
    } else {
        frame.view = doubleView(view);
    }
    return frame;
}

std::shared_ptr<const ReferenceOrbit> filmReference(const RenderJob& job,
                                                    const std::function<void()>& tick) {
    const Film& film = job.film->film;
    DeepInputs in;
    in.type = job.type;
    // The film's final frame, not the range's: with 100 frames and --frames 0..9 this is frame 99,
    // so the parts of a split film use the same limit.
    in.maxIter = frameMaxIter(film, film.frameCount - 1);
    in.jx = Decimal::parse(job.jx);
    in.jy = Decimal::parse(job.jy);
    // Refused as a picture's: only when the orbit, made first, would keep more points than fit.
    const std::optional<MemoryLimit> limit = deepMemoryLimit(job, in.maxIter, true);
    auto reference = referenceOrbitFor(film.target, in, job.options.size, tick,
                                       limit ? limit->points : ReferenceOrbit::kNoPointLimit);
    if (!reference->held())
        throw Error(messages::deepNeedsMemory(limit->needed, limit->available));
    return reference;
}

std::string FramePattern::name(int frame) const {
    std::string number = std::to_string(frame);
    // Pads but never cuts: width 3 gives 007 for 7 and 1234 for 1234.
    if (static_cast<int>(number.size()) < width)
        number.insert(0, static_cast<std::size_t>(width) - number.size(), '0');
    return before + number + after;
}

std::optional<FramePattern> parseFramePattern(std::string_view name) {
    FramePattern pattern;
    bool found = false;
    // Points at the part being filled, and moves to after once the field is found: a%%b%03d.png
    // gives a%b, 3 and .png.
    std::string* text = &pattern.before;
    for (std::size_t at = 0; at < name.size(); ++at) {
        if (name[at] != '%') {
            text->push_back(name[at]);
            continue;
        }
        if (at + 1 < name.size() && name[at + 1] == '%') {
            text->push_back('%');
            ++at;
            continue;
        }
        std::size_t end = at + 1;
        // Takes at most three digits, which keeps stoi in range; a fourth is then found where d
        // must stand, and the name is refused.
        while (end < name.size() && name[end] >= '0' && name[end] <= '9' && end - at <= 3)
            ++end;
        const std::string_view digits = name.substr(at + 1, end - at - 1);
        const bool zeroPadded = digits.empty() || digits.front() == '0';
        if (found || end >= name.size() || name[end] != 'd' || !zeroPadded)
            return std::nullopt;
        pattern.width = digits.empty() ? 0 : std::stoi(std::string(digits));
        found = true;
        text = &pattern.after;
        at = end;
    }
    return found ? std::optional(pattern) : std::nullopt;
}

void runFilm(const RenderJob& job, const FrameRenderer& renderFrame) {
    const FilmRequest& request = *job.film;
    const bool framesAreTheFilms = claimFilmFolder(request.pattern, filmDescription(job));
    std::vector<int> failed;
    std::vector<int> unproven; // written, with pixels nothing proved
    FilmOrbit reference;
    FilmProgress bar(stderr, request.last - request.first + 1);
    for (int k = request.first; k <= request.last; ++k) {
        // Where the folder could not be claimed, a whole picture may be another film's, so the
        // file is not even looked at.
        if (framesAreTheFilms &&
            PictureOutput(request.pattern.name(k)).holdsWholePicture(job.options.size)) {
            bar.frameKept();
            continue;
        }
        bar.startFrame(k);
        try {
            renderOneFrame(job, k, reference, bar, renderFrame);
        } catch (const std::bad_alloc&) {
            bar.note(commandErrorText(kProgram, messages::frameFailed(k, messages::kOutOfMemory)));
            failed.push_back(k);
        } catch (const UnprovenPixels& error) {
            bar.note(commandErrorText(kProgram, messages::frameFailed(k, error.what())));
            unproven.push_back(k);
        } catch (const std::exception& error) {
            bar.note(commandErrorText(kProgram, messages::frameFailed(k, error.what())));
            failed.push_back(k);
        }
        bar.frameDone();
    }
    // Failed frames outrank unproven ones: with both, main exits with 1, not 3, and the unproven
    // frames are named only in their notes.
    if (!failed.empty())
        throw Error(messages::framesFailed(failed));
    if (!unproven.empty())
        throw UnprovenPixels(messages::framesUnproven(unproven));
}

} // namespace fractal
