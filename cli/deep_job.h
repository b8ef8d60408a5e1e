#pragma once

#include "deep/location.h"
#include "engine/error.h"

#include <cstdint>
#include <memory>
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

// Prints what is asked, renders, writes and checks the picture; a disagreement found by the
// check, then unproven pixels, are errors after the picture is written.
void runDeep(const RenderJob& job, const PictureOutput& output);

} // namespace fractal
