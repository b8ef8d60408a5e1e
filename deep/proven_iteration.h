#pragma once

#include "deep/deep_inputs.h"
#include "deep/exact_iteration.h"

#include <mpfr.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace fractal {

class BallIteration;

// The count of a pixel nothing proved.
inline constexpr std::int64_t kUnproven = -1;

struct ProvenCount {
    std::int64_t count = kUnproven;
    // The ball's precision that proved the count; 0 when exact arithmetic did; the cap when
    // nothing did.
    mpfr_prec_t precision = 0;
};

// A count proven for the points no perturbation bound could settle: ball arithmetic
// (BallIteration) at the precision p, then 2p, 4p, ... up to the cap, and exact rational
// arithmetic (ExactIteration) once the first ball is undecided, for orbits on the bound itself.
// What none of them decides is unproven: kUnproven, never a guess.
class ProvenIteration {
  public:
    // At least 64 times the first precision, and 2^16 bits: a long orbit that magnifies errors
    // needs many times the bits its pixel spacing suggests.
    static mpfr_prec_t capOf(mpfr_prec_t precision);

    ProvenIteration(const DeepInputs& in, mpfr_prec_t precision);
    // On the thread that counted with it.
    ~ProvenIteration();

    // Nothing once a stop is requested.
    std::optional<ProvenCount> count(const mpq_class& x, const mpq_class& y,
                                     std::stop_token stop = {});

  private:
    BallIteration& at(int doublings);

    const DeepInputs& in_;
    mpfr_prec_t precision_;
    ExactIteration exact_;
    std::vector<std::unique_ptr<BallIteration>> balls_; // [k]: at precision 2^k p
};

} // namespace fractal
