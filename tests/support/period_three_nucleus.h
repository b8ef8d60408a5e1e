#pragma once

#include "deep/big_float.h"

#include <string>

namespace testsupport {

// The decimal of x to 400 digits, past every view's depth here.
inline std::string decimal(const fractal::BigFloat& x) {
    mpfr_exp_t exponent = 0;
    char* digits = mpfr_get_str(nullptr, &exponent, 10, 400, x.get(), MPFR_RNDN);
    std::string text(digits);
    mpfr_free_str(digits);
    // "-123" with exponent 1 is -0.123e1
    const std::size_t sign = text[0] == '-' ? 1 : 0;
    text.insert(sign, "0.");
    text.append("e");
    text.append(std::to_string(exponent));
    return text;
}

// The period-3 nucleus on the real axis, by Newton's method: an orbit from there returns to 0
// every third step, ever closer, and the drift of the reference's own rounding is all of it.
inline std::string periodThreeNucleus() {
    constexpr mpfr_prec_t kBits = 1500;
    fractal::BigFloat c(kBits, mpq_class(-17549, 10000)), z(kBits), dz(kBits), t(kBits);
    for (int k = 0; k < 14; ++k) {
        mpfr_set_zero(z.get(), 1);
        mpfr_set_zero(dz.get(), 1);
        for (int n = 0; n < 3; ++n) {
            // dz <- 2 z dz + 1, z <- z² + c
            mpfr_mul(dz.get(), dz.get(), z.get(), MPFR_RNDN);
            mpfr_mul_2ui(dz.get(), dz.get(), 1, MPFR_RNDN);
            mpfr_add_ui(dz.get(), dz.get(), 1, MPFR_RNDN);
            mpfr_sqr(z.get(), z.get(), MPFR_RNDN);
            mpfr_add(z.get(), z.get(), c.get(), MPFR_RNDN);
        }
        mpfr_div(t.get(), z.get(), dz.get(), MPFR_RNDN);
        mpfr_sub(c.get(), c.get(), t.get(), MPFR_RNDN);
    }
    return decimal(c);
}

} // namespace testsupport
