#pragma once

#include "deep/decimal.h"
#include "deep/deep_view.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fractal {

// A place in the plane as deep-zoom programs share it in .kfr files: the centre, and the zoom,
// where the picture's half-height is 2 / zoom whatever its width. ratio is the older Kalles
// Fraktaler's Ratio, a stretch of the real axis: the half-width is the picture's proportion of
// the half-height times 360 / ratio (360, or nothing, for square pixels).
struct Location {
    Decimal re;
    Decimal im;
    Decimal zoom;
    std::optional<std::int64_t> iterations;
    std::optional<Decimal> ratio = std::nullopt;
};

// What a reader does with a line that asks for a picture Fractal does not draw: another formula,
// a rotation, a stretch. Refused by default, since drawing the Mandelbrot set unrotated there
// instead would show some other picture without a word; ignored when the user says so.
enum class Unsupported { kRefuse, kIgnore };

// The lines "Re: ...", "Im: ...", "Zoom: ...", "Iterations: ..." of a .kfr text. Of the others,
// those that change the formula or the geometry must hold the value that changes nothing
// (FractalType 0, Power 2, UseHybridFormula 0, RotateAngle and the older Rotate 0,
// StretchAmount 0, SeedR and SeedI 0), unless ignored; StretchAngle changes nothing without a
// stretch, and colouring lines change no count: both are ignored. The older Ratio, with Rotate
// 0 a plain stretch, is read into the location.
// fileName only names the file in the errors.
Location parseLocation(std::string_view text, const std::string& fileName,
                       Unsupported unsupported = Unsupported::kRefuse);
// A .kfr file, or a Fraktaler 3 parameter file when the name ends in .toml (f3_parameters.h).
Location readLocation(const std::string& fileName, Unsupported unsupported = Unsupported::kRefuse);

// Whether text is a decimal equal to value: how a line's setting is matched with the one that
// changes nothing.
bool readsAs(std::string_view text, long value);

// The view of a location for a picture of this size: the half-height 2 / zoom and the
// half-width in the picture's proportion (times 360 / ratio), each rounded to kLocationDigits
// significant digits,
// so that the view's numbers are exact decimals around the exact centre. A view past the depth
// rule (Decimal::inRange) raises tooDeep.
DeepView locationView(const Location& location, PictureSize size);

// The view's centre and the shortest zoom whose locationView has the same half-height, when one
// has it; else that of the nearest half-height one has. So the text of the location, read and
// printed again, is the same bytes. A centre or zoom past the depth rule raises tooDeep; a view
// of no height, whose zoom would be infinite, raises kNoHeightNoZoom.
// With the picture's size, a view whose pixels are not square has the shortest Ratio whose
// locationView gives back its half-width (or, failing one, the nearest of many digits).
Location viewLocation(const DeepView& view, std::int64_t iterations);
Location viewLocation(const DeepView& view, std::int64_t iterations, PictureSize size);

// The .kfr text of a location, each line ended by CR LF; parseLocation reads either ending.
std::string locationText(const Location& location);

inline constexpr int kLocationDigits = 24;

// Kalles Fraktaler's Ratio of square pixels.
inline constexpr long kSquareRatio = 360;

// The largest Iterations a location may give, deep mode's largest MaxIter: 2^63 - 1.
inline constexpr std::int64_t kMostIterations = INT64_MAX;

// The decimal nearest to value with about this many significant digits.
Decimal nearestDecimal(const mpq_class& value, int significantDigits);

} // namespace fractal
