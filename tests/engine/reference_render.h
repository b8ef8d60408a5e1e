#pragma once

#include "engine/color_value.h"
#include "engine/escape.h"
#include "engine/view.h"

// A slow second opinion on the picture, written apart from the engine so that a shared mistake
// is unlikely: every operation is carried out in binary128 software arithmetic, which holds the
// operands' exact result in all but extreme cases, and is then rounded to a 64-bit mantissa.
namespace reference {

fractal::TColor color(const fractal::View& view, const fractal::RenderInputs& in, int i, int j);
int progress(int i, int j);

} // namespace reference
