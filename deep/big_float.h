#pragma once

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

} // namespace fractal
