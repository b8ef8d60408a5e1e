#pragma once

#include "engine/error.h"
#include "engine/render.h"

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// Everything one pass hands over, in the order it came, and the error it stopped on.
struct PassRecording {
    std::vector<std::int64_t> sequence; // every call: progress as -1 - position, pixels as colour
    std::vector<int> progress;
    std::vector<fractal::TColor> colors; // column by column
    std::vector<int> pixelOrder;         // i * height + j of each pixel
    int pixelsWithoutProgress = 0;       // pixels with no progress call just before them
    bool allOnCallingThread = true;
    std::string error;
};

inline PassRecording record(const fractal::View& view, const fractal::RenderInputs& in,
                            const fractal::RenderOptions& options = {}) {
    PassRecording r;
    const auto caller = std::this_thread::get_id();
    bool progressJustSeen = false;
    try {
        fractal::renderView(
            view, in,
            [&](int position) {
                r.sequence.push_back(-1 - position);
                r.progress.push_back(position);
                r.allOnCallingThread &= std::this_thread::get_id() == caller;
                progressJustSeen = true;
            },
            [&](int i, int j, fractal::TColor color) {
                r.sequence.push_back(color);
                r.colors.push_back(color);
                r.pixelOrder.push_back(i * options.size.height + j);
                r.pixelsWithoutProgress += progressJustSeen ? 0 : 1;
                r.allOnCallingThread &= std::this_thread::get_id() == caller;
                progressJustSeen = false;
            },
            options);
    } catch (const fractal::Error& e) {
        r.error = e.what();
    }
    return r;
}

} // namespace testsupport
