/*
 * Advances orbits in groups of eight AVX-512F lanes and falls back to scalar x87 code, lane by
 * lane, where the vector result is in doubt. A group step loads the points from the lane arrays,
 * tests them, computes their successors and writes those back, so its outside mask speaks of the
 * old points while the arrays hold the new ones. The cycle check works on the new points: repeats
 * has to come before save, or a point would match its own copy.
 */
#include "engine/avx512_lanes.h"

#include "engine/avx512_tiers.h"

#include <cmath>

namespace fractal {

using namespace avx512;

namespace {

#define FRACTAL_AVX512_GROUP __attribute__((target("avx512f"))) inline

// A group step's outcome, with the new points still in registers for the cycle check.
struct Avx512Step : GroupStep {
    __m512d x;
    __m512d y;
};

// Four groups: one group's step is a long chain of dependent operations, so the processor works
// on the next group while it waits.
template <bool kIsMandelbrot> class Avx512Group {
  public:
    static constexpr bool kMandelbrot = kIsMandelbrot;
    static constexpr int kGroups = 4;
    using State = Avx512Lanes;

    explicit Avx512Group(const EscapeTest& test)
        : test_(test), axisOrbits_(orbitsNearAxis(kMandelbrot, test)) {}

    // The aligned loads and stores need lanes.zx + first and its like on 64-byte boundaries, so
    // `first` goes in steps of eight. `tested` limits the escape test; `stepping` limits only
    // which lanes may ask for the scalar step, as all eight are computed and stored whatever it
    // says.
    FRACTAL_AVX512_GROUP Avx512Step step(State& lanes, int first, LaneMask tested,
                                         LaneMask stepping) const {
        const __m512d zx = _mm512_load_pd(lanes.zx + first);
        const __m512d storedY = _mm512_load_pd(lanes.zy + first);
        const __m512d cy = _mm512_load_pd(lanes.cy + first);
        // The axis tier's lanes step as if zy were 0, which it is to every rounding but that of
        // zy'.
        __mmask8 nearAxis = 0;
        __m512d zy = storedY;
        if (const __mmask8 candidates = axisOrbits_ ? axisCandidates(storedY) : 0; candidates != 0)
            [[unlikely]] {
            // Candidates have a tiny non-zero zy; this keeps those with cy zero and |zx| from
            // 2^-100 to 2^100. The zeroed copy serves the squares, while storedY stays intact for
            // axisY, which needs the real value.
            nearAxis = axisLanes(candidates, zx, cy);
            zy = _mm512_mask_mov_pd(storedY, nearAxis, _mm512_setzero_pd());
        }
        const Pair xx = twoProduct(zx, zx);
        const Pair yy = twoProduct(zy, zy);
        const Bounds bounds{splat(test_.surelyInside), splat(test_.surelyOutside)};
        const __m512d d = distance<kMandelbrot>(zx, zy, xx, yy, splat(test_.ox), splat(test_.oy));
        const __mmask8 nearOrOutside = notPlainlyInside(d, bounds, static_cast<__mmask8>(tested));
        NewPoint next = newPoint(zx, zy, _mm512_load_pd(lanes.cx + first), cy, xx, yy,
                                 static_cast<__mmask8>(stepping));
        // With zy and cy both zero the fast tier's y has no slack and raises no doubt, so y's
        // doubts come from axisY alone. That computes all eight lanes, hence the mask: unsure 0x0c
        // with nearAxis 0x04 adds 0x04.
        if (nearAxis != 0) [[unlikely]] {
            __mmask8 unsure = 0;
            next.zy = _mm512_mask_blend_pd(nearAxis, next.zy, axisY(zx, storedY, unsure));
            next.unsure |= static_cast<__mmask8>(nearAxis & unsure);
        }
        PointTest point{0, 0};
        __mmask8 infinite = 0;
        if (nearOrOutside != 0) [[unlikely]] {
            const __m512d inf = splat(INFINITY);
            // An infinite coordinate makes the distance infinite or NaN, and neither counts as
            // plainly inside, so looking among these lanes is enough.
            infinite = static_cast<__mmask8>(
                nearOrOutside & (_mm512_cmp_pd_mask(_mm512_abs_pd(zx), inf, _CMP_EQ_OQ) |
                                 _mm512_cmp_pd_mask(_mm512_abs_pd(zy), inf, _CMP_EQ_OQ)));
            point = testPoint(d, bounds, nearOrOutside);
            for (unsigned bits = point.unsure; bits != 0; bits &= bits - 1) {
                const int k = std::countr_zero(bits); // near the bound: the x87 test decides
                if (outside(lanes.zx[first + k], lanes.zy[first + k], test_))
                    point.outside |= static_cast<__mmask8>(1u << k);
            }
        }

        // Lanes that stop keep nothing; the scalar step takes what neither tier could.
        const auto leftOver = static_cast<__mmask8>(next.unsure & stepping & ~point.outside);
        if (leftOver != 0) [[unlikely]] {
            // Each scalar result goes into its lane in the registers: read back from memory, a
            // vector would wait for the scalar stores to drain.
            for (unsigned bits = leftOver; bits != 0; bits &= bits - 1) {
                const int k = std::countr_zero(bits);
                // The arrays still hold the old point, with its true zy even in axis lanes.
                // Storing the registers before this loop would make the scalar step start from the
                // new point.
                Orbit z{lanes.zx[first + k], lanes.zy[first + k], lanes.cx[first + k],
                        lanes.cy[first + k]};
                advance(z);
                next.zx = _mm512_mask_broadcastsd_pd(next.zx, static_cast<__mmask8>(1u << k),
                                                     _mm_set_sd(z.zx));
                next.zy = _mm512_mask_broadcastsd_pd(next.zy, static_cast<__mmask8>(1u << k),
                                                     _mm_set_sd(z.zy));
            }
        }
        _mm512_store_pd(lanes.zx + first, next.zx);
        _mm512_store_pd(lanes.zy + first, next.zy);
        // The last mask records the lanes that needed x87 code for the test or the step; they are
        // settled by now.
        return {{point.outside, static_cast<LaneMask>(infinite & point.outside),
                 static_cast<LaneMask>(point.unsure | leftOver)},
                next.zx,
                next.zy};
    }

    // Strictly less: with bound 5, a value of 4 sets its bit and 5 does not. Lanes outside `among`
    // give 0.
    FRACTAL_AVX512_GROUP static LaneMask below(const std::int64_t* values, std::int64_t bound,
                                               LaneMask among) {
        return _mm512_mask_cmplt_epi64_mask(static_cast<__mmask8>(among), _mm512_load_si512(values),
                                            _mm512_set1_epi64(bound));
    }

    FRACTAL_AVX512_GROUP static LaneMask equal(const std::int64_t* values, std::int64_t to,
                                               LaneMask among) {
        return _mm512_mask_cmpeq_epi64_mask(static_cast<__mmask8>(among), _mm512_load_si512(values),
                                            _mm512_set1_epi64(to));
    }

    // Compares bit patterns, so +0 and -0 differ. Masking the x comparison alone suffices, since
    // the two results are ANDed.
    FRACTAL_AVX512_GROUP static LaneMask repeats(const State& lanes, int first,
                                                 const Avx512Step& stepped, LaneMask among) {
        return _mm512_mask_cmpeq_epi64_mask(static_cast<__mmask8>(among), bitsOf(stepped.x),
                                            _mm512_load_si512(lanes.savedX + first)) &
               _mm512_cmpeq_epi64_mask(bitsOf(stepped.y), _mm512_load_si512(lanes.savedY + first));
    }

    // The next save round counts on from the stored one by the old gap, and then the gap doubles
    // up to kLongestSaveGap: below that cap, round 3 with gap 4 becomes round 7 with gap 8.
    FRACTAL_AVX512_GROUP static void save(State& lanes, int first, const Avx512Step& stepped,
                                          LaneMask where) {
        const auto mask = static_cast<__mmask8>(where);
        const __m512i gap = _mm512_load_si512(lanes.saveGap + first);
        _mm512_mask_store_epi64(lanes.savedX + first, mask, bitsOf(stepped.x));
        _mm512_mask_store_epi64(lanes.savedY + first, mask, bitsOf(stepped.y));
        _mm512_mask_store_epi64(lanes.saveRound + first, mask,
                                _mm512_add_epi64(_mm512_load_si512(lanes.saveRound + first), gap));
        _mm512_mask_store_epi64(
            lanes.saveGap + first, mask,
            // The masked form with an explicit source: GCC 12 warns about the plain one's.
            _mm512_mask_min_epi64(gap, 0xff, _mm512_add_epi64(gap, gap),
                                  _mm512_set1_epi64(kLongestSaveGap)));
    }

  private:
    EscapeTest test_;
    bool axisOrbits_;
};

// The loop and the group step compiled as one, for AVX-512.
template <bool kMandelbrot>
__attribute__((target("avx512f"), flatten)) bool
countAvx512(const RenderInputs& in, const ColumnBlock& block, bool detectCycles,
            std::stop_token stop) {
    return countColumns<Avx512Group<kMandelbrot>>(in, block, detectCycles, stop);
}

// Returning a plain GroupStep drops the two registers of Avx512Step, so the caller handles masks
// only.
template <bool kMandelbrot>
__attribute__((target("avx512f"), flatten)) GroupStep stepFirstGroup(Avx512Lanes& lanes,
                                                                     const EscapeTest& test) {
    return Avx512Group<kMandelbrot>(test).step(lanes, 0, 0xff, 0xff);
}

} // namespace

bool columnCountsAvx512(const RenderInputs& in, const ColumnBlock& block, bool detectCycles,
                        std::stop_token stop) {
    return in.type == kMandelbrot ? countAvx512<true>(in, block, detectCycles, stop)
                                  : countAvx512<false>(in, block, detectCycles, stop);
}

// No picture type is given here, so the test's centre decides: at (0, 0) the distance can reuse
// the step's squares.
GroupStep stepGroupAvx512(Avx512Lanes& lanes, const EscapeTest& test) {
    return atOrigin(test) ? stepFirstGroup<true>(lanes, test) : stepFirstGroup<false>(lanes, test);
}

} // namespace fractal
