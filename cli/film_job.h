#pragma once

#include "deep/film.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace fractal {

class ReferenceOrbit;
struct RenderJob;

// The output name of a film with its one frame-number field, %d or %0Nd; %% is a percent sign.
struct FramePattern {
    std::string before;
    int width = 0; // digits, zero-padded
    std::string after;

    std::string name(int frame) const;
};

// Nothing when the name has no such field, or more than one.
std::optional<FramePattern> parseFramePattern(std::string_view name);

// What --film asks for: the zoom itself, read exactly, and the frames to render.
struct FilmRequest {
    Film film;
    int first = 0; // --frames A..B
    int last = 0;
    bool allDeep = false; // --deep: every frame in deep mode, not only those past the doubles
    int printJobs = 0;    // --print-jobs N: only print the ranges of N jobs
    FramePattern pattern;
};

// Frame k: the film's job with that frame's view, MaxIter and file, in deep mode where the frame
// needs it.
RenderJob frameJob(const RenderJob& job, int k);

// The orbit at the target's centre, for the target's MaxIter: it serves every deep frame, since
// each frame holds the target, and is computed once for the film rather than once a frame. tick
// is ReferenceOrbit's. Refused as a picture's is, by the memory estimate, only when the orbit,
// made first, would keep more points than the memory holds (one that settles on a cycle keeps
// one period).
std::shared_ptr<const ReferenceOrbit> filmReference(const RenderJob& job,
                                                    const std::function<void()>& tick = {});

// Renders one frame's job, as frameJob makes it.
using FrameRenderer = std::function<void(const RenderJob& frame)>;

// Claims the frames' folder for the film (claimFilmFolder: another film's folder is refused),
// then renders the film's range frame after frame, keeping each frame whose file is already a
// whole picture of the film's size and format (PictureOutput::holdsWholePicture), so that a film
// stopped or split resumes where it stands; a file of another size, a damaged or empty one is
// rendered again. Each frame is looked at only when its turn comes. A frame that fails, for
// whatever reason, out of memory included, is reported and the rest go on; then an error names
// every frame that failed.
void runFilm(const RenderJob& job, const FrameRenderer& renderFrame);

} // namespace fractal
