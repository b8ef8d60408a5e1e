// The sampled pass a window draws as it goes: ever finer grids, the same counts, and a progress
// that follows the work.
#include "deep/deep_render.h"
#include "deep/location.h"
#include "deep/pass_plan.h"
#include "tests/support/public_locations.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace fractal;

namespace {

struct Previewed {
    std::vector<std::int64_t> counts;   // as the count sink gave them
    std::vector<std::int64_t> previews; // as the preview gave them, -2 where none came
    std::vector<int> timesPreviewed;
    std::vector<int> sides; // in the order the preview gave them
    std::vector<int> positions;
};

Previewed previewedPass(const DeepView& view, const DeepInputs& in, PictureSize size, int threads) {
    const auto pixels = static_cast<std::size_t>(size.width) * size.height;
    Previewed result{std::vector<std::int64_t>(pixels),
                     std::vector<std::int64_t>(pixels, -2),
                     std::vector<int>(pixels),
                     {},
                     {}};
    DeepRenderOptions options{threads, size};
    options.preview = [&](int i, int j, int side, std::int64_t count) {
        result.previews[i * size.height + j] = count;
        ++result.timesPreviewed[i * size.height + j];
        result.sides.push_back(side);
    };
    deepCounts(
        view, in, [&](int position) { result.positions.push_back(position); },
        [&](int i, int j, std::int64_t count) { result.counts[i * size.height + j] = count; },
        options);
    return result;
}

std::vector<std::int64_t> plainCounts(const DeepView& view, const DeepInputs& in,
                                      PictureSize size) {
    std::vector<std::int64_t> counts(static_cast<std::size_t>(size.width) * size.height);
    deepCounts(
        view, in, [](int) {},
        [&](int i, int j, std::int64_t count) { counts[i * size.height + j] = count; }, {0, size});
    return counts;
}

DeepView locationOf(const testsupport::PublicLocation& at, PictureSize size) {
    return locationView(
        {Decimal::parse(at.re), Decimal::parse(at.im), Decimal::parse(at.zoom), at.maxIter}, size);
}

} // namespace

// Every pixel is settled once; after each level of a sampled plan, every square of its side
// holds exactly one pixel settled so far, the one the window draws it with.
TEST(PassPlan, EveryPixelOnceAndEverySquareOnceAtEachLevel) {
    for (const PictureSize size : {PictureSize{1, 1}, PictureSize{7, 5}, PictureSize{16, 16},
                                   PictureSize{17, 9}, PictureSize{500, 400}}) {
        for (const bool sampled : {false, true}) {
            const std::string name = std::to_string(size.width) + "x" +
                                     std::to_string(size.height) + (sampled ? " sampled" : "");
            const PassPlan plan(size, sampled);
            std::vector<int> owners(static_cast<std::size_t>(size.width) * size.height);
            std::vector<std::pair<int, int>> settled; // so far
            const auto squaresHoldOne = [&](int side) {
                const int across = (size.width + side - 1) / side;
                std::vector<int> held(static_cast<std::size_t>(across) *
                                      ((size.height + side - 1) / side));
                for (const auto& [i, j] : settled)
                    ++held[(j / side) * across + i / side];
                for (const int count : held)
                    ASSERT_EQ(count, 1) << name << ", side " << side;
            };
            const std::vector<PassPlan::Piece>& pieces = plan.pieces();
            for (std::size_t k = 0; k < pieces.size(); ++k) {
                plan.forEachPixel(pieces[k], [&](int i, int j) {
                    EXPECT_GE(i, pieces[k].column);
                    EXPECT_LT(i, pieces[k].column + pieces[k].side);
                    ++owners[i * size.height + j];
                    settled.emplace_back(i, j);
                });
                if (k + 1 == pieces.size() || pieces[k + 1].level != pieces[k].level)
                    squaresHoldOne(pieces[k].side);
            }
            for (const int owner : owners)
                ASSERT_EQ(owner, 1) << name;
        }
    }
}

// Each pixel is previewed once, with the count the count sink then gives, on ever finer grids;
// the counts are the plain pass's.
TEST(DeepPreview, EveryPixelOnceCoarseFirstWithThePlainPassCounts) {
    DeepView view;
    DeepInputs in;
    in.maxIter = 300;
    const PictureSize size{37, 29};
    const Previewed pass = previewedPass(view, in, size, 1);
    EXPECT_EQ(pass.counts, plainCounts(view, in, size));
    EXPECT_EQ(pass.previews, pass.counts);
    for (const int times : pass.timesPreviewed)
        ASSERT_EQ(times, 1);
    // One worker takes the pieces in the plan's order: 5 x 4 pixels of side 8 first.
    ASSERT_EQ(pass.sides.size(), pass.counts.size());
    for (std::size_t k = 0; k < pass.sides.size(); ++k) {
        EXPECT_EQ(pass.sides[k] == 8, k < 20) << k;
        if (k > 0) {
            EXPECT_LE(pass.sides[k], pass.sides[k - 1]) << k;
        }
    }
    for (std::size_t k = 1; k < pass.positions.size(); ++k)
        EXPECT_GE(pass.positions[k], pass.positions[k - 1]);
    EXPECT_EQ(pass.positions.back(), 100);
}

TEST(DeepPreview, ManyWorkersGiveTheSameCountsAtALongOrbit) {
    const PictureSize size{48, 36};
    const testsupport::PublicLocation& at = testsupport::kPublicLocations[0];
    const DeepView view = locationOf(at, size);
    DeepInputs in;
    in.maxIter = at.maxIter;
    const Previewed pass = previewedPass(view, in, size, 4);
    const std::set<std::int64_t> distinct(pass.counts.begin(), pass.counts.end());
    EXPECT_GT(distinct.size(), 20u); // a picture with detail, not one count
    EXPECT_EQ(pass.counts, plainCounts(view, in, size));
    EXPECT_EQ(pass.previews, pass.counts);
}

// What the window's time left says in deep mode, the pace since the first position past 0 carried
// on to 100, against the time the pass then took, at the 1e50 location. Printed, never compared:
// how far it is off depends on the machine.
TEST(DeepPreview, TimeLeftAtThe1e50LocationIsPrinted) {
    const PictureSize size{400, 300};
    const testsupport::PublicLocation& at = testsupport::kPublicLocations[0];
    const DeepView view = locationOf(at, size);
    DeepInputs in;
    in.maxIter = at.maxIter;
    struct Sample {
        double seconds;
        int position;
    };
    std::vector<Sample> samples;
    const auto start = std::chrono::steady_clock::now();
    const auto since = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    DeepRenderOptions options{0, size};
    options.preview = [](int, int, int, std::int64_t) {};
    deepCounts(
        view, in,
        [&](int position) {
            if (samples.empty() || position != samples.back().position)
                samples.push_back({since(), position});
        },
        [](int, int, std::int64_t) {}, options);
    const double total = since();
    std::printf("1e50 at %dx%d, MaxIter %lld: %.2f s\n", size.width, size.height,
                static_cast<long long>(in.maxIter), total);
    const Sample* first = nullptr;
    for (const Sample& sample : samples) {
        if (!first && sample.position > 0)
            first = &sample;
        if (!first || sample.position == first->position || sample.position % 4 != 0)
            continue;
        const double left = (sample.seconds - first->seconds) /
                            (sample.position - first->position) * (100 - sample.position);
        std::printf("  at %5.2f s, %3d %%: time left %6.2f s, truly %6.2f s\n", sample.seconds,
                    sample.position, left, total - sample.seconds);
    }
    EXPECT_EQ(samples.back().position, 100);
}
