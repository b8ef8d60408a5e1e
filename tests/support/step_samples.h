#pragma once

#include "engine/escape.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <random>

namespace fractal {

// Inputs of one step, drawn to reach every corner of the arithmetic.
struct Sample {
    Orbit z;
    EscapeTest test;
};

class Samples {
  public:
    explicit Samples(std::uint64_t seed) : random_(seed) {}

    Sample next(int kind) {
        switch (kind) {
        case 0: // the pictures' own range
            return mandelbrot(uniform(-2, 2), uniform(-2, 2), uniform(-2.2, 2.2), uniform(-2, 2));
        case 1: // short mantissas: exact products, and results on rounding midpoints
            return mandelbrot(shortMantissa(), shortMantissa(), shortMantissa(), shortMantissa());
        case 2: // wide exponents, past the range the vector step vouches for
            return mandelbrot(anyScale(), anyScale(), anyScale(), anyScale());
        case 3: { // cancellation: zx^2 - zy^2 + cx close to 0
            const double x = uniform(-2, 2);
            const double y = x * (1 + uniform(-1e-9, 1e-9));
            const auto near = static_cast<double>(Extended(y) * y - Extended(x) * x);
            return mandelbrot(x, y, near * (1 + uniform(-1e-6, 1e-6)), uniform(-1, 1));
        }
        case 4: { // on the escape circle: z' = c with |c| about 2
            const double angle = uniform(0, 6.3);
            const double radius = 2 * (1 + uniform(-1e-14, 1e-14));
            return mandelbrot(0, 0, radius * std::cos(angle), radius * std::sin(angle));
        }
        case 5: // zeros of either sign, ones and powers of two
            return mandelbrot(special(), special(), special(), special());
        case 6: // squares below the double range, next to zeros of either sign
            return mandelbrot(tinyOrZero(), tinyOrZero(), tinyOrZero(), tinyOrZero());
        case 8: // past the double range: squares, products and sums that overflow
            return mandelbrot(huge(), huge(), huge(), huge());
        case 9: { // a real Julia origin: zy sinks through the subnormal doubles, cy a zero
            const double jx = uniform(-2, 0.5), jy = random_() & 1 ? -0.0 : 0.0;
            RenderInputs in{kJulia, 30, jx, jy, juliaRadius(jx, jy)};
            return {{axisX(), axisY(), jx, jy}, escapeTest(in)};
        }
        default: { // Julia, its bound 4 + |c|
            const double jx = uniform(-1.5, 1.5), jy = uniform(-1.5, 1.5);
            RenderInputs in{kJulia, 30, jx, jy, juliaRadius(jx, jy)};
            return {startOrbit(in, uniform(-2, 2), uniform(-1.6, 1.6)), escapeTest(in)};
        }
        }
    }

  private:
    static Sample mandelbrot(double zx, double zy, double cx, double cy) {
        return {{zx, zy, cx, cy}, {0, 0, 4}};
    }
    double uniform(double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random_);
    }
    double shortMantissa() {
        const int bits = std::uniform_int_distribution<int>(1, 33)(random_);
        const auto mantissa = static_cast<double>(random_() >> (64 - bits));
        const int exponent = std::uniform_int_distribution<int>(-bits - 4, -bits + 2)(random_);
        return (random_() & 1 ? -1 : 1) * std::ldexp(mantissa, exponent);
    }
    double anyScale() {
        return uniform(-1, 1) *
               std::ldexp(1.0, std::uniform_int_distribution<int>(-330, 330)(random_));
    }
    double tinyOrZero() {
        const double scale =
            std::ldexp(1.0, std::uniform_int_distribution<int>(-1074, -500)(random_));
        return random_() % 3 == 0 ? (random_() & 1 ? -0.0 : 0.0) : uniform(-1, 1) * scale;
    }
    // Mostly the pictures' range; short mantissas for exact products on the subnormal grid's
    // midpoints; the edges of the range where zy^2 no longer matters.
    double axisX() {
        const double edges[] = {0x1p-100,
                                0x1.8p-101,
                                0x1.0000000000001p-100,
                                0x1p100,
                                0x1.0000000000001p100,
                                0x1.fffffffffffffp99};
        switch (random_() % 8) {
        case 0:
            return shortMantissa();
        case 1:
            return (random_() & 1 ? -1 : 1) * edges[random_() % std::size(edges)];
        default:
            return uniform(-2, 2);
        }
    }
    // Few multiples of 2^-1074 (ties to even on the grid), any subnormal, the normal range's
    // edge, normal ones up to 2^-400 and around 2^-450, where the vector step changes its way.
    double axisY() {
        const double sign = random_() & 1 ? -1 : 1;
        switch (random_() % 6) {
        case 0:
            return sign * std::ldexp(static_cast<double>(random_() % 64 + 1), -1074);
        case 1:
            return sign * std::ldexp(static_cast<double>(random_() >> 12), -1074);
        case 2:
            return sign * 0x1p-1022 * (1 + uniform(-1e-3, 1e-3));
        case 3:
            return sign * 0x1p-450 * (1 + uniform(-1e-15, 1e-15));
        default:
            return sign * uniform(0.5, 1) *
                   std::ldexp(1.0, std::uniform_int_distribution<int>(-1074, -400)(random_));
        }
    }
    double huge() {
        const double scale =
            std::ldexp(1.0, std::uniform_int_distribution<int>(500, 1023)(random_));
        return random_() % 4 == 0 ? special() : uniform(-1, 1) * scale;
    }
    double special() {
        const double values[] = {0.0, -0.0, 1.0, -1.0, 2.0, 0.5, -2.0, 0x1p-30, 1.5, -0.75};
        return values[random_() % std::size(values)];
    }

    std::mt19937_64 random_;
};

inline bool sameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

} // namespace fractal
