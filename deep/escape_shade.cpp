/*
 * Turns settled counts into the values smooth colouring needs, by walking each escaped pixel's
 * orbit again as the reference plus a difference. Worker threads take columns off a shared
 * counter, and a pixel's offsets on the two axes start its walk. The walk runs in FloatExp while
 * the difference is tiny, then goes on in doubles from the same reference index with the steps
 * that are left. The end point's squared distance from 0, or from c for a Julia set, is stored
 * beside the escape bound.
 */
#include "deep/escape_shade.h"

#include "deep/float_exp.h"
#include "deep/pixel_orbit.h"
#include "deep/reference_orbit.h"
#include "engine/color_value.h"
#include "engine/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <type_traits>

namespace fractal {

namespace {

// Z_m, and where a rebased difference is measured from: Z_m itself (Mandelbrot) or Z_m - Z_0.
void zOf(const ReferenceOrbit& reference, std::size_t m, double& x, double& y) {
    x = reference.near(m).x;
    y = reference.near(m).y;
}
// The difference's type picks the overload, so a Z_m too small for a double keeps its digits while
// the walk is in FloatExp.
void zOf(const ReferenceOrbit& reference, std::size_t m, FloatExp& x, FloatExp& y) {
    x = reference.tiny(m).x;
    y = reference.tiny(m).y;
}
template <typename T>
void baseOf(const ReferenceOrbit& reference, std::size_t m, bool julia, T& x, T& y) {
    if (!julia)
        return zOf(reference, m, x, y);
    if constexpr (std::is_same_v<T, FloatExp>) {
        x = reference.tiny(m).fromStartX;
        y = reference.tiny(m).fromStartY;
    } else {
        // The stored difference is rounded once; subtracting near(0) from near(m) would lose
        // digits where the two almost agree.
        x = reference.tiny(m).fromStartX.toDouble();
        y = reference.tiny(m).fromStartY.toDouble();
    }
}

// Differences from 2^-900 on step in doubles, which are faster; below, in FloatExp.
constexpr std::int64_t kDoublesFrom = -900;

// Const and without state of its own, so the workers share one: a pixel's x, y and m live in its
// caller. The reference must outlive it.
struct Replay {
    const ReferenceOrbit& reference;
    bool julia;

    // z after `steps` steps from the pixel at (dx, dy) from the reference's start.
    void orbitEnd(FloatExp dx, FloatExp dy, std::int64_t steps, double& zx, double& zy) const {
        // A Mandelbrot pixel differs from the reference in c and starts at the same z; a Julia
        // pixel shares c and differs in its starting z.
        const FloatExp cx = julia ? FloatExp() : dx, cy = julia ? FloatExp() : dy;
        FloatExp x = julia ? dx : FloatExp(), y = julia ? dy : FloatExp();
        std::size_t m = 0;
        steps = run(x, y, cx, cy, m, steps);
        // The walk ended in FloatExp, so the sum is taken there too and rounded to a double only
        // once.
        if (steps == 0) {
            FloatExp refX, refY;
            zOf(reference, m, refX, refY);
            zx = (refX + x).toDouble();
            zy = (refY + y).toDouble();
            return;
        }
        double nearX = x.toDouble(), nearY = y.toDouble();
        run(nearX, nearY, cx.toDouble(), cy.toDouble(), m, steps);
        zx = reference.near(m).x + nearX;
        zy = reference.near(m).y + nearY;
    }

    // Takes steps, δ' = 2 Z δ + δ² + δc, rebasing when |Z_m + δ| < |δ| or the reference ends (a
    // cyclic one goes on); in FloatExp only while δ lies below the doubles. Returns the steps left.
    template <typename T>
    std::int64_t run(T& x, T& y, T cx, T cy, std::size_t& m, std::int64_t steps) const {
        for (; steps > 0; --steps) {
            if constexpr (std::is_same_v<T, FloatExp>) {
                // Tested before the step, so the steps returned are still to be taken from this m.
                if (x.isAbove(kDoublesFrom) || y.isAbove(kDoublesFrom))
                    return steps;
            }
            // The step below reads Z at m + 1, so m must have a successor.
            if (m + 1 >= reference.size()) {
                if (reference.cyclic())
                    m = reference.cycleStart(); // the same point
                else
                    rebase(x, y, m);
            }
            T zx, zy;
            zOf(reference, m, zx, zy);
            const T nx = T(2) * (zx * x - zy * y) + (x * x - y * y) + cx;
            const T ny = T(2) * (zx * y + zy * x) + T(2) * x * y + cy;
            x = nx;
            y = ny;
            ++m;
            zOf(reference, m, zx, zy);
            const T fullX = zx + x, fullY = zy + y;
            // Rebasing keeps z and shrinks the difference: for Mandelbrot, Z_m = -0.5 and δ =
            // 0.375 give δ = -0.125 at m = 0, where Z is 0.
            if (fullX * fullX + fullY * fullY < x * x + y * y)
                rebase(x, y, m);
        }
        return 0;
    }

    template <typename T> void rebase(T& x, T& y, std::size_t& m) const {
        T baseX, baseY;
        baseOf(reference, m, julia, baseX, baseY);
        x = baseX + x;
        y = baseY + y;
        m = 0;
    }
};

} // namespace

std::vector<EscapePoint> deepEscapePoints(const DeepView& view, const DeepInputs& in,
                                          PictureSize size, const ReferenceOrbit& reference,
                                          const std::vector<std::int64_t>& counts, int threads) {
    const bool julia = in.type != kMandelbrot;
    const double ox = julia ? in.jx.rational().get_d() : 0.0;
    const double oy = julia ? in.jy.rational().get_d() : 0.0;
    // Julia points are measured from c because |z' - c|^2 = |z|^4, which is held against 4 + |c|:
    // c = 0.6 + 0.8i gives 5.
    const double bound = julia ? 4 + std::hypot(ox, oy) : 4.0;
    const Replay replay{reference, julia};
    std::vector<AxisOffset> rows;
    for (int j = 0; j < size.height; ++j)
        rows.push_back(axisOffset(rowY(view, j, size), reference.startY()));
    std::vector<EscapePoint> points(counts.size(), EscapePoint{0, bound});
    std::atomic<int> nextColumn{0};
    const auto work = [&](std::stop_token stop) {
        for (int i = nextColumn++; i < size.width && !stop.stop_requested(); i = nextColumn++) {
            const AxisOffset column = axisOffset(columnX(view, i, size), reference.startX());
            for (int j = 0; j < size.height; ++j) {
                // With height 100, column 2 and row 5 are point 205. One thread owns a whole
                // column, so writes to points need no lock.
                const std::size_t k = static_cast<std::size_t>(i) * size.height + j;
                if (counts[k] < 0 || counts[k] >= neverEscapedCount(in.maxIter))
                    continue;
                double zx = 0, zy = 0;
                // Counts start at 0: a count of 0 means the first step escaped, so one step is
                // replayed.
                replay.orbitEnd(column.value, rows[j].value, counts[k] + 1, zx, zy);
                points[k] = {(zx - ox) * (zx - ox) + (zy - oy) * (zy - oy), bound};
            }
        }
    };
    WorkerPool workers; // joined before the points are given away
    workers.start(threads, work);
    workers.finish();
    return points;
}

} // namespace fractal
