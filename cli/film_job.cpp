#include "cli/film_job.h"

#include "cli/deep_job.h"
#include "cli/options.h"
#include "cli/terminal_progress.h"
#include "deep/deep_render.h"
#include "deep/reference_orbit.h"
#include "engine/error.h"
#include "platform/messages.h"
#include "platform/number_text.h"

#include <sys/stat.h>

#include <cstdio>
#include <exception>
#include <vector>

namespace fractal {

namespace {

bool exists(const std::string& name) {
    struct stat status;
    return stat(name.c_str(), &status) == 0;
}

// The default mode's view of a frame: each bound the double nearest its exact decimal, as
// --view reads it.
View doubleView(const DeepView& view) {
    return View{*readDouble(view.xmin.text()), *readDouble(view.xmax.text()),
                *readDouble(view.ymin.text()), *readDouble(view.ymax.text()), true};
}

} // namespace

RenderJob frameJob(const RenderJob& job, int k) {
    const FilmRequest& request = *job.film;
    const DeepView view = frameView(request.film, k);
    RenderJob frame = job;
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
    in.maxIter = frameMaxIter(film, film.frameCount - 1);
    in.jx = Decimal::parse(job.jx);
    in.jy = Decimal::parse(job.jy);
    checkDeepMemory(job, in.maxIter, true); // before the orbit takes it, as a picture's
    return referenceOrbitFor(film.target, in, job.options.size, tick);
}

std::string FramePattern::name(int frame) const {
    std::string number = std::to_string(frame);
    if (static_cast<int>(number.size()) < width)
        number.insert(0, static_cast<std::size_t>(width) - number.size(), '0');
    return before + number + after;
}

std::optional<FramePattern> parseFramePattern(std::string_view name) {
    FramePattern pattern;
    bool found = false;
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
    std::vector<int> missing;
    for (int k = request.first; k <= request.last; ++k)
        if (!exists(request.pattern.name(k)))
            missing.push_back(k);
    std::vector<int> failed;
    std::shared_ptr<const ReferenceOrbit> reference;
    FilmProgress bar(stderr, static_cast<int>(missing.size()));
    for (const int k : missing) {
        RenderJob frame = frameJob(job, k);
        frame.progress = [&](int percent) { bar.update(percent); };
        bar.startFrame(k);
        try {
            if (frame.deep) {
                if (!reference)
                    reference = filmReference(job, [&] { bar.update(0); });
                frame.deep->reference = reference;
            }
            renderFrame(frame);
        } catch (const std::exception& error) {
            bar.note(errorBoxText(messages::frameFailed(k, error.what())));
            failed.push_back(k);
        }
        bar.frameDone();
    }
    if (!failed.empty())
        throw Error(messages::framesFailed(failed));
}

} // namespace fractal
