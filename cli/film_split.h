#pragma once

#include <cstdio>
#include <functional>
#include <vector>

namespace fractal {

struct RenderJob;

// Frames first..last of a film, a --frames argument.
struct FrameRange {
    int first = 0;
    int last = 0;
};

// What a film's range costs, in processor seconds, as --print-jobs estimates it: a few frames
// sampled, the others between them by linear interpolation, so that it takes no more memory or
// time for a billion frames than for a hundred. Frames are counted from the range's first.
class FilmCosts {
  public:
    // The sampled frames and what each costs, in order, the range's ends among them.
    FilmCosts(int frames, std::vector<int> sampled, std::vector<double> seconds, int firstDeep,
              double deepRange);

    int frames() const { return frames_; }
    double before(int e) const;  // the cost of the frames before e, 0 <= e <= frames()
    int deepBefore(int e) const; // how many of them are deep
    double deepRange() const { return deepRange_; }

  private:
    std::size_t segment(int k) const; // the last sample at or before k

    int frames_;
    std::vector<int> sampled_;
    std::vector<double> seconds_;
    std::vector<double> before_; // before(sampled_[s])
    int firstDeep_;              // the frames from here on are in deep mode
    double deepRange_;           // once for each range that holds a deep frame: the film's orbit
};

// Each sampled frame's cost is a small picture of it, in its own mode on one thread, timed (the
// quicker of two), its per-pixel part scaled to the frame's size. Timings vary a little from
// run to run, and so may the costs.
FilmCosts filmCosts(const RenderJob& job);

// At most `parts` contiguous, non-empty ranges that cover first..first+frames-1 in order, each
// ending where its cost comes nearest an equal share of what is left, given to `take` one by
// one as each is found.
void splitFrames(int first, const FilmCosts& costs, int parts,
                 const std::function<void(FrameRange)>& take);

// What --print-jobs prints: the ranges of the job's film, "A..B" a line, written as they are
// found.
void printFilmJobs(std::FILE* stream, const RenderJob& job);

} // namespace fractal
