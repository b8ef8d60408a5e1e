#pragma once

#include <cmath> // before <gmpxx.h>, see decimal.h
#include <gmpxx.h>

namespace fractal {

// Whether c = x + iy lies in the closed main cardioid, q (q + (x - 1/4)) <= y^2 / 4 with
// q = (x - 1/4)^2 + y^2, or the closed disk of period 2, (x + 1)^2 + y^2 <= 1/16, in balls at
// 128 bits where they settle it and else in exact rational arithmetic, which gives the same
// answer; or on the real segment [-2, 1/4], where the interval [-b, b] with
// b = (1 + sqrt(1 - 4c)) / 2 <= 2 is mapped into itself (x^2 + c lies in [c, b], and c >= -b).
// All lie in the Mandelbrot set, which is closed, so their boundaries too.
//
// Such a c never escapes, whatever MaxIter: every point of the set keeps |z_n| <= 2 at every
// step (past 2 an orbit grows without bound), and the escape rule escapes only when |z'|^2 > 4,
// so its count is MaxIter + 1.
bool inKnownPartOfTheSet(const mpq_class& x, const mpq_class& y);

// A look in doubles first: false only where c lies plainly outside both, so that the exact test
// is made only near or inside them. Its roundings cost at most a shortcut, never a count.
bool nearKnownPartOfTheSet(double x, double y);

} // namespace fractal
