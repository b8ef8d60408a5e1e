#pragma once

#include "deep/location.h"

#include <string>
#include <string_view>

namespace fractal {

// Fraktaler 3's parameter files (.f3.toml), in TOML: location.real, location.imag and
// location.zoom as decimal strings, where zoom means what a .kfr's Zoom means (a half-height of
// 2 / zoom), and bailout.iterations. Fraktaler 3 leaves out every value that is its default, so a
// missing one is that default: 0, 0, 1 and 1024. The formula and transform tables decide what is
// drawn: a value there other than the Mandelbrot set's, unrotated and unstretched, or a key this
// reader does not know, is refused (unless ignored); the other tables are read and left.
Location parseF3Parameters(std::string_view text, const std::string& fileName,
                           Unsupported unsupported = Unsupported::kRefuse);

// The parameter file of a location, as Fraktaler 3 writes one: dotted keys, one a line, ended by
// LF; the reference iterations as many as the iterations, as Fraktaler 3 asks.
std::string f3ParametersText(const Location& location);

inline constexpr std::int64_t kF3DefaultIterations = 1024;

} // namespace fractal
