// The tier between the main reference and the ball tier: references at pixels of clusters of
// what the main one leaves.
#include "deep/secondary_references.h"

#include "deep/deep_render.h"
#include "deep/location.h"
#include "deep/proven_iteration.h"
#include "deep/reference_orbit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

using namespace fractal;

namespace {

// The clusters come from the set of pixels alone: the order the workers found them in changes
// neither a cluster nor its centre.
TEST(SecondaryClusters, AreTheSameInWhateverOrderThePixelsCome) {
    std::vector<PixelPlace> pixels;
    for (int k = 0; k < 300; ++k)
        pixels.push_back({(k * 37) % 70, (k * 11) % 41});
    std::sort(pixels.begin(), pixels.end(),
              [](PixelPlace a, PixelPlace b) { return a.i != b.i ? a.i < b.i : a.j < b.j; });
    pixels.erase(std::unique(pixels.begin(), pixels.end()), pixels.end());
    const std::vector<PixelCluster> sorted = clustersOf(pixels);
    std::mt19937 random(7);
    for (int trial = 0; trial < 5; ++trial) {
        std::shuffle(pixels.begin(), pixels.end(), random);
        const std::vector<PixelCluster> shuffled = clustersOf(pixels);
        ASSERT_EQ(shuffled.size(), sorted.size());
        for (std::size_t k = 0; k < sorted.size(); ++k) {
            EXPECT_EQ(shuffled[k].centre, sorted[k].centre) << k;
            EXPECT_TRUE(shuffled[k].pixels == sorted[k].pixels) << k;
        }
    }
    std::size_t total = 0;
    for (const PixelCluster& cluster : sorted) {
        total += cluster.pixels.size();
        EXPECT_NE(std::find(cluster.pixels.begin(), cluster.pixels.end(), cluster.centre),
                  cluster.pixels.end());
        for (const PixelPlace p : cluster.pixels) {
            EXPECT_EQ(p.i / kClusterSide, cluster.centre.i / kClusterSide);
            EXPECT_EQ(p.j / kClusterSide, cluster.centre.j / kClusterSide);
        }
    }
    EXPECT_EQ(total, pixels.size());
}

// Of a cluster's pixels, the centre is the one nearest their mean, the first among equals.
TEST(SecondaryClusters, CentreIsThePixelNearestTheMean) {
    const std::vector<PixelCluster> clusters =
        clustersOf({{0, 0}, {9, 0}, {4, 1}, {1, 7}, {5, 5}, {20, 3}, {21, 3}});
    ASSERT_EQ(clusters.size(), 2u);
    EXPECT_EQ(clusters[0].centre, (PixelPlace{4, 1})); // the mean is (3.8, 2.6)
    EXPECT_EQ(clusters[1].centre, (PixelPlace{20, 3}));
}

// Beside c = 1 at 2·10^-14, with a main reference of 54 bits: z_2 passes 2 by 3 (c - 1), and the
// reference's own drift of about 2^-47 is more than its pixels' distance from the radius there,
// so it cannot settle them; the pass's references near them, at the pixels' precision, can.
struct LowPrecisionMain {
    LowPrecisionMain() = default;
    explicit LowPrecisionMain(PictureSize pictureSize) : size(pictureSize) {}

    PictureSize size{16, 12};
    DeepView view =
        locationView({Decimal::parse("1.00000000000000088817841970012523233890533447265625"),
                      Decimal::parse("0"), Decimal::parse("2e14"), std::nullopt},
                     size);
    DeepInputs in = [] {
        DeepInputs inputs;
        inputs.maxIter = 10;
        return inputs;
    }();
    std::shared_ptr<const ReferenceOrbit> reference =
        std::make_shared<const ReferenceOrbit>(view, in, 54);

    std::vector<std::int64_t> counts(int threads, DeepStatistics& statistics) const {
        std::vector<std::int64_t> result(static_cast<std::size_t>(size.width) * size.height);
        DeepRenderOptions options{threads, size};
        options.reference = reference;
        statistics = deepCounts(
            view, in, [](int) {},
            [&](int i, int j, std::int64_t count) { result[i * size.height + j] = count; },
            options);
        return result;
    }
};

TEST(SecondaryReferences, SettleThePixelsTheMainReferenceCannotWithTheProvenCounts) {
    const LowPrecisionMain fixture;
    DeepStatistics statistics;
    const std::vector<std::int64_t> counts = fixture.counts(0, statistics);
    EXPECT_GE(statistics.secondaryPixels, 12);
    EXPECT_EQ(statistics.ballPixels, 0);
    ProvenIteration proven(fixture.in, statistics.pixelPrecision);
    for (int i = 0; i < fixture.size.width; ++i)
        for (int j = 0; j < fixture.size.height; ++j) {
            const std::optional<ProvenCount> count = proven.count(
                columnX(fixture.view, i, fixture.size), rowY(fixture.view, j, fixture.size));
            ASSERT_TRUE(count);
            EXPECT_EQ(counts[static_cast<std::size_t>(i) * fixture.size.height + j], count->count)
                << i << "," << j;
        }
}

// A pixel the main reference leaves alone in its square is proven in balls at the references'
// precision: a reference of its own would be the same orbit's steps with its points kept.
TEST(SecondaryReferences, LeaveALonePixelToTheProofAtTheirPrecision) {
    const LowPrecisionMain fixture(PictureSize{2, 1});
    DeepStatistics statistics;
    const std::vector<std::int64_t> counts = fixture.counts(0, statistics);
    EXPECT_EQ(statistics.secondaryPixels, 0);
    ASSERT_EQ(statistics.ballProofs.size(), 1u);
    const BallProof& proof = statistics.ballProofs[0];
    EXPECT_EQ(proof.precision, statistics.pixelPrecision + 64);
    const std::optional<ProvenCount> count =
        ProvenIteration(fixture.in, statistics.pixelPrecision)
            .count(columnX(fixture.view, proof.i, fixture.size),
                   rowY(fixture.view, proof.j, fixture.size));
    ASSERT_TRUE(count);
    EXPECT_EQ(counts[static_cast<std::size_t>(proof.i) * fixture.size.height + proof.j],
              count->count);
}

// Which pixels the clusters settle, and their counts, are the picture's: one worker or many.
TEST(SecondaryReferences, SettleTheSamePixelsOnAnyNumberOfThreads) {
    const LowPrecisionMain fixture;
    DeepStatistics one, four;
    EXPECT_EQ(fixture.counts(1, one), fixture.counts(4, four));
    EXPECT_GE(one.secondaryPixels, 12);
    EXPECT_EQ(one.secondaryPixels, four.secondaryPixels);
    EXPECT_EQ(one.ballPixels, four.ballPixels);
}

// A window's preview shows each pixel once, with its count: the ones the clusters settle after
// every piece, as their own squares.
TEST(SecondaryReferences, PreviewEachPixelOnceWithItsCountAfterThePieces) {
    const LowPrecisionMain fixture;
    const auto pixels = static_cast<std::size_t>(fixture.size.width) * fixture.size.height;
    std::vector<std::int64_t> previews(pixels, -2), counts(pixels);
    std::vector<int> times(pixels), sides;
    DeepRenderOptions options{1, fixture.size};
    options.reference = fixture.reference;
    options.preview = [&](int i, int j, int side, std::int64_t count) {
        previews[i * fixture.size.height + j] = count;
        ++times[i * fixture.size.height + j];
        sides.push_back(side);
    };
    const DeepStatistics statistics = deepCounts(
        fixture.view, fixture.in, [](int) {},
        [&](int i, int j, std::int64_t count) { counts[i * fixture.size.height + j] = count; },
        options);
    EXPECT_GE(statistics.secondaryPixels, 12);
    EXPECT_EQ(previews, counts);
    for (const int n : times)
        ASSERT_EQ(n, 1);
    for (std::size_t k = 1; k < sides.size(); ++k)
        ASSERT_LE(sides[k], sides[k - 1]) << k;
}

} // namespace
