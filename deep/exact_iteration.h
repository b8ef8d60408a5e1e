#pragma once

#include "deep/deep_inputs.h"

#include <cmath> // before <gmpxx.h>, see decimal.h
#include <gmpxx.h>

#include <cstdint>
#include <optional>
#include <stop_token>

namespace fractal {

// The count in exact rational arithmetic, while its numbers stay small: for the points whose
// orbit lands on the escape bound itself (|z'|^2 = 4 exactly, say), which no ball can decide.
// z is held as (X + iY) / D over integers, so a step's numbers have about twice the bits of the
// last: nothing once they pass kMostBits, after a few steps for most points.
class ExactIteration {
  public:
    static constexpr std::size_t kMostBits = std::size_t{1} << 17;

    explicit ExactIteration(const DeepInputs& in);

    // The exact count, or nothing when the numbers grew past kMostBits or a stop was requested.
    std::optional<std::int64_t> count(const mpq_class& x, const mpq_class& y,
                                      std::stop_token stop = {});

  private:
    bool tooLarge() const;
    void step();
    bool escapedAfterStep() const;
    bool escapesAtStep() const;

    int type_;
    std::int64_t maxIter_;
    mpz_class a_, b_, e_; // c = (A + iB) / E
    mpz_class modulus_;   // A^2 + B^2 (Julia)
    mpz_class x_, y_, d_; // z = (X + iY) / D
};

} // namespace fractal
