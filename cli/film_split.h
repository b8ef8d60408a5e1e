#pragma once

#include <string>
#include <vector>

namespace fractal {

struct RenderJob;

// Frames first..last of a film, a --frames argument.
struct FrameRange {
    int first = 0;
    int last = 0;
};

// What a film's range costs, in processor seconds, as --print-jobs estimates it.
struct FilmCosts {
    std::vector<double> frames; // each frame's own, the range in order
    std::vector<bool> deep;     // whether the frame is rendered in deep mode
    double deepRange = 0;       // once for each range that holds a deep frame: the film's orbit
};

// Each frame's cost is a small picture of it, in its own mode on one thread, timed (the quicker
// of two), its per-pixel part scaled to the frame's size; frames between the sampled ones take
// theirs by linear interpolation. Timings vary a little from run to run, and so may the costs.
FilmCosts filmCosts(const RenderJob& job);

// At most `parts` contiguous, non-empty ranges that cover first..first+frames-1 in order, each
// ending where its cost comes nearest an equal share of what is left.
std::vector<FrameRange> splitFrames(int first, const FilmCosts& costs, int parts);

// What --print-jobs prints: the ranges of the job's film, "A..B" a line.
std::string filmJobsText(const RenderJob& job);

} // namespace fractal
