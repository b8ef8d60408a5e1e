// Writes the colours the engine draws for a table of views and iteration limits, one picture
// after another, to standard output: the same bytes on every processor the program builds on,
// which the cross-processor test compares. A pass that fails ends its picture with the message.
#include "engine/render.h"
#include "tests/support/view_cases.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace fractal;
using namespace testsupport;

namespace {

void writePicture(const char* name, const View& view, const RenderInputs& in) {
    std::vector<unsigned char> colors(std::size_t{kWidth} * kHeight * 2);
    std::string outcome = "done";
    try {
        renderView(
            view, in, [](int) {},
            [&](int i, int j, TColor color) {
                const std::size_t at = (std::size_t{static_cast<unsigned>(i)} * kHeight + j) * 2;
                colors[at] = static_cast<unsigned char>(color & 0xff);
                colors[at + 1] = static_cast<unsigned char>(color >> 8);
            });
    } catch (const Error& e) {
        outcome = e.what();
    }
    std::printf("%s maxIter %d: %s\n", name, in.maxIter, outcome.c_str());
    std::fwrite(colors.data(), 1, colors.size(), stdout);
}

} // namespace

int main() {
    for (const ViewCase& c : kViews) {
        for (int maxIter : {1, 30, 1000})
            writePicture(c.name, c.view, inputs(c.type, maxIter, c.jx, c.jy));
    }
    // An origin so far out that the second step overflows.
    writePicture("JuliaOverflow", preset(kJulia), inputs(kJulia, 30, 2e154, 0));
    return std::fflush(stdout) == 0 ? 0 : 1;
}
