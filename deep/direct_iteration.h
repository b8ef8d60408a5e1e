#pragma once

#include "deep/big_float.h"
#include "deep/deep_inputs.h"
#include "deep/deep_view.h"

#include <cstdint>
#include <optional>
#include <stop_token>

namespace fractal {

// The slow obvious count: the orbit of one point iterated in MPFR at a fixed precision, with the
// default mode's escape rule (see escapeCount): Mandelbrot from z = 0, escaping when
// |z'|^2 > 4; Julia from z = the point, escaping when |z' - c|^2 > 4 + |c|. The escaping step is
// not counted and at most maxIter + 1 steps are taken. The point and the origin are rounded to
// the precision once, every operation after that once more.
class DirectIteration {
  public:
    DirectIteration(const DeepInputs& in, mpfr_prec_t precision);

    std::int64_t count(const mpq_class& x, const mpq_class& y);
    // The same, or nothing once a stop is requested: at high MaxIter one count takes seconds.
    std::optional<std::int64_t> count(const mpq_class& x, const mpq_class& y, std::stop_token stop);

  private:
    bool escapedAfterStep();

    int type_;
    std::int64_t maxIter_;
    BigFloat cx_, cy_, bound_;
    BigFloat zx_, zy_;
    StepScratch scratch_;
    BigFloat dx_, dy_;
};

// The count of pixel (i, j) by direct iteration at this precision.
std::int64_t directCount(const DeepView& view, const DeepInputs& in, PictureSize size, int i, int j,
                         mpfr_prec_t precision);

} // namespace fractal
