#include "deep/escape_shade.h"

#include "deep/float_exp.h"
#include "deep/pixel_orbit.h"
#include "deep/reference_orbit.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <system_error>
#include <thread>

namespace fractal {

namespace {

struct Replay {
    const ReferenceOrbit& reference;
    bool julia;

    // z after `steps` steps from the pixel at (dx, dy) from the reference's start.
    void orbitEnd(FloatExp dx, FloatExp dy, std::int64_t steps, double& zx, double& zy) const {
        const FloatExp cx = julia ? FloatExp() : dx, cy = julia ? FloatExp() : dy;
        FloatExp x = julia ? dx : FloatExp(), y = julia ? dy : FloatExp();
        std::size_t m = 0;
        for (std::int64_t k = 0; k < steps; ++k) {
            if (m + 1 >= reference.size())
                rebase(x, y, m);
            const TinyPoint& z = reference.tiny(m);
            // δ' = 2 Z δ + δ² + δc
            const FloatExp nx = FloatExp(2) * (z.x * x - z.y * y) + (x * x - y * y) + cx;
            const FloatExp ny = FloatExp(2) * (z.x * y + z.y * x) + FloatExp(2) * x * y + cy;
            x = nx;
            y = ny;
            ++m;
            const TinyPoint& next = reference.tiny(m);
            const FloatExp fullX = next.x + x, fullY = next.y + y;
            if (fullX * fullX + fullY * fullY < x * x + y * y)
                rebase(x, y, m);
        }
        const TinyPoint& z = reference.tiny(m);
        zx = (z.x + x).toDouble();
        zy = (z.y + y).toDouble();
    }

    // The difference from Z_0 of z = Z_m + δ: z itself for Mandelbrot, z - Z_0 for Julia.
    void rebase(FloatExp& x, FloatExp& y, std::size_t& m) const {
        const TinyPoint& z = reference.tiny(m);
        x = (julia ? z.fromStartX : z.x) + x;
        y = (julia ? z.fromStartY : z.y) + y;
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
    const double bound = julia ? 4 + std::hypot(ox, oy) : 4.0;
    const Replay replay{reference, julia};
    std::vector<AxisOffset> rows;
    for (int j = 0; j < size.height; ++j)
        rows.push_back(axisOffset(rowY(view, j, size), reference.startY()));
    std::vector<EscapePoint> points(counts.size(), EscapePoint{0, bound});
    std::atomic<int> nextColumn{0};
    const auto work = [&] {
        for (int i = nextColumn++; i < size.width; i = nextColumn++) {
            const AxisOffset column = axisOffset(columnX(view, i, size), reference.startX());
            for (int j = 0; j < size.height; ++j) {
                const std::size_t k = static_cast<std::size_t>(i) * size.height + j;
                if (counts[k] > in.maxIter)
                    continue;
                double zx = 0, zy = 0;
                replay.orbitEnd(column.value, rows[j].value, counts[k] + 1, zx, zy);
                points[k] = {(zx - ox) * (zx - ox) + (zy - oy) * (zy - oy), bound};
            }
        }
    };
    const unsigned wanted = threads > 0 ? static_cast<unsigned>(threads)
                                        : std::max(1u, std::thread::hardware_concurrency());
    {
        std::vector<std::jthread> workers; // joined before the points are given away
        try {
            while (workers.size() < wanted)
                workers.emplace_back(work);
        } catch (const std::system_error&) {
            if (workers.empty())
                work();
        }
    }
    return points;
}

} // namespace fractal
