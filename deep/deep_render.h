#pragma once

#include "colour/colouring.h"
#include "deep/deep_inputs.h"
#include "deep/deep_view.h"
#include "deep/proven_iteration.h"
#include "deep/reference_orbit.h"
#include "engine/color_value.h"
#include "engine/render.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace fractal {

// A pixel's count ahead of its turn, and the side of the square that holds it, at multiples of
// the side, which the pixel stands for until finer ones come: 8, 4, 2, then 1.
using PreviewSink = std::function<void(int i, int j, int side, std::int64_t count)>;

struct DeepRenderOptions {
    int threads = 0; // 0: schedulableCores(); the programs give usableCores()
    PictureSize size;
    bool approximate = true; // skip steps by approximation where its bound allows
    // An orbit made beforehand by referenceOrbitFor, in place of one at the view's centre: a
    // film's, at its target, serves every frame, since each frame holds the target.
    std::shared_ptr<const ReferenceOrbit> reference = nullptr;
    // Given, the pass settles every 8th pixel first, then ever finer grids (see PassPlan), and
    // hands each pixel here as it is settled, on the calling thread; the progress is then the
    // share of the work done as the settled pixels' cost predicts it. The counts are the same.
    PreviewSink preview = nullptr;
};

// The orbit a pass over the view at this size iterates at its centre, for its MaxIter, with bits
// to spare past the pixels' precision. A deeper view's orbit serves a shallower one with the same
// type and origin; tick and pointLimit are ReferenceOrbit's.
std::shared_ptr<const ReferenceOrbit>
referenceOrbitFor(const DeepView& view, const DeepInputs& in, PictureSize size,
                  const std::function<void()>& tick = {},
                  std::int64_t pointLimit = ReferenceOrbit::kNoPointLimit);

// Whether every pixel of this Mandelbrot view lies in the main cardioid or the disk of period 2
// (deep/known_components.h): then a pass settles every count at MaxIter + 1 and makes no
// reference orbit, and needs no memory for one.
bool everyPixelInKnownComponent(const DeepView& view, const DeepInputs& in, PictureSize size);

// A pixel the perturbation bounds left to ProvenIteration, and the precision that proved it
// (ProvenCount's).
struct BallProof {
    int i;
    int j;
    mpfr_prec_t precision;
};

// The ways a pass settles a pixel, in the order it tries them: the known components and short
// ball orbits that find a cycle; perturbation in doubles and FloatExp; in double-double; from a
// secondary reference; the proof in ball arithmetic, which leaves kUnproven when it fails too.
enum class Tier { Interior, Perturbation, DoubleDouble, SecondaryReference, Ball };
inline constexpr int kTiers = 5;

// The pixels a tier settled, and the processor seconds they took, the tries of the tiers before
// it included: each pixel timed on its thread.
struct TierStatistics {
    std::int64_t pixels = 0;
    double seconds = 0;
};

// What a deep pass did, for the check, the benchmark and the curious.
struct DeepStatistics {
    mpfr_prec_t pixelPrecision = 0;     // pixel spacing + 64 bits: the ball tier's first precision
    mpfr_prec_t referencePrecision = 0; // the reference orbit's
    std::int64_t referenceLength = 0;   // points kept
    double referenceSeconds = 0;
    std::int64_t precisePixels = 0;    // pixels settled in double-double, past what doubles could
    std::int64_t secondaryPixels = 0;  // past those, settled from a reference near them
    std::int64_t ballPixels = 0;       // pixels the bounds could not settle, left to the ball tier
    std::int64_t unprovenPixels = 0;   // of those, the ones nothing proved: kUnproven
    std::vector<BallProof> ballProofs; // every ball pixel's, in no particular order
    std::array<TierStatistics, kTiers> tiers;

    const TierStatistics& tier(Tier t) const { return tiers[static_cast<std::size_t>(t)]; }
};

// A count, or kUnproven.
using CountSink = std::function<void(int i, int j, std::int64_t count)>;

// The default mode's colour of a count, kUnprovenColor for kUnproven.
TColor deepColor(std::int64_t count, std::int64_t maxIter);

// Every pixel's count: perturbation settles a pixel only when its error bound proves the exact
// count (see PixelOrbit), from the view's reference or else from one near it
// (SecondaryReferences); the rest are proven in ball arithmetic (ProvenIteration) from the pixel
// precision up, or are unproven. So the counts do not depend on the reference orbit, only the
// time does. Pixels are handed over column by column, top to bottom, each after
// its progress position, on the calling thread, as renderView does. While the reference is
// iterated or a column computed, the position reached is reported again every few tens of
// milliseconds: a progress sink that throws stops a pass of minutes promptly.
DeepStatistics deepCounts(const DeepView& view, const DeepInputs& in, const ProgressSink& progress,
                          const CountSink& count, const DeepRenderOptions& options = {});

// The same pass with the default mode's colours, through renderView's sinks and in its order.
DeepStatistics renderDeep(const DeepView& view, const DeepInputs& in, const ProgressSink& progress,
                          const PixelSink& pixel, const DeepRenderOptions& options = {});

} // namespace fractal
