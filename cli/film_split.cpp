#include "cli/film_split.h"

#include "cli/film_job.h"
#include "cli/options.h"
#include "deep/deep_render.h"
#include "engine/error.h"
#include "platform/number_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <memory>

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
                renderInputs(frame.type, frame.maxIter, readFloatArgument(frame.jx),
                             readFloatArgument(frame.jy));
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

// The frames sampled, in order: every one of a short range; else kMostSamples spread evenly,
// with the last in the default mode and the first deep, so that no interpolation crosses modes.
std::vector<int> sampledFrames(const std::vector<RenderJob>& frames) {
    const int count = static_cast<int>(frames.size());
    std::vector<int> sampled;
    if (count <= kMostSamples) {
        for (int k = 0; k < count; ++k)
            sampled.push_back(k);
        return sampled;
    }
    for (int s = 0; s < kMostSamples; ++s)
        sampled.push_back(static_cast<int>(std::int64_t(s) * (count - 1) / (kMostSamples - 1)));
    for (int k = 1; k < count; ++k)
        if (frames[k].deep.has_value() != frames[k - 1].deep.has_value())
            sampled.insert(sampled.end(), {k - 1, k});
    std::sort(sampled.begin(), sampled.end());
    sampled.erase(std::unique(sampled.begin(), sampled.end()), sampled.end());
    return sampled;
}

double interpolated(double a, double b, double t) {
    return a + t * (b - a);
}

// The film's reference orbit, and what it took.
std::shared_ptr<const ReferenceOrbit> timedReference(const RenderJob& job, double& seconds) {
    const double start = processorSeconds(CLOCK_THREAD_CPUTIME_ID);
    std::shared_ptr<const ReferenceOrbit> reference = filmReference(job);
    seconds = processorSeconds(CLOCK_THREAD_CPUTIME_ID) - start;
    return reference;
}

} // namespace

FilmCosts filmCosts(const RenderJob& job) {
    const FilmRequest& request = *job.film;
    FilmCosts costs;
    std::vector<RenderJob> frames;
    for (int k = request.first; k <= request.last; ++k) {
        frames.push_back(frameJob(job, k));
        costs.deep.push_back(frames.back().deep.has_value());
    }
    std::shared_ptr<const ReferenceOrbit> reference;
    if (std::find(costs.deep.begin(), costs.deep.end(), true) != costs.deep.end())
        reference = timedReference(job, costs.deepRange);

    // Twice, the second time backwards, keeping the quicker: a pass that other work slowed, for
    // a moment or for long, then counts at most once and not for one end of the film alone.
    const std::vector<int> sampled = sampledFrames(frames);
    std::vector<SampleCost> samples;
    for (const int k : sampled)
        samples.push_back(sampleCost(frames[k], reference));
    for (std::size_t s = sampled.size(); s-- > 0;) {
        const SampleCost again = sampleCost(frames[sampled[s]], reference);
        samples[s] = {std::min(samples[s].fixed, again.fixed),
                      std::min(samples[s].perPixel, again.perPixel)};
    }

    const double pixels = double(job.options.size.width) * job.options.size.height;
    std::size_t next = 0; // the first sample at or after k
    for (int k = 0; k < static_cast<int>(frames.size()); ++k) {
        while (sampled[next] < k)
            ++next;
        SampleCost cost = samples[next];
        if (sampled[next] > k) {
            const SampleCost& before = samples[next - 1];
            const double t = double(k - sampled[next - 1]) / (sampled[next] - sampled[next - 1]);
            cost = {interpolated(before.fixed, cost.fixed, t),
                    interpolated(before.perPixel, cost.perPixel, t)};
        }
        costs.frames.push_back(kFrameSeconds + cost.fixed +
                               pixels * (kPixelSeconds + cost.perPixel));
    }
    return costs;
}

std::vector<FrameRange> splitFrames(int first, const FilmCosts& costs, int parts) {
    const int count = static_cast<int>(costs.frames.size());
    parts = std::min(parts, count);
    // before[e] and deepBefore[e]: the cost and the deep frames of frames < e
    std::vector<double> before(costs.frames.size() + 1, 0.0);
    std::vector<int> deepBefore(costs.frames.size() + 1, 0);
    for (int e = 0; e < count; ++e) {
        before[e + 1] = before[e] + costs.frames[e];
        deepBefore[e + 1] = deepBefore[e] + (costs.deep[e] ? 1 : 0);
    }
    const auto rangeCost = [&](int start, int end) {
        return before[end] - before[start] +
               (deepBefore[end] > deepBefore[start] ? costs.deepRange : 0.0);
    };
    std::vector<FrameRange> ranges;
    int start = 0;
    for (int part = 1; part < parts; ++part) {
        // An equal share of what is left: a range that came out large leaves the rest less.
        const int left = parts - part + 1;
        const int deepLeft = deepBefore[count] - deepBefore[start];
        const double share =
            (before[count] - before[start] + costs.deepRange * std::min(left, deepLeft)) / left;
        int end = start + 1; // the next range starts here
        for (int e = end + 1; e <= count - (parts - part); ++e) {
            if (std::abs(rangeCost(start, e) - share) >= std::abs(rangeCost(start, end) - share))
                break;
            end = e;
        }
        ranges.push_back({first + start, first + end - 1});
        start = end;
    }
    ranges.push_back({first + start, first + count - 1});
    return ranges;
}

std::string filmJobsText(const RenderJob& job) {
    std::string text;
    for (const FrameRange& range :
         splitFrames(job.film->first, filmCosts(job), job.film->printJobs))
        text += std::to_string(range.first) + ".." + std::to_string(range.last) + "\n";
    return text;
}

} // namespace fractal
