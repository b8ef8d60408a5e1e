#include "cli/film_split.h"

#include "cli/film_job.h"
#include "cli/options.h"
#include "cli/picture_output.h"
#include "deep/deep_render.h"
#include "engine/error.h"
#include "platform/number_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <utility>

namespace fractal {

namespace {

// The small picture's longer side: enough pixels to see where the set's interior lies, and in
// the default mode, whose pixels are quick, enough that starting the pass counts little, yet a
// small share of a small frame's.
constexpr int kDeepSampleSide = 16;
constexpr int kSampleSide = 32;
// More frames than this are sampled evenly, the ends and the first deep frame included, and
// interpolated between.
constexpr int kMostSamples = 48;
// What the small picture leaves out, in seconds as measured on a 2-core x86-64: a pixel's
// colour and its share of the PNG file, and a frame's file and set-up.
constexpr double kPixelSeconds = 30e-9;
constexpr double kFrameSeconds = 0.3e-3;

PictureSize sampleSize(PictureSize size, int side) {
    const int longer = std::max(size.width, size.height);
    if (longer <= side)
        return size;
    const auto scaled = [&](int length) {
        return std::max(1, static_cast<int>(std::lround(double(length) * side / longer)));
    };
    return {scaled(size.width), scaled(size.height)};
}

double processorSeconds(clockid_t clock) {
    timespec time;
    clock_gettime(clock, &time);
    return double(time.tv_sec) + double(time.tv_nsec) * 1e-9;
}

// What a small picture of a frame took, in processor seconds.
struct SampleCost {
    double fixed = 0;    // deep mode: the approximation tables, on the calling thread
    double perPixel = 0; // the rest, on the worker
};

// The small picture in the frame's own mode, on one worker: the calling thread computes what the
// frame needs once, the worker every pixel. Processor time, not the clock's, so that other work
// on the machine counts little. A frame that fails costs nothing here; it fails quickly.
SampleCost sampleCost(const RenderJob& frame,
                      const std::shared_ptr<const ReferenceOrbit>& reference) {
    const PictureSize size =
        sampleSize(frame.options.size, frame.deep ? kDeepSampleSide : kSampleSide);
    const double processStart = processorSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double threadStart = processorSeconds(CLOCK_THREAD_CPUTIME_ID);
    try {
        if (frame.deep) {
            DeepInputs in;
            in.type = frame.type;
            in.maxIter = frame.maxIter;
            in.jx = Decimal::parse(frame.jx);
            in.jy = Decimal::parse(frame.jy);
            deepCounts(
                *parseDeepView(frame.deep->view), in, [](int) {}, [](int, int, std::int64_t) {},
                {1, size, true, reference});
        } else {
            RenderOptions options = frame.options;
            options.threads = 1;
            options.size = size;
            const RenderInputs in =
                renderInputs(frame.type, static_cast<int>(frame.maxIter),
                             readFloatArgument(frame.jx), readFloatArgument(frame.jy));
            renderView(
                *frame.view, in, [](int) {}, [](int, int, TColor) {}, options);
        }
    } catch (const Error&) {
        return {};
    }
    const double all = processorSeconds(CLOCK_PROCESS_CPUTIME_ID) - processStart;
    const double caller = frame.deep ? processorSeconds(CLOCK_THREAD_CPUTIME_ID) - threadStart : 0;
    return {caller, (all - caller) / (double(size.width) * size.height)};
}

// Whether frame k (of the whole film) is rendered in deep mode; a frame too deep to be made is.
bool isDeep(const RenderJob& job, int k) {
    try {
        return frameJob(job, k).deep.has_value();
    } catch (const Error&) {
        return true;
    }
}

// The range's first deep frame, counted from the range's first; its length when there is none.
// Frames only go deeper, so those in deep mode are the last ones: found by halving.
int firstDeepFrame(const RenderJob& job) {
    const FilmRequest& request = *job.film;
    int low = request.first; // every frame before low is in the default mode
    int high = request.last + 1;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (isDeep(job, middle))
            high = middle;
        else
            low = middle + 1;
    }
    return low - request.first;
}

// The frames sampled, in order: every one of a short range; else kMostSamples spread evenly,
// with the last in the default mode and the first deep, so that no interpolation crosses modes.
std::vector<int> sampledFrames(int count, int firstDeep) {
    std::vector<int> sampled;
    if (count <= kMostSamples) {
        for (int k = 0; k < count; ++k)
            sampled.push_back(k);
        return sampled;
    }
    for (int s = 0; s < kMostSamples; ++s)
        sampled.push_back(static_cast<int>(std::int64_t(s) * (count - 1) / (kMostSamples - 1)));
    if (firstDeep > 0 && firstDeep < count)
        sampled.insert(sampled.end(), {firstDeep - 1, firstDeep});
    std::sort(sampled.begin(), sampled.end());
    sampled.erase(std::unique(sampled.begin(), sampled.end()), sampled.end());
    return sampled;
}

// The film's reference orbit, and what it took.
std::shared_ptr<const ReferenceOrbit> timedReference(const RenderJob& job, double& seconds) {
    const double start = processorSeconds(CLOCK_THREAD_CPUTIME_ID);
    std::shared_ptr<const ReferenceOrbit> reference = filmReference(job);
    seconds = processorSeconds(CLOCK_THREAD_CPUTIME_ID) - start;
    return reference;
}

// The sample of frame k (of the whole film); a frame that cannot be made costs nothing, as one
// that fails.
SampleCost frameSample(const RenderJob& job, int k,
                       const std::shared_ptr<const ReferenceOrbit>& reference) {
    RenderJob frame;
    try {
        frame = frameJob(job, k);
    } catch (const Error&) {
        return {};
    }
    return sampleCost(frame, reference);
}

} // namespace

FilmCosts::FilmCosts(int frames, std::vector<int> sampled, std::vector<double> seconds,
                     int firstDeep, double deepRange)
    : frames_(frames), sampled_(std::move(sampled)), seconds_(std::move(seconds)),
      firstDeep_(firstDeep), deepRange_(deepRange) {
    before_.push_back(0);
    for (std::size_t s = 0; s + 1 < sampled_.size(); ++s) {
        // The frames sampled_[s] .. sampled_[s + 1] - 1: d of them, their costs in a line.
        const double d = sampled_[s + 1] - sampled_[s];
        before_.push_back(before_.back() + d * seconds_[s] +
                          (seconds_[s + 1] - seconds_[s]) * (d - 1) / 2);
    }
}

std::size_t FilmCosts::segment(int k) const {
    return static_cast<std::size_t>(std::upper_bound(sampled_.begin(), sampled_.end(), k) -
                                    sampled_.begin()) -
           1;
}

double FilmCosts::before(int e) const {
    if (e >= frames_)
        return before_.back() + seconds_.back();
    const std::size_t s = segment(e);
    // The frames sampled_[s] .. e - 1: j of them.
    const double j = e - sampled_[s];
    if (j == 0)
        return before_[s];
    const double slope = (seconds_[s + 1] - seconds_[s]) / (sampled_[s + 1] - sampled_[s]);
    return before_[s] + j * seconds_[s] + slope * j * (j - 1) / 2;
}

int FilmCosts::deepBefore(int e) const {
    return std::max(0, e - firstDeep_);
}

FilmCosts filmCosts(const RenderJob& job) {
    const FilmRequest& request = *job.film;
    const int count = request.last - request.first + 1;
    const int firstDeep = request.allDeep ? 0 : firstDeepFrame(job);
    double deepRange = 0;
    std::shared_ptr<const ReferenceOrbit> reference;
    if (firstDeep < count)
        reference = timedReference(job, deepRange);

    // Twice, the second time backwards, keeping the quicker: a pass that other work slowed, for
    // a moment or for long, then counts at most once and not for one end of the film alone.
    const std::vector<int> sampled = sampledFrames(count, firstDeep);
    std::vector<SampleCost> samples;
    for (const int k : sampled)
        samples.push_back(frameSample(job, request.first + k, reference));
    for (std::size_t s = sampled.size(); s-- > 0;) {
        const SampleCost again = frameSample(job, request.first + sampled[s], reference);
        samples[s] = {std::min(samples[s].fixed, again.fixed),
                      std::min(samples[s].perPixel, again.perPixel)};
    }

    const double pixels = double(job.options.size.width) * job.options.size.height;
    std::vector<double> seconds;
    for (const SampleCost& sample : samples)
        seconds.push_back(kFrameSeconds + sample.fixed +
                          pixels * (kPixelSeconds + sample.perPixel));
    return FilmCosts(count, sampled, std::move(seconds), firstDeep, deepRange);
}

void splitFrames(int first, const FilmCosts& costs, int parts,
                 const std::function<void(FrameRange)>& take) {
    const int count = costs.frames();
    parts = std::min(parts, count);
    const auto rangeCost = [&](int start, int end) {
        return costs.before(end) - costs.before(start) +
               (costs.deepBefore(end) > costs.deepBefore(start) ? costs.deepRange() : 0.0);
    };
    int start = 0;
    for (int part = 1; part < parts; ++part) {
        // An equal share of what is left: a range that came out large leaves the rest less.
        const int left = parts - part + 1;
        const int deepLeft = costs.deepBefore(count) - costs.deepBefore(start);
        const double share = (costs.before(count) - costs.before(start) +
                              costs.deepRange() * std::min(left, deepLeft)) /
                             left;
        // The range ends before the first e whose cost is no nearer the share than e - 1's: the
        // cost grows with e, so those that come nearer are all below it, found by halving.
        const auto nearer = [&](int e) {
            return std::abs(rangeCost(start, e) - share) <
                   std::abs(rangeCost(start, e - 1) - share);
        };
        int end = start + 1; // the next range starts here
        int high = count - (parts - part);
        while (end < high) {
            const int middle = end + (high - end + 1) / 2;
            if (nearer(middle))
                end = middle;
            else
                high = middle - 1;
        }
        take({first + start, first + end - 1});
        start = end;
    }
    take({first + start, first + count - 1});
}

void printFilmJobs(std::FILE* stream, const RenderJob& job) {
    // Lines gathered into large writes, so that a million ranges take few system calls.
    constexpr std::size_t kChunk = std::size_t{1} << 16;
    std::string text;
    splitFrames(job.film->first, filmCosts(job), job.film->printJobs, [&](FrameRange range) {
        text += std::to_string(range.first) + ".." + std::to_string(range.last) + "\n";
        if (text.size() >= kChunk) {
            print(stream, text);
            text.clear();
        }
    });
    print(stream, text);
}

} // namespace fractal
