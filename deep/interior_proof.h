#pragma once

#include "deep/ball.h"
#include "deep/big_float.h"
#include "deep/deep_inputs.h"

#include <mpfr.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace fractal {

// A proof that an orbit never escapes: it has settled on an attracting cycle. Given a disk
// (m, r) that holds the exact z at some step, a period p and a radius R >= r, the disk (m, R) is
// iterated p steps in the disk arithmetic of BallIteration, r' = r (2|m| + r) + c's radius + the
// roundings, for every c of c's disk at once. When each of the p disks lies inside the escape
// bound (|z|^2 <= B for every point of it) and the p-th lies inside (m, R), that is
// |m_p - m| + r_p <= R, the map takes (m, R) into itself p steps on: the exact orbit stays in
// the p disks for ever, inside the bound, and never escapes, whatever MaxIter.
//
// R is chosen from a first pass at R = r: with Λ the product of 2|m_k| along the period (the
// cycle's multiplier near it), d = |m_p - m| and r_p that pass's last radius, a disk of radius
// about (d + r_p) / (1 - Λ) maps into itself when Λ < 1; a few multiples of it are tried.
// Nothing when Λ >= 1.
// The exact point rounded to nearest at x's and y's precisions, and the radius of a disk around
// the rounded point that holds the exact one.
void setRoundedPoint(BigFloat& x, BigFloat& y, Mag& radius, const mpq_class& exactX,
                     const mpq_class& exactY);

// A ball that holds B, the escape bound on |z|^2: 4 for Mandelbrot, whose test is |z'|^2 > 4;
// for Julia, whose test is |z' - c|^2 = |z|^4 > 4 + |c|, sqrt(4 + |c|), from balls that hold the
// exact origin.
void setEscapeBound(Ball& bound, const DeepInputs& in, slong precision);

// What the proofs of a pass's orbits take besides the pixel's own c: at most B, and Julia's
// exact origin as a disk at the reference's precision, the same for every pixel.
struct CycleMap {
    CycleMap(const DeepInputs& in, slong precision);
    bool julia;
    BigFloat originX, originY; // Julia's origin, rounded
    Mag originRadius;          // at least its distance from the exact origin
    Mag bound;                 // at most B
};

class InteriorProof {
  public:
    // bound: at most B, the escape bound on |z|^2 (4 for Mandelbrot).
    InteriorProof(slong precision, mag_srcptr bound);

    struct Disk {
        mpfr_srcptr x;
        mpfr_srcptr y;
        mag_srcptr radius;
    };
    // Whether the orbit through z's disk stays inside the bound for ever, under z^2 + c for
    // every c of c's disk.
    bool staysForever(const Disk& z, const Disk& c, std::int64_t period);

    // After staysForever held, with the disks asked for: the p disks (m_k, r_k) of the pass that
    // proved it, r_0 = R. The exact orbit through z's disk lies in disk k at every step k + jp.
    struct CycleDisk {
        explicit CycleDisk(slong precision) : x(precision), y(precision) {}
        BigFloat x, y;
        Mag radius;
    };
    void keepDisks(bool keep) { keepDisks_ = keep; }
    const std::vector<std::unique_ptr<CycleDisk>>& disks() const { return disks_; }

  private:
    struct Pass {
        bool inside = false;   // every disk inside the bound and the last inside the first
        double log2Multiplier; // about log2 of the product of 2|m_k|
    };
    Pass iterate(const Disk& z, const Disk& c, mag_srcptr radius, std::int64_t period);
    bool insideBound();
    void keepDisk();
    void step(const Disk& c);

    slong precision_;
    Mag bound_;
    BigFloat zx_, zy_, xx_, yy_, xy_, re_, im_;
    Mag radius_, size_, rounding_, term_, distance_, trial_;
    bool keepDisks_ = false;
    std::vector<std::unique_ptr<CycleDisk>> disks_;
};

} // namespace fractal
