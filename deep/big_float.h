#pragma once

#include <cmath> // before <gmpxx.h>, see decimal.h
#include <gmpxx.h>
#include <mpfr.h>

namespace fractal {

// An MPFR number that frees itself. MPFR rounds every operation correctly, so the same
// operations at the same precision give the same bits on every processor.
class BigFloat {
  public:
    explicit BigFloat(mpfr_prec_t precision) { mpfr_init2(value_, precision); }
    BigFloat(mpfr_prec_t precision, const mpq_class& exact) : BigFloat(precision) {
        mpfr_set_q(value_, exact.get_mpq_t(), MPFR_RNDN);
    }
    BigFloat(const BigFloat& other) : BigFloat(mpfr_get_prec(other.value_)) {
        mpfr_set(value_, other.value_, MPFR_RNDN);
    }
    BigFloat& operator=(const BigFloat&) = delete;
    ~BigFloat() { mpfr_clear(value_); }

    mpfr_ptr get() { return value_; }
    mpfr_srcptr get() const { return value_; }

    // The exact value, a dyadic fraction.
    mpq_class rational() const {
        mpq_class exact;
        mpfr_get_q(exact.get_mpq_t(), value_);
        return exact;
    }

  private:
    mpfr_t value_;
};

// Scratch for mandelbrotStep: the old z's squares and twice its product.
struct StepScratch {
    explicit StepScratch(mpfr_prec_t precision) : xx(precision), yy(precision), xy(precision) {}
    BigFloat xx, yy, xy;
};

// z <- z^2 + c from the old z's squares, already in the scratch: an escape test on |z|^2 has
// them at hand. Leaves twice the old z's product in the scratch.
inline void mandelbrotStepFromSquares(BigFloat& zx, BigFloat& zy, const BigFloat& cx,
                                      const BigFloat& cy, StepScratch& s) {
    mpfr_mul(s.xy.get(), zx.get(), zy.get(), MPFR_RNDN);
    mpfr_sub(zx.get(), s.xx.get(), s.yy.get(), MPFR_RNDN);
    mpfr_add(zx.get(), zx.get(), cx.get(), MPFR_RNDN);
    mpfr_mul_2ui(s.xy.get(), s.xy.get(), 1, MPFR_RNDN);
    mpfr_add(zy.get(), s.xy.get(), cy.get(), MPFR_RNDN);
}

// z <- z^2 + c, every operation rounded to nearest in this order. Leaves the old z's squares in
// the scratch.
inline void mandelbrotStep(BigFloat& zx, BigFloat& zy, const BigFloat& cx, const BigFloat& cy,
                           StepScratch& s) {
    mpfr_sqr(s.xx.get(), zx.get(), MPFR_RNDN);
    mpfr_sqr(s.yy.get(), zy.get(), MPFR_RNDN);
    mandelbrotStepFromSquares(zx, zy, cx, cy, s);
}

// The same operations, each rounded to `bits`, at most the precision z and the scratch were made
// with (c keeps its own): the reference orbit's, whose later steps need fewer bits. The new z
// has that precision.
inline void mandelbrotStepAt(BigFloat& zx, BigFloat& zy, const BigFloat& cx, const BigFloat& cy,
                             StepScratch& s, mpfr_prec_t bits) {
    // Raw: each of these is written before it is read.
    mpfr_set_prec_raw(s.xx.get(), bits);
    mpfr_set_prec_raw(s.yy.get(), bits);
    mpfr_set_prec_raw(s.xy.get(), bits);
    mpfr_sqr(s.xx.get(), zx.get(), MPFR_RNDN);
    mpfr_sqr(s.yy.get(), zy.get(), MPFR_RNDN);
    mpfr_mul(s.xy.get(), zx.get(), zy.get(), MPFR_RNDN);
    mpfr_set_prec_raw(zx.get(), bits);
    mpfr_set_prec_raw(zy.get(), bits);
    mpfr_sub(zx.get(), s.xx.get(), s.yy.get(), MPFR_RNDN);
    mpfr_add(zx.get(), zx.get(), cx.get(), MPFR_RNDN);
    mpfr_mul_2ui(s.xy.get(), s.xy.get(), 1, MPFR_RNDN);
    mpfr_add(zy.get(), s.xy.get(), cy.get(), MPFR_RNDN);
}

} // namespace fractal
