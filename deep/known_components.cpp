#include "deep/known_components.h"

namespace fractal {

bool inKnownPartOfTheSet(const mpq_class& x, const mpq_class& y) {
    if (sgn(y) == 0 && x >= -2 && x <= mpq_class(1, 4))
        return true;
    const mpq_class y2 = y * y;
    const mpq_class shifted = x + 1;
    if (shifted * shifted + y2 <= mpq_class(1, 16))
        return true;
    const mpq_class a = x - mpq_class(1, 4);
    const mpq_class q = a * a + y2;
    return q * (q + a) * 4 <= y2;
}

// The doubles err by far less than the margin for every point within 4 of 0; past it, or for
// coordinates beyond the doubles (infinite, or NaN once subtracted), the answer is false.
bool nearKnownPartOfTheSet(double x, double y) {
    constexpr double kMargin = 1e-6;
    if (y == 0 && x >= -2 - kMargin && x <= 0.25 + kMargin)
        return true;
    const double y2 = y * y;
    if ((x + 1) * (x + 1) + y2 <= 1.0 / 16 + kMargin)
        return true;
    const double a = x - 0.25;
    const double q = a * a + y2;
    return q * (q + a) - y2 / 4 <= kMargin;
}

} // namespace fractal
