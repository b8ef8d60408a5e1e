#include "cli/film_split.h"

#include "cli/options.h"
#include "deep/deep_render.h"
#include "platform/number_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace fractal {

namespace {

// The small picture's longer side: enough pixels to tell the set's interior from the outside.
constexpr int kSampleSide = 16;
// More frames than this are sampled evenly, the ends included, and interpolated between.
constexpr int kMostSamples = 48;

// Costs in steps of a default-mode pixel, which took about 1.5 ns on one thread of an x86-64
// with AVX-512. There a deep step took 4 to 24 ns, as far as its approximation skipped; an MPFR
// step of the reference orbit, with its share of the approximation table, some 0.7 us; a pixel's
// colour and PNG share some 30 ns; and a frame's file and set-up about a third of a millisecond.
constexpr double kFrameCost = 2.0e5;
constexpr double kPixelCost = 20;
constexpr double kDeepStepCost = 8;
constexpr double kOrbitStepCost = 500;

PictureSize sampleSize(PictureSize size) {
    const int longer = std::max(size.width, size.height);
    if (longer <= kSampleSide)
        return size;
    const auto scaled = [&](int side) {
        return std::max(1, static_cast<int>(std::lround(double(side) * kSampleSide / longer)));
    };
    return {scaled(size.width), scaled(size.height)};
}

// The mean count of a small picture of the frame, in the frame's own mode.
double meanCount(const RenderJob& frame, PictureSize size) {
    std::int64_t sum = 0;
    if (frame.deep) {
        DeepInputs in;
        in.type = frame.type;
        in.maxIter = frame.maxIter;
        in.jx = Decimal::parse(frame.jx);
        in.jy = Decimal::parse(frame.jy);
        deepCounts(
            *parseDeepView(frame.deep->view), in, [](int) {},
            [&](int, int, std::int64_t count) { sum += count; }, {frame.options.threads, size});
    } else {
        const RenderInputs in = renderInputs(frame.type, frame.maxIter, readFloatArgument(frame.jx),
                                             readFloatArgument(frame.jy));
        const EscapeTest test = escapeTest(in);
        for (int i = 0; i < size.width; ++i)
            for (int j = 0; j < size.height; ++j)
                sum += pixelCount(*frame.view, in, test, i, j, size);
    }
    return double(sum) / (double(size.width) * size.height);
}

double frameCost(const RenderJob& frame, double mean) {
    const double pixels = double(frame.options.size.width) * frame.options.size.height;
    if (!frame.deep)
        return kFrameCost + pixels * (kPixelCost + mean);
    return kFrameCost + pixels * (kPixelCost + mean * kDeepStepCost) +
           kOrbitStepCost * std::max(frame.maxIter, 0);
}

// The frames sampled: every one of a short range, else kMostSamples spread evenly.
std::vector<int> sampledFrames(int first, int last) {
    const int count = last - first + 1;
    std::vector<int> frames;
    if (count <= kMostSamples) {
        for (int k = first; k <= last; ++k)
            frames.push_back(k);
        return frames;
    }
    for (int s = 0; s < kMostSamples; ++s)
        frames.push_back(first +
                         static_cast<int>(std::int64_t(s) * (count - 1) / (kMostSamples - 1)));
    return frames;
}

} // namespace

std::vector<double> frameCosts(const RenderJob& job) {
    const FilmRequest& request = *job.film;
    const PictureSize size = sampleSize(job.options.size);
    const std::vector<int> sampled = sampledFrames(request.first, request.last);
    std::vector<double> means;
    for (const int k : sampled)
        means.push_back(meanCount(frameJob(job, k), size));

    std::vector<double> costs;
    std::size_t next = 0; // the first sample at or after k
    for (int k = request.first; k <= request.last; ++k) {
        while (sampled[next] < k)
            ++next;
        double mean = means[next];
        if (sampled[next] > k) {
            const double t = double(k - sampled[next - 1]) / (sampled[next] - sampled[next - 1]);
            mean = means[next - 1] + t * (means[next] - means[next - 1]);
        }
        costs.push_back(frameCost(frameJob(job, k), mean));
    }
    return costs;
}

std::vector<FrameRange> splitFrames(int first, const std::vector<double>& costs, int parts) {
    const int count = static_cast<int>(costs.size());
    parts = std::min(parts, count);
    std::vector<double> before(costs.size() + 1, 0.0); // before[e]: the cost of frames < e
    for (int e = 0; e < count; ++e)
        before[e + 1] = before[e] + costs[e];
    std::vector<FrameRange> ranges;
    int start = 0;
    for (int part = 1; part < parts; ++part) {
        // An equal share of what is left: a range that came out large leaves the rest less.
        const double share = before[start] + (before[count] - before[start]) / (parts - part + 1);
        int end = start + 1; // the next range starts here
        while (end < count && before[end] < share)
            ++end;
        if (end > start + 1 && share - before[end - 1] < before[end] - share)
            --end;
        end = std::clamp(end, start + 1, count - (parts - part));
        ranges.push_back({first + start, first + end - 1});
        start = end;
    }
    ranges.push_back({first + start, first + count - 1});
    return ranges;
}

std::string filmJobsText(const RenderJob& job) {
    std::string text;
    for (const FrameRange& range :
         splitFrames(job.film->first, frameCosts(job), job.film->printJobs))
        text += std::to_string(range.first) + ".." + std::to_string(range.last) + "\n";
    return text;
}

} // namespace fractal
