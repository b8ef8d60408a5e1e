#pragma once

#include <cmath> // before <gmpxx.h>, see decimal.h
#include <gmpxx.h>

#include <arb.h>
#include <mag.h>

namespace fractal {

// An Arb ball, midpoint and radius, that frees itself. Every Arb operation gives a ball that
// holds every result of every point of its operands: the radius carries the rounding.
class Ball {
  public:
    Ball() { arb_init(value_); }
    Ball(const Ball&) = delete;
    Ball& operator=(const Ball&) = delete;
    ~Ball() { arb_clear(value_); }

    arb_ptr get() { return value_; }
    arb_srcptr get() const { return value_; }
    arf_ptr mid() { return arb_midref(value_); }
    arf_srcptr mid() const { return arb_midref(value_); }
    mag_ptr rad() { return arb_radref(value_); }
    mag_srcptr rad() const { return arb_radref(value_); }

  private:
    arb_t value_;
};

// An Arb upper bound, a 30-bit mantissa with an exponent of its own: each operation rounds up,
// so a bound's code reads as its proof.
class Mag {
  public:
    Mag() { mag_init(value_); }
    Mag(const Mag&) = delete;
    Mag& operator=(const Mag&) = delete;
    ~Mag() { mag_clear(value_); }

    mag_ptr get() { return value_; }
    mag_srcptr get() const { return value_; }

  private:
    mag_t value_;
};

// A ball at this precision that holds the exact rational.
inline void setRational(Ball& ball, const mpq_class& exact, slong precision) {
    arf_t denominator;
    arf_init(denominator);
    arf_set_mpz(ball.mid(), exact.get_num_mpz_t());
    mag_zero(ball.rad());
    arf_set_mpz(denominator, exact.get_den_mpz_t());
    arb_div_arf(ball.get(), ball.get(), denominator, precision);
    arf_clear(denominator);
}

} // namespace fractal
