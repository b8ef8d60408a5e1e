// The yardstick for whole-process figures: the Mandelbrot preset computed one pixel at a time
// with the plain x87 loop, as the simplest program would, writing nothing.
// Usage: plain_loop MAXITER
#include "engine/color_value.h"
#include "engine/escape.h"
#include "engine/view.h"

#include <cstdlib>

using namespace fractal;

int main(int argc, char* argv[]) {
    const int maxIter = argc > 1 ? std::atoi(argv[1]) : 30;
    const RenderInputs in = renderInputs(kMandelbrot, maxIter);
    View view;
    applyPreset(view, kMandelbrot);
    const EscapeTest test = escapeTest(in);
    TColor sum = 0; // what the pixels would be, so none of them goes uncomputed
    for (int i = 0; i < kWidth; ++i) {
        for (int j = 0; j < kHeight; ++j) {
            sum += colorValue(pixelCount(view, in, test, i, j), maxIter);
        }
    }
    return sum == 1 ? 1 : 0;
}
