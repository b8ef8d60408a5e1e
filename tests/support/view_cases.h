#pragma once

#include "engine/view.h"
#include "tests/support/fractal_inputs.h"

namespace testsupport {

// Views that reach every kind of pixel: both types and their presets, deep zooms, a zoom out and
// views collapsed to a line or a point.
struct ViewCase {
    const char* name;
    fractal::View view;
    int type;
    double jx, jy;
};

inline const ViewCase kViews[] = {
    {"MandelbrotPreset", preset(fractal::kMandelbrot), fractal::kMandelbrot, -0.5, 0.5},
    {"JuliaPresetConnected", preset(fractal::kJulia), fractal::kJulia, -0.5, 0.5},
    {"JuliaDust", preset(fractal::kJulia), fractal::kJulia, 0.4, 0.4},
    {"JuliaDendrite", preset(fractal::kJulia), fractal::kJulia, 0.0, 1.0},
    {"SeahorseDeep", fractal::View{-0.74364388703, -0.74364385, 0.13182590, 0.13182593, true},
     fractal::kMandelbrot, 0, 0},
    {"MiniatureCopy", fractal::View{-1.7687, -1.7677, -0.0004, 0.0004, true}, fractal::kMandelbrot,
     0, 0},
    {"StraddlesTheRealAxis", zoomed(fractal::kMandelbrot, 60, 190, 160, 210), fractal::kMandelbrot,
     0, 0},
    {"CollapsedToAPoint", zoomed(fractal::kMandelbrot, 300, 250, 300, 250), fractal::kMandelbrot, 0,
     0},
    {"CollapsedRealAxis", zoomed(fractal::kJulia, 200, 0, 200, 400), fractal::kJulia, -0.8, 0.156},
    {"ZoomedOut", zoomed(fractal::kMandelbrot, -500, -400, 1000, 800), fractal::kMandelbrot, 0, 0},
    {"JuliaCircleZoomedOut", zoomed(fractal::kJulia, -500, -400, 1000, 800), fractal::kJulia, 0, 0},
};

} // namespace testsupport
