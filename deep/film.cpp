#include "deep/film.h"

#include "deep/deep_error.h"
#include "deep/location.h"

#include <mpfr.h>

#include <algorithm>
#include <limits>

namespace fractal {

namespace {

// One axis of a view, its edges exact.
struct Axis {
    Decimal low;
    Decimal high;

    Decimal size() const { return high - low; }
};

Axis xAxis(const DeepView& view) {
    return {view.xmin, view.xmax};
}

Axis yAxis(const DeepView& view) {
    return {view.ymin, view.ymax};
}

// size * ratio^(k / (n - 1)), correctly rounded at each step in MPFR.
mpq_class geometricSize(const mpq_class& size, const mpq_class& ratio, int k, int n) {
    mpfr_t value, factor;
    mpfr_init2(value, kFilmPrecision);
    mpfr_init2(factor, kFilmPrecision);
    mpfr_set_q(factor, ratio.get_mpq_t(), MPFR_RNDN);
    mpfr_log(factor, factor, MPFR_RNDN);
    mpfr_mul_si(factor, factor, k, MPFR_RNDN);
    mpfr_div_si(factor, factor, n - 1, MPFR_RNDN);
    mpfr_exp(factor, factor, MPFR_RNDN);
    mpfr_set_q(value, size.get_mpq_t(), MPFR_RNDN);
    mpfr_mul(value, value, factor, MPFR_RNDN);
    mpq_class result;
    mpfr_get_q(result.get_mpq_t(), value);
    mpfr_clear(value);
    mpfr_clear(factor);
    return result;
}

// The decimal exponent of the size's leading digit.
long leadingExponent(const Decimal& size) {
    return static_cast<long>(mpz_sizeinbase(size.mantissa().get_mpz_t(), 10)) - 1 +
           static_cast<long>(size.exponent());
}

// One axis of frame k: low and size as the rule in film.h says, then held between the target's
// axis and the start's, which rounding to kFilmDigits digits could cross where the target
// touches an edge of the start or is nearly as large. A frame whose edges pass the one depth rule
// (Decimal::inRange) fails alone.
Axis frameAxis(const Axis& start, const Axis& target, int k, int n) {
    const mpq_class startSize = start.size().rational();
    const mpq_class ratio = target.size().rational() / startSize;
    // The still point p: (p - start.low) / start.size == (p - target.low) / target.size.
    const mpq_class still = (target.low.rational() - ratio * start.low.rational()) / (1 - ratio);
    const mpq_class place = (still - start.low.rational()) / startSize;
    Decimal size;
    Decimal low;
    try {
        size = nearestDecimal(geometricSize(startSize, ratio, k, n), kFilmDigits);
        low = roundedToPower(still - place * size.rational(), leadingExponent(size) - kFilmDigits);
    } catch (const Error&) {
        throw Error(kFrameTooDeep);
    }
    size = std::clamp(size, target.size(), start.size());
    low = std::clamp(low, std::max(start.low, target.high - size),
                     std::min(target.low, start.high - size));
    const Decimal high = low + size;
    if (!low.inRange() || !high.inRange())
        throw Error(kFrameTooDeep);
    return {low, high};
}

} // namespace

bool reaches(const DeepView& start, const DeepView& target) {
    return start.xmin <= target.xmin && target.xmax <= start.xmax && start.ymin <= target.ymin &&
           target.ymax <= start.ymax && target.xmin < target.xmax && target.ymin < target.ymax &&
           target.xmax - target.xmin < start.xmax - start.xmin &&
           target.ymax - target.ymin < start.ymax - start.ymin;
}

DeepView frameView(const Film& film, int k) {
    if (k <= 0)
        return film.start;
    if (k >= film.frameCount - 1)
        return film.target;
    const Axis x = frameAxis(xAxis(film.start), xAxis(film.target), k, film.frameCount);
    const Axis y = frameAxis(yAxis(film.start), yAxis(film.target), k, film.frameCount);
    DeepView view;
    view.xmin = x.low;
    view.xmax = x.high;
    view.ymin = y.low;
    view.ymax = y.high;
    view.zoomed = true;
    return view;
}

int frameMaxIter(const Film& film, int k) {
    const std::int64_t steps = film.frameCount - 1;
    const std::int64_t rise = (film.maxIterTo - film.maxIterFrom) * k;
    // floor((2 rise + steps) / (2 steps)): half up, for falling MaxIter too.
    const std::int64_t twice = 2 * rise + steps;
    const std::int64_t quotient = twice / (2 * steps) - (twice % (2 * steps) < 0 ? 1 : 0);
    return static_cast<int>(film.maxIterFrom + quotient);
}

bool needsDeep(const DeepView& view, PictureSize size) {
    return pixelPrecision(view, size, kDoubleSpareBits) > std::numeric_limits<double>::digits;
}

} // namespace fractal
