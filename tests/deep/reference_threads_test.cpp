// The reference orbit and its tables of approximations made on several threads: the same bits
// as on one, however the threads interleave, and a stop while they run ends them.
#include "deep/bla_table.h"
#include "deep/deep_view.h"
#include "deep/location.h"
#include "deep/reference_orbit.h"
#include "tests/support/public_locations.h"
#include "tests/support/seahorse_julia.h"
#include "tests/support/table_cases.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

using namespace fractal;

namespace {

struct Scene {
    DeepView view;
    DeepInputs in;
    PictureSize size;
};

// The public 1e50 location at a MaxIter its orbit outlives: thousands of steps at 300 bits.
Scene minibrot() {
    const PictureSize size{64, 36};
    const testsupport::PublicLocation& at = testsupport::kPublicLocations[0];
    DeepInputs in;
    in.maxIter = 6000;
    return {locationView({Decimal::parse(at.re), Decimal::parse(at.im), Decimal::parse(at.zoom),
                          std::nullopt},
                         size),
            in, size};
}

Scene seahorse() {
    const PictureSize size{32, 18};
    auto [view, in] = testsupport::seahorseJulia(size);
    return {view, in, size};
}

// The preset's centre escapes after a few steps, while the helper runs on ahead.
Scene escaping() {
    DeepView view;
    applyPreset(view, kMandelbrot);
    DeepInputs in;
    in.maxIter = 1000;
    return {view, in, {64, 36}};
}

ReferenceOrbit orbitOf(const Scene& s, int threads, const std::function<void()>& tick = {}) {
    return ReferenceOrbit(s.view, s.in, pixelPrecision(s.view, s.size, 64) + 64, tick, threads);
}

bool same(FloatExp a, FloatExp b) {
    return std::memcmp(&a.mantissa, &b.mantissa, sizeof a.mantissa) == 0 &&
           a.exponent == b.exponent;
}

// Every point's bits, the tiny points' included.
void expectSameOrbit(const ReferenceOrbit& a, const ReferenceOrbit& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t n = 0; n < a.size(); ++n) {
        ASSERT_EQ(std::memcmp(&a.near(n), &b.near(n), sizeof(NearPoint)), 0) << n;
        ASSERT_EQ(std::memcmp(&a.precise(n), &b.precise(n), sizeof(PrecisePoint)), 0) << n;
        const TinyPoint &s = a.tiny(n), &t = b.tiny(n);
        ASSERT_TRUE(same(s.x, t.x) && same(s.y, t.y) && same(s.error, t.error) &&
                    same(s.fromStartX, t.fromStartX) && same(s.fromStartY, t.fromStartY))
            << n;
    }
}

struct OrbitCase {
    const char* name;
    Scene (*scene)();
};

class ReferenceThreads : public testing::TestWithParam<OrbitCase> {};

TEST_P(ReferenceThreads, ThePointsAreTheSameBitsOnAnyNumberOfThreads) {
    const Scene s = GetParam().scene();
    const ReferenceOrbit one = orbitOf(s, 1);
    EXPECT_GT(one.size(), 2u);
    for (int threads : {2, 3, 8})
        expectSameOrbit(orbitOf(s, threads), one);
}

INSTANTIATE_TEST_SUITE_P(Orbits, ReferenceThreads,
                         testing::Values(OrbitCase{"Minibrot", minibrot},
                                         OrbitCase{"SeahorseJulia", seahorse},
                                         OrbitCase{"Escaping", escaping}),
                         testsupport::caseName);

TEST(ReferenceThreads, AStopFromTheTickEndsTheHelper) {
    const Scene s = minibrot();
    int ticks = 0;
    EXPECT_THROW(orbitOf(s, 2,
                         [&] {
                             if (++ticks == 3)
                                 throw 3;
                         }),
                 int);
    EXPECT_EQ(ticks, 3);
}

// Every node that applies at some |δ|, found by its start and length alike in both tables.
template <typename Bound>
void expectSameNodes(const BlaTableIn<Bound>& a, const BlaTableIn<Bound>& b, std::size_t points) {
    int found = 0;
    for (std::int64_t length = 2; length < static_cast<std::int64_t>(points); length *= 2)
        for (std::size_t m = 1; m + static_cast<std::size_t>(length) < points;
             m += static_cast<std::size_t>(length)) {
            std::int64_t stepsA = 0, stepsB = 0;
            // |δ| far inside every radius and a tolerance no rest reaches: the longest node
            // that applies at all.
            const Bound s(1e-250);
            const BlaNodeIn<Bound>* nodeA = a.find(m, s, length, {1e300, 1e300}, stepsA);
            const BlaNodeIn<Bound>* nodeB = b.find(m, s, length, {1e300, 1e300}, stepsB);
            ASSERT_EQ(nodeA == nullptr, nodeB == nullptr) << m << " " << length;
            if (!nodeA)
                continue;
            ASSERT_EQ(stepsA, stepsB);
            ASSERT_EQ(std::memcmp(nodeA, nodeB, sizeof(BlaNodeIn<Bound>)), 0) << m << " " << length;
            ++found;
        }
    EXPECT_GT(found, 100);
}

// Thousands of nodes a level, in slabs the workers take in any order.
TEST(ReferenceThreads, TheTablesAreTheSameOnAnyNumberOfThreads) {
    const Scene s = minibrot();
    const ReferenceOrbit orbit = orbitOf(s, 1);
    const double bound = 1e-49;
    const BlaTableIn<double> near(orbit, s.in, bound);
    const BlaTableIn<FloatExp> tiny(orbit, s.in, FloatExp(bound));
    for (int threads : {2, 5}) {
        expectSameNodes(BlaTableIn<double>(orbit, s.in, bound, {}, threads), near, orbit.size());
        expectSameNodes(BlaTableIn<FloatExp>(orbit, s.in, FloatExp(bound), {}, threads), tiny,
                        orbit.size());
    }
}

} // namespace
