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

// Each frame's estimated cost, for the film's range in order, in steps of a default-mode pixel.
// A small picture of a frame gives its pixels' mean count (frames between the sampled ones take
// it by linear interpolation); deep frames weigh each step more and add their reference orbit.
// The same job gives the same costs on every machine: they come from counts, not timings.
std::vector<double> frameCosts(const RenderJob& job);

// At most `parts` contiguous, non-empty ranges that cover first..first+costs.size()-1 in order,
// each range ending where its cost comes nearest an equal share of the frames left.
std::vector<FrameRange> splitFrames(int first, const std::vector<double>& costs, int parts);

// What --print-jobs prints: the ranges of the job's film, "A..B" a line.
std::string filmJobsText(const RenderJob& job);

} // namespace fractal
