#pragma once

#include "deep/ball.h"
#include "deep/big_float.h"
#include "deep/deep_inputs.h"
#include "deep/interior_proof.h"

#include <memory>

#include <cstdint>
#include <stop_token>

namespace fractal {

// What one ball iteration of a point found.
struct BallOutcome {
    enum class Kind { Proven, Undecided, Stopped };
    Kind kind;
    // Proven: the exact count. Undecided: the step whose escape test the ball could not decide.
    std::int64_t count = 0;
};

// The count of one point in ball arithmetic at one precision, proven when it says so: z is held
// as a complex midpoint and the radius of a disk around it that holds the exact z, from the
// exact point and origin rounded once, their roundings the first radii. A disk grows with the map
// itself, r' = r (2|z| + r) + |c's radius| + the rounding; Arb's rectangular complex balls grow
// faster on long orbits near neutral cycles (each rotation widens a rectangle), and can need many
// times the bits.
//
// The midpoint is computed in MPFR, rounded to nearest, each rounding (at most half an ulp of
// its result) added to the radius in Arb's mag_t, which rounds up: as fast as plain MPFR
// iteration but for the radius. The escape test is first made in mag_t, which settles the steps
// far inside the bound, then in Arb balls around the exact midpoint.
//
// The escape rule is the default mode's (see DirectIteration) in exact arithmetic: Mandelbrot
// escapes when |z'|^2 > 4; Julia when |z' - c|^2 = |z|^4 > 4 + |c|, that is |z|^2 > B with
// B = sqrt(4 + |c|), irrational, held in a ball. A step counts only when its test holds or fails
// for every point of the disk; the first step that is neither leaves the count undecided.
//
// An orbit that settles on an attracting cycle ends early, counted MaxIter + 1, once
// InteriorProof proves it stays inside for ever. Its period is found by near returns (Brent's
// cycle finding): the point at step 2^k is kept, and over the next 2^k steps the step nearest
// it gives the period, tried at step 2^(k+1) when the orbit came within 2^-30 of it.

class BallIteration {
  public:
    BallIteration(const DeepInputs& in, slong precision);

    static constexpr std::int64_t kNoLimit = INT64_MAX;

    // With a step limit, a trial for a cycle: undecided at the limit, or sooner once the orbit
    // has come back nowhere near where it was (watchCycle's Far). Without cycles, no orbit ends
    // early on one.
    BallOutcome count(const mpq_class& x, const mpq_class& y, std::stop_token stop = {},
                      std::int64_t stepLimit = kNoLimit, bool cycles = true);

    slong precision() const { return precision_; }

  private:
    enum class Test { Stays, Escapes, Undecided };

    void start(const mpq_class& x, const mpq_class& y);
    void step();
    void square();
    Test escapeTest();
    Test escapeTestInBalls();
    enum class Cycle { Watching, Settled, Far };
    Cycle watchCycle(std::int64_t count);

    int type_;
    std::int64_t maxIter_;
    slong precision_;
    BigFloat cx_, cy_; // c's midpoint
    Mag cRadius_;      // at least |c - its midpoint|
    Ball bound_;       // B: escape when |z|^2 > B (|z'|^2 for Mandelbrot)
    Mag boundLow_;     // at most B
    Mag boundRoot_;    // at least sqrt(B)
    BigFloat zx_, zy_; // z's midpoint
    Mag radius_;       // at least |z - its midpoint|
    BigFloat xx_, yy_; // the midpoint's squares, rounded
    Mag squaresError_; // at least |zx^2 - xx| + |zy^2 - yy|
    Mag size_;         // at least |z's midpoint|
    BigFloat xy_, re_, im_;
    Mag rounding_, term_;
    Ball ballX_, ballY_, modulus_, difference_, margin_;
    std::unique_ptr<InteriorProof> interior_;
    // z at step nextKept_ / 2 and the nearest return to it since, in doubles: a return within
    // 2^-30 is all they need to see, the proof itself is in the disks.
    double keptX_ = 0, keptY_ = 0, best_ = 0, lastBest_ = 0; // lastBest_: the window before's
    double failedBest_ = 0; // the nearest return when a proof last failed
    std::int64_t nextKept_ = 0, period_ = 0;
};

} // namespace fractal
