/*
 * Counts the steps of one point's orbit until it escapes, in MPFR at one fixed precision. The
 * constructor rounds the origin and sets the escape bound; each count then resets the orbit and
 * repeats step and test until escape, the limit or a stop. The working numbers are members reused
 * from count to count, so one object serves many points in turn but not several threads at once.
 */
#include "deep/direct_iteration.h"

namespace fractal {

DirectIteration::DirectIteration(const DeepInputs& in, mpfr_prec_t precision)
    : type_(in.type), maxIter_(in.maxIter), cx_(precision, in.jx.rational()),
      cy_(precision, in.jy.rational()), bound_(precision), zx_(precision), zy_(precision),
      scratch_(precision), dx_(precision), dy_(precision) {
    if (type_ == kMandelbrot) {
        mpfr_set_ui(bound_.get(), 4, MPFR_RNDN);
    } else {
        // For Julia c is the same for every point, so the bound is set once: c = 0.3 + 0.4i gives
        // 0.5 + 4 = 4.5.
        mpfr_hypot(bound_.get(), cx_.get(), cy_.get(), MPFR_RNDN);
        mpfr_add_ui(bound_.get(), bound_.get(), 4, MPFR_RNDN);
    }
}

bool DirectIteration::escapedAfterStep() {
    if (type_ == kMandelbrot) {
        // The escape test's squares of z are the next step's.
        mandelbrotStepFromSquares(zx_, zy_, cx_, cy_, scratch_);
        mpfr_sqr(scratch_.xx.get(), zx_.get(), MPFR_RNDN);
        mpfr_sqr(scratch_.yy.get(), zy_.get(), MPFR_RNDN);
        mpfr_add(dx_.get(), scratch_.xx.get(), scratch_.yy.get(), MPFR_RNDN);
    } else {
        mandelbrotStep(zx_, zy_, cx_, cy_, scratch_);
        mpfr_sub(dx_.get(), zx_.get(), cx_.get(), MPFR_RNDN);
        mpfr_sqr(dx_.get(), dx_.get(), MPFR_RNDN);
        mpfr_sub(dy_.get(), zy_.get(), cy_.get(), MPFR_RNDN);
        mpfr_sqr(dy_.get(), dy_.get(), MPFR_RNDN);
        mpfr_add(dx_.get(), dx_.get(), dy_.get(), MPFR_RNDN);
    }
    // Strictly greater: a value equal to the bound has not escaped.
    return mpfr_greater_p(dx_.get(), bound_.get());
}

std::int64_t DirectIteration::count(const mpq_class& x, const mpq_class& y) {
    // A default stop_token never reports a stop, so the result always holds a value.
    return *count(x, y, std::stop_token{});
}

std::optional<std::int64_t> DirectIteration::count(const mpq_class& x, const mpq_class& y,
                                                   std::stop_token stop) {
    constexpr std::int64_t kStepsBetweenStopChecks = 1024;
    if (type_ == kMandelbrot) {
        mpfr_set_q(cx_.get(), x.get_mpq_t(), MPFR_RNDN);
        mpfr_set_q(cy_.get(), y.get_mpq_t(), MPFR_RNDN);
        mpfr_set_zero(zx_.get(), 1);
        mpfr_set_zero(zy_.get(), 1);
        // The first step reads these squares before any test has set them, so they must match z =
        // 0 and not the previous point's orbit.
        mpfr_set_zero(scratch_.xx.get(), 1);
        mpfr_set_zero(scratch_.yy.get(), 1);
    } else {
        mpfr_set_q(zx_.get(), x.get_mpq_t(), MPFR_RNDN);
        mpfr_set_q(zy_.get(), y.get_mpq_t(), MPFR_RNDN);
    }
    std::int64_t count = 0;
    // An orbit that never escapes returns maxIter_ + 1. For Mandelbrot at c = 1, z runs 1, 2, 5
    // and the third step escapes, so the count is 2.
    while (count <= maxIter_ && !escapedAfterStep()) {
        ++count;
        if (count % kStepsBetweenStopChecks == 0 && stop.stop_requested())
            return std::nullopt;
    }
    return count;
}

std::int64_t directCount(const DeepView& view, const DeepInputs& in, PictureSize size, int i, int j,
                         mpfr_prec_t precision) {
    DirectIteration direct(in, precision);
    return direct.count(columnX(view, i, size), rowY(view, j, size));
}

} // namespace fractal
