/*
 * Takes one step of eight orbits and then tests the new points, the reverse of the lane loop's
 * order. A lane that either the step or the test cannot settle is reported as unsure, and the
 * caller has to finish it with the scalar step.
 */
#include "engine/avx512_step.h"

#include "engine/avx512_arithmetic.h"

namespace fractal {

using namespace avx512;

bool cpuHasAvx512() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f");
}

namespace {

template <bool kAtOrigin>
__attribute__((target("avx512f"))) LaneStep stepLanesAt(OrbitLanes& lanes, const EscapeTest& test) {
    alignas(64) double slackOfX[8], slackOfY[8];
    for (int k = 0; k < 8; ++k) {
        slackOfX[k] = slackOf(lanes.cx[k]);
        slackOfY[k] = slackOf(lanes.cy[k]);
    }
    const __m512d zx = _mm512_load_pd(lanes.zx), zy = _mm512_load_pd(lanes.zy);
    const NewPoint next = newPoint(zx, zy, _mm512_load_pd(lanes.cx), _mm512_load_pd(lanes.cy),
                                   _mm512_load_pd(slackOfX), _mm512_load_pd(slackOfY),
                                   twoProduct(zx, zx), twoProduct(zy, zy), 0xff);
    const __m512d d =
        distance<kAtOrigin>(next.zx, next.zy, twoProduct(next.zx, next.zx),
                            twoProduct(next.zy, next.zy), splat(test.ox), splat(test.oy));
    const Bounds bounds = boundsOf(test);
    const PointTest tested = testPoint(d, bounds, notPlainlyInside(d, bounds, 0xff));
    const auto unsure = static_cast<__mmask8>(next.unsure | tested.unsure);
    const auto sure = static_cast<__mmask8>(~unsure);
    // Unsure lanes keep their old zx and zy, so the scalar step can start from the same point. For
    // example, step doubts 0x01 and test doubts 0x04 give unsure 0x05 and sure 0xfa.
    _mm512_mask_store_pd(lanes.zx, sure, next.zx);
    _mm512_mask_store_pd(lanes.zy, sure, next.zy);
    return {static_cast<std::uint8_t>(tested.outside & sure), unsure};
}

} // namespace

LaneStep stepLanes(OrbitLanes& lanes, const EscapeTest& test) {
    return atOrigin(test) ? stepLanesAt<true>(lanes, test) : stepLanesAt<false>(lanes, test);
}

} // namespace fractal
