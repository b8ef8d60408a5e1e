#pragma once

#include "deep/location.h"
#include "engine/error.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace fractal {

class PictureOutput;
class ReferenceOrbit;
struct RenderJob;

// The files a location is printed as: Kalles Fraktaler's .kfr, Fraktaler 3's .toml.
enum class LocationFormat { kKfr, kF3 };

// What --deep and its options ask for besides the job's other fields, kept as typed: deep mode
// reads every number itself, exactly.
struct DeepRequest {
    std::string view;     // the --view argument; empty for the preset
    std::string location; // the --location file; empty for none
    bool printLocation = false;
    LocationFormat printFormat = LocationFormat::kKfr; // --print-location=f3: Fraktaler 3's
    Unsupported unsupported = Unsupported::kRefuse;    // kIgnore with --ignore-unsupported
    std::int64_t verifySamples = 0;                    // --verify N
    bool maxIterGiven = false; // a location's Iterations line yields to --maxiter
    std::shared_ptr<const ReferenceOrbit> reference = nullptr; // a film's, shared by its frames
};

// The location of a .kfr or .toml file (readLocation), or of a PNG picture that carries it in its
// Comment text.
Location readLocationOrPicture(const std::string& fileName, Unsupported unsupported);

// The usage error of a deep job's numbers (naming the argument), or nothing.
std::string deepUsageError(const RenderJob& job);

// A picture with pixels whose count nothing proved: written, and an error of its own, since
// every other pixel holds.
class UnprovenPixels : public Error {
  public:
    using Error::Error;
};

// Refuses, before it takes the memory, a deep render of the job's size and this MaxIter that the
// estimate (deepRenderBytes) says needs more than the computer has, unless --allow-memory: past
// it, the system would swap or end the process without a word. runDeep checks each render so,
// counting the orbit unless the job brings one.
void checkDeepMemory(const RenderJob& job, std::int64_t maxIter, bool countReference);

// Where the estimate refuses a render only for its orbit of MaxIter points, the orbit may keep
// far fewer: one that settles on a cycle keeps one period of it, one that escapes ends there.
// Then the orbit is made first, up to the points the memory holds (at most kMostPointsTried, so
// that a refusal comes within seconds), and the render is refused as checkDeepMemory would
// only when the orbit does not end by then.
struct MemoryLimit {
    std::int64_t points;
    std::int64_t needed; // the estimate's bytes for MaxIter, and those available, for the refusal
    std::int64_t available;
};
inline constexpr std::int64_t kMostPointsTried = std::int64_t{1} << 20;
// Nothing when the estimate holds or the memory is allowed; throws as checkDeepMemory when even
// the pixels do not fit, or the orbit is not the render's own.
std::optional<MemoryLimit> deepMemoryLimit(const RenderJob& job, std::int64_t maxIter,
                                           bool countReference);

// Prints what is asked, renders, writes and checks the picture; a disagreement found by the
// check, then unproven pixels, are errors after the picture is written.
void runDeep(const RenderJob& job, const PictureOutput& output);

} // namespace fractal
