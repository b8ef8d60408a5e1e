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

// Each frame's estimated cost in processor seconds, for the film's range in order: a small
// picture of the frame, in its own mode on one thread, timed (the quicker of two), its per-pixel
// part scaled to the frame's size; frames between the sampled ones take theirs by linear
// interpolation. Timings vary a little from run to run, and so may the costs.
std::vector<double> frameCosts(const RenderJob& job);

// At most `parts` contiguous, non-empty ranges that cover first..first+costs.size()-1 in order,
// each range ending where its cost comes nearest an equal share of the frames left.
std::vector<FrameRange> splitFrames(int first, const std::vector<double>& costs, int parts);

// What --print-jobs prints: the ranges of the job's film, "A..B" a line.
std::string filmJobsText(const RenderJob& job);

} // namespace fractal
